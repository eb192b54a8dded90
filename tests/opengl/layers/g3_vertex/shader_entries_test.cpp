// The attribute entries that a bound shader leaves in the dispatch table: an attribute whose fixed input register
// holds a value of the shader's own is only stored, unless the shader reads it.
#include <GL/glext.h>

#include <vector>

#include "opengl/base/coord_unit_counts.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/layers/g3/programs/vertex_upload.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/path_state.h"
#include "opengl/state/shader_state.h"
#include "tests/opengl/layers/g3_vertex/g3_vertex_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr uint32_t kFirstTexCoordRegister = 0x8E8;  // four a unit
constexpr uint32_t kSecondaryColorRegister = 0x8CC;

class ShaderEntries : public G3VertexTest {
 protected:
  // The colour and `variants` vectors of the application's, which the compile gives input registers 3 and on; the
  // shader reads the coordinates of unit `unitRead` when it is not negative.
  void Define(int variants, int unitRead = -1) {
    glBindVertexShaderEXT(glGenVertexShadersEXT(1));
    glBeginVertexShaderEXT();
    glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    const GLuint sum = glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_EXT, GL_FULL_RANGE_EXT, 1);
    glShaderOp1EXT(GL_OP_MOV_EXT, sum, glBindParameterEXT(GL_CURRENT_COLOR));
    for (int i = 0; i < variants; ++i) {
      const GLuint variant = glGenSymbolsEXT(GL_VECTOR_EXT, GL_VARIANT_EXT, GL_FULL_RANGE_EXT, 1);
      glShaderOp2EXT(GL_OP_ADD_EXT, sum, sum, variant);
    }
    if (unitRead >= 0) {
      const GLuint unit = GL_TEXTURE0_ARB + static_cast<GLenum>(unitRead);
      glShaderOp2EXT(GL_OP_ADD_EXT, sum, sum, glBindTextureUnitParameterEXT(unit, GL_CURRENT_TEXTURE_COORDS));
    }
    glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_COLOR0_EXT, sum);
    glEndVertexShaderEXT();
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    glEnable(GL_VERTEX_SHADER_EXT);
    ASSERT_TRUE(CurrentVertexShader(ctx()).hardwareCapable);
    ctx().path->SoftwareTransformActive = false;
    Emitted([&] { G3BindVertexShader(ctx()); });
  }

  const DispatchTable& Table() { return *ctx().immediate; }

  static uint32_t TexCoordRegister(uint32_t unit) { return kFirstTexCoordRegister + 4 * unit; }
};

// The colour takes register 2 and the variants the registers after it: eight of them reach register 10, the first
// unit's. The unit's coordinates are then only stored, the next unit's still sent, and per call for each.
TEST_F(ShaderEntries, ACoordinateIsSentOnlyWhereItsRegisterHoldsNoVariant) {
  Define(8);
  const PacketLog multi = Emitted([&] {
    Table().glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 0.25f, 0.5f);
    Table().glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.75f, 1);
  });
  EXPECT_EQ(multi.Count(TexCoordRegister(0)), 0u);
  EXPECT_GT(multi.Count(TexCoordRegister(1)), 0u);
  EXPECT_EQ(ctx().current->texCoords[0], (Vec4{0.25f, 0.5f, 0, 1}));
  EXPECT_EQ(ctx().current->texCoords[1], (Vec4{0.75f, 1, 0, 1}));

  const PacketLog plain = Emitted([&] { Table().glTexCoord2f(0.125f, 0.375f); });
  EXPECT_EQ(plain.Count(TexCoordRegister(0)), 0u);
  EXPECT_EQ(ctx().current->texCoords[0], (Vec4{0.125f, 0.375f, 0, 1}));
}

// Register 3, the secondary colour's, holds the first variant.
TEST_F(ShaderEntries, TheSecondaryColourIsOnlyStoredWhereAVariantHoldsItsRegister) {
  for (const int variants : {0, 1}) {
    SCOPED_TRACE(variants);
    Define(variants);
    const PacketLog log = Emitted([&] { Table().glSecondaryColor3fEXT(0.5f, 0.25f, 1); });
    EXPECT_EQ(log.Count(kSecondaryColorRegister) > 0, variants == 0);
    EXPECT_EQ(ctx().current->secondaryColor, (Vec4{0.5f, 0.25f, 1, 0}));
  }
}

// A shader that reads the unit itself keeps the sending entry, whatever else its register might have held.
TEST_F(ShaderEntries, AUnitThatTheShaderReadsIsAlwaysSent) {
  Define(8, 0);
  const PacketLog log = Emitted([&] { Table().glMultiTexCoord4fARB(GL_TEXTURE0_ARB, 1, 2, 3, 4); });
  EXPECT_GT(log.Count(TexCoordRegister(0)), 0u);
}

TEST_F(ShaderEntries, AUnitBeyondTheLastIsRefusedAndNeitherStoredNorSent) {
  Define(1);
  const uint32_t units = ctx().coordUnitCounts->MaxTextureCoordUnits;
  const Vec4 before = ctx().current->texCoords[0];
  const PacketLog log = Emitted([&] { Table().glMultiTexCoord1fARB(GL_TEXTURE0_ARB + units, 0.5f); });
  EXPECT_EQ(glGetError(), GLenum{GL_INVALID_ENUM});
  EXPECT_TRUE(log.Words().empty());
  EXPECT_EQ(ctx().current->texCoords[0], before);
}

// The patch path tessellates only for the fixed functions' programs: a shader takes the triangles as they are given,
// with its own entries, and the patch path comes back with the fixed functions.
TEST_F(ShaderEntries, PatchesGiveWayToAShaderAndComeBackAfterIt) {
  glEnable(GL_PN_TRIANGLES_ZRV);
  glPNTrianglesiZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 2);
  const auto triangle = [] {
    glBegin(GL_TRIANGLES);
    glVertex3f(0, 0, 0);
    glVertex3f(1, 0, 0);
    glVertex3f(0, 1, 0);
    glEnd();
  };
  triangle();
  ASSERT_TRUE(Layer().paths->vertexBufferPathActive);

  Define(8);
  triangle();
  EXPECT_FALSE(Layer().paths->vertexBufferPathActive);
  const PacketLog log = Emitted([&] {
    Table().glMultiTexCoord2fARB(GL_TEXTURE0_ARB, 0.25f, 0.5f);
    Table().glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.75f, 1);
  });
  EXPECT_EQ(log.Count(TexCoordRegister(0)), 0u) << "the variant in the first unit's register stays";
  EXPECT_GT(log.Count(TexCoordRegister(1)), 0u);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});

  glDisable(GL_VERTEX_SHADER_EXT);
  triangle();
  EXPECT_TRUE(Layer().paths->vertexBufferPathActive);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace zrv::test
