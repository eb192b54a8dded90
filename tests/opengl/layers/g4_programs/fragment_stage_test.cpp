// Fragment programs and fragment shaders as the main set's pixel program: the stream the library gets, the pixel
// program word while each kind is on, and the constants loaded whenever the program becomes current.
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "opengl/context/context.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/fragment_stage.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/program_state.h"
#include "platform/machine/fault_injector.h"
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

using ::testing::ElementsAre;

class G4FragmentStage : public G4Draw {
 protected:
  void Validate() {
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0);
    glVertex2f(0.5f, 0);
    glVertex2f(0, 0.5f);
    glEnd();
    static_cast<void>(Drawn());
  }

  gl::G4ContextState& State() { return gl::G4(ctx()); }
  uint32_t PixelProgram() { return gl::G4GetStateWord(*State().stateSet, gl::lwp_word::kPixelProgram); }

  // The words that the library holds under the block.
  Words Registered(uint32_t block) {
    const gl::LwpProgramEntry* entry = State().lwpClient.handle->device->programs->Find(block);
    if (entry == nullptr) return {};
    return Words(entry->program, entry->program + entry->dwords);
  }

  Vector PixelConstant(uint32_t slot) {
    const gl::Vec4& v = State().stateSet->banks[3].data[slot];
    return {v[0], v[1], v[2], v[3]};
  }

  void LoadProgram(const std::string& statements) {
    const std::string text = "!!ARBfp1.0\n" + statements + "\nEND";
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  }
};

TEST_F(G4FragmentStage, AFragmentProgramIsThePixelProgramWhileItIsEnabled) {
  Validate();
  const uint32_t fixed = PixelProgram();
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 1);
  LoadProgram("MOV result.color, fragment.color;");
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  Validate();
  const uint32_t program = PixelProgram();
  EXPECT_NE(program, fixed);
  EXPECT_THAT(Registered(program), ElementsAre(1, 0x10001, 62, 0x4D0000, 0x55, 0x540000, 0x3210, 32));
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  Validate();
  EXPECT_EQ(PixelProgram(), fixed);
}

// A stream that runs out of memory while it is built again is an error; the stream of the program as it was goes, and
// the next draw builds the stream again.
TEST_F(G4FragmentStage, AStreamThatCannotBeBuiltIsAnErrorAndIsBuiltAtTheNextDraw) {
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 1);
  LoadProgram("MOV result.color, fragment.color;");
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  Validate();
  const Words built = Registered(PixelProgram());
  ASSERT_FALSE(built.empty());
  machine().faults().Fail(sim::Service::kUserAllocation, 0, sim::FaultInjector::kForever);
  gl::G4CompileFragmentProgram(ctx(), gl::ProgBoundFragmentProgram(ctx()), true);
  EXPECT_NE(machine().faults().Heal(sim::Service::kUserAllocation), 0u);
  EXPECT_EQ(TakeError(), GLenum{GL_OUT_OF_MEMORY});
  const auto& compiled = gl::ProgBoundFragmentProgram(ctx()).compiled;
  EXPECT_EQ(gl::CompiledFormIn<gl::G4CompiledFragmentProgram>(compiled, ctx().programs->contextSlot)->block, 0u);
  Validate();
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  EXPECT_EQ(Registered(PixelProgram()), built);
}

// The program's literals and parameters share the pixel bank with the texture environment's constants: they are
// loaded again each time the program becomes current.
TEST_F(G4FragmentStage, AProgramsConstantsAreLoadedEachTimeItIsMadeCurrent) {
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 1);
  const GLfloat environment[4] = {0.125f, 0.25f, 0.375f, 0.5f};
  glProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 3, environment);
  LoadProgram("PARAM e = program.env[3]; MAD result.color, fragment.color, {0.5, 2, 4, 8}, e;");
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  Validate();
  EXPECT_THAT(PixelConstant(0), ElementsAre(0.125f, 0.25f, 0.375f, 0.5f));
  EXPECT_THAT(PixelConstant(1), ElementsAre(0.5f, 2, 4, 8));

  // The fixed-function program loads its environment colour where the program's parameter was.
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  glBindTexture(GL_TEXTURE_2D, 1);
  const GLubyte texel[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  const GLfloat white[4] = {1, 1, 1, 1};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, white);
  Validate();
  EXPECT_THAT(PixelConstant(0), ElementsAre(1, 1, 1, 1));
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  Validate();
  EXPECT_THAT(PixelConstant(0), ElementsAre(0.125f, 0.25f, 0.375f, 0.5f));
  EXPECT_THAT(PixelConstant(1), ElementsAre(0.5f, 2, 4, 8));
}

TEST_F(G4FragmentStage, AFragmentShaderIsThePixelProgramWithItsOwnOrTheSharedConstants) {
  glBindFragmentShaderZRV(glGenFragmentShadersZRV(1));
  glBeginFragmentShaderZRV();
  glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
  const GLfloat own[4] = {0.5f, 0.25f, 0.125f, 1};
  glSetFragmentShaderConstantZRV(GL_CON_1_ZRV, own);
  glColorFragmentOp2ZRV(GL_MUL_ZRV, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_REG_0_ZRV, GL_NONE, GL_NONE, GL_CON_2_ZRV,
                        GL_NONE, GL_NONE);
  glEndFragmentShaderZRV();
  const GLfloat shared[4] = {0.75f, 0.5f, 0.25f, 0};
  glSetFragmentShaderConstantZRV(GL_CON_2_ZRV, shared);
  glEnable(GL_FRAGMENT_SHADER_ZRV);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  Validate();
  const Words words = Registered(PixelProgram());
  ASSERT_GE(words.size(), 4u);
  EXPECT_THAT(Words(words.end() - 4, words.end()), ElementsAre(62, 0xD0000, 0x40000, 32));
  EXPECT_THAT(PixelConstant(1), ElementsAre(0.5f, 0.25f, 0.125f, 1));
  EXPECT_THAT(PixelConstant(2), ElementsAre(0.75f, 0.5f, 0.25f, 0));
}

}  // namespace
}  // namespace zrv::test
