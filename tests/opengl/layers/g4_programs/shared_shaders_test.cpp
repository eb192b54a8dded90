// Two fourth-generation contexts that share their objects: each compiles a shared vertex shader into its own library,
// and either may delete it, whichever thread the other is current on.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gldrv.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/programs/vertex_shader.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/shader_state.h"
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr GLuint kShader = 1;

class G4SharedShaders : public G4Draw {
 protected:
  void SetUp() override {
    G4Draw::SetUp();
    dc_ = GetDC(drawable().window);
    first_ = ctx().handle->id;
    second_ = DrvCreateContext(dc_);
    ASSERT_NE(second_, 0u);
    ASSERT_TRUE(DrvShareLists(first_, second_));
    Use(first_);
    glBindVertexShaderEXT(kShader);
    glBeginVertexShaderEXT();
    glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    glEndVertexShaderEXT();
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    record_ = CurrentContext().vertexShader->vsTable->Shaders()[CurrentContext().vertexShader->vsBoundShader];
  }

  void TearDown() override {
    Use(first_);
    if (second_ != 0) DrvDeleteContext(second_);
    G4Draw::TearDown();
  }

  void Use(DHGLRC context) { ASSERT_NE(DrvSetContext(dc_, context, nullptr), nullptr); }

  // Draws with the shader in the current context, which compiles it there and registers its stream.
  static void DrawWithTheShader() {
    glBindVertexShaderEXT(kShader);
    glEnable(GL_VERTEX_SHADER_EXT);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    glDisable(GL_VERTEX_SHADER_EXT);
    glFinish();
  }

  // The current context's compiled form of the shader.
  const G4CompiledVertexShader* Form() const { return G4CompiledFormOf(CurrentContext(), *record_); }

  // The references that the current context's library holds to one of its blocks.
  static uint32_t References(uint32_t block) {
    const LwpProgramEntry* entry = G4(CurrentContext()).lwpClient.handle->device->programs->Find(block);
    return entry != nullptr ? entry->references : 0;
  }

  HDC dc_ = nullptr;
  DHGLRC first_ = 0, second_ = 0;
  VertexShaderRecord* record_ = nullptr;
};

// Each context's form holds a reference in its own library, beside the one that its state set keeps while the shader
// is bound. The second context is current on another thread while the first deletes the shader: the deletion gives
// each library back its form's reference, the other context's as well as its own, and the other context draws on.
TEST_F(G4SharedShaders, ADeletionGivesEachContextsLibraryBackItsFormsBlock) {
  DrawWithTheShader();
  ASSERT_NE(Form(), nullptr);
  const uint32_t firstBlock = Form()->blockId;
  ASSERT_NE(firstBlock, 0u);
  const uint32_t firstHeld = References(firstBlock);

  std::atomic<int> step{0};
  const auto await = [&](int wanted) {
    while (step < wanted) std::this_thread::yield();
  };
  std::jthread other = process().Spawn([&] {
    Use(second_);
    DrawWithTheShader();
    const G4CompiledVertexShader* form = Form();
    const uint32_t secondBlock = form != nullptr ? form->blockId : 0;
    EXPECT_NE(secondBlock, 0u);
    const uint32_t secondHeld = References(secondBlock);
    step = 1;
    await(2);
    EXPECT_EQ(References(secondBlock), secondHeld - 1);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_TRUE(DrvReleaseContext(second_));
  });
  await(1);
  glDeleteVertexShaderEXT(kShader);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(References(firstBlock), firstHeld - 1);
  step = 2;
  other.join();
}

// A context that goes gives its form back as it leaves; a deletion after it releases the remaining form alone.
TEST_F(G4SharedShaders, ADeletionAfterTheOtherContextWentReleasesOnlyItsOwnForm) {
  DrawWithTheShader();
  const uint32_t firstBlock = Form()->blockId;
  const uint32_t firstHeld = References(firstBlock);
  Use(second_);
  DrawWithTheShader();
  const uint32_t secondSlot = CurrentContext().vertexShader->vsContextSlot;
  Use(first_);
  ASSERT_TRUE(DrvDeleteContext(std::exchange(second_, 0)));
  EXPECT_EQ(record_->compiledSlots[secondSlot], nullptr);

  glDeleteVertexShaderEXT(kShader);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(References(firstBlock), firstHeld - 1);
}

// The deletion in one context releases the other's block from the other's library under the hardware lock, so each
// of the other context's own calls that changes its library's blocks holds that lock too: here another thread holds
// it for a while, and the pixel program that the second context registers waits for it.
TEST_F(G4SharedShaders, TheOtherContextChangesItsLibrarysBlocksOnlyUnderTheHardwareLock) {
  Use(second_);
  DrawWithTheShader();
  static const GLubyte texel[4] = {255, 255, 255, 255};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glEnable(GL_TEXTURE_2D);
  glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
  glFinish();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);  // a program that the cache does not hold yet

  std::atomic<bool> held{false}, released{false}, locked{false};
  std::jthread other = process().Spawn([&] {
    locked = KifAcquireHardwareLock();
    held = true;
    if (!locked) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    released = true;
    KifReleaseHardwareLock();
  });
  while (!held) std::this_thread::yield();
  ASSERT_TRUE(locked);
  const uint16_t before = G4(CurrentContext()).pixelProgramCount;
  G4SelectPixelProgram(CurrentContext());
  EXPECT_TRUE(released) << "a block was registered while another thread held the lock";
  EXPECT_EQ(G4(CurrentContext()).pixelProgramCount, before + 1);
  EXPECT_NE(G4(CurrentContext()).currentPixelProgram->block, 0u);
  other.join();
}

}  // namespace
}  // namespace zrv::test
