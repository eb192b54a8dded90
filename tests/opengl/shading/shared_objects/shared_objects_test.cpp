// Vertex shaders with object buffers and with sharing contexts, on the whole stack. The fixture reports any leak.
#include <gmock/gmock.h>

#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using Rgb = std::array<GLubyte, 3>;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kMagenta{255, 0, 255};
// These are two colours of four bytes, black and then magenta at offset 4. If the offset gets
// lost, the point is drawn black.
constexpr GLubyte kElements[] = {0, 0, 0, 0, 255, 0, 255, 255};
constexpr GLuint kMagentaOffset = 4;

// On a board that advertises vertex shaders, drawn by the processor.
class ShaderObjects : public WglTest {
 protected:
  void SetUp() override {
    config.adapter.generation = sim::Generation::kG2;
    Set(gl::setting::kForceSoftware, 1);
    Start();
  }

  void Use(GLuint name) {
    ext.glBindVertexShaderEXT(name);
    glEnable(GL_VERTEX_SHADER_EXT);
  }

  // Answers the variant that the new shader takes its colour from.
  GLuint DefineColorReader(GLuint name) {
    // The shader must be bound before it is defined, and it is left bound and enabled for the
    // caller to draw with.
    Use(name);
    const GLuint color = ext.glGenSymbolsEXT(GL_VECTOR_EXT, GL_VARIANT_EXT, GL_NORMALIZED_RANGE_EXT, 1);
    ext.glBeginVertexShaderEXT();
    ext.glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, ext.glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    ext.glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_COLOR0_EXT, color);
    ext.glEndVertexShaderEXT();
    return color;
  }

  static Rgb DrawnColor() {
    // The vertex array keeps only the address, so the data has to outlive this call.
    static constexpr float kCentre[] = {0, 0};
    // White is neither of the expected colours, so a point that was not drawn cannot pass for one
    // that was.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glVertexPointer(2, GL_FLOAT, 0, kCentre);
    glEnableClientState(GL_VERTEX_ARRAY);
    glPointSize(4);
    glDrawArrays(GL_POINTS, 0, 1);
    Rgb pixel{};
    glReadPixels(32, 32, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }
};

TEST_F(ShaderObjects, AnArrayKeepsItsBufferAfterTheNameIsFreed) {
  const GLuint color = DefineColorReader(1);
  const GLuint buffer = ext.glNewObjectBufferZRV(sizeof kElements, kElements, GL_STATIC_ZRV);
  ext.glVariantArrayObjectZRV(color, GL_UNSIGNED_BYTE, 0, buffer, kMagentaOffset);
  // This offset lies far past the 8 bytes of the buffer. The refused call must leave the array set
  // just before it, which the offset query below confirms.
  ext.glVariantArrayObjectZRV(color, GL_UNSIGNED_BYTE, 0, buffer, 1 << 20);
  EXPECT_EQ(glGetError(), GLenum{GL_INVALID_VALUE});
  // Only the name goes away here. The array still refers to the buffer, and the draw below must
  // find its data.
  ext.glFreeObjectBufferZRV(buffer);
  ext.glEnableVariantClientStateEXT(color);

  GLint offset = 0;
  ext.glGetVariantArrayObjectivZRV(color, GL_ARRAY_OBJECT_OFFSET_ZRV, &offset);
  EXPECT_EQ(offset, kMagentaOffset);
  EXPECT_EQ(DrawnColor(), kMagenta);
}

TEST_F(ShaderObjects, SharingContextsRunEachOthersShaders) {
  DefineColorReader(1);
  const GLuint color = DefineColorReader(2);
  ext.glVariantPointerEXT(color, GL_UNSIGNED_BYTE, 0, kElements + kMagentaOffset);
  ext.glEnableVariantClientStateEXT(color);

  const HGLRC other = wglCreateContext(dc());
  ASSERT_TRUE(wglShareLists(context(), other));
  wglMakeCurrent(dc(), other);
  Use(2);
  EXPECT_EQ(DrawnColor(), kBlack);  // each context enables the array for itself
  // Enabling is enough: the pointer set in the first context is found here without being set
  // again.
  ext.glEnableVariantClientStateEXT(color);
  EXPECT_EQ(DrawnColor(), kMagenta);

  // Defining shader 2 again makes it read a new variant. The first context has enabled an array
  // only for the old one, so it draws black below.
  DefineColorReader(2);
  Use(1);
  // Shader 1 is left open in this context while the other one becomes current. Until it is ended,
  // the first context may not delete it.
  ext.glBeginVertexShaderEXT();
  wglMakeCurrent(dc(), context());
  EXPECT_EQ(DrawnColor(), kBlack);
  ext.glDeleteVertexShaderEXT(1);
  EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});

  wglMakeCurrent(dc(), other);
  ext.glEndVertexShaderEXT();
  // The first context still has shader 2 bound. Deleting it from here must also reset that binding
  // to 0.
  ext.glDeleteVertexShaderEXT(2);
  wglMakeCurrent(dc(), context());
  GLint binding = -1;
  glGetIntegerv(GL_VERTEX_SHADER_BINDING_EXT, &binding);
  EXPECT_EQ(binding, 0);
  EXPECT_TRUE(wglDeleteContext(other));
}

}  // namespace
}  // namespace zrv::test
