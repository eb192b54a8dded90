// Programs and fragment shaders between two contexts that share their objects, on the whole stack.
#include <gmock/gmock.h>

#include <string>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/shading/software/interpreter.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/program_state.h"
#include "opengl/state/shader_state.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

constexpr GLenum kVertex = GL_VERTEX_PROGRAM_ARB;

// On a board that advertises both kinds of program and fragment shaders.
class SharedPrograms : public WglTest {
 protected:
  // The second context writes its nines before it joins the first, so they go to parameters of its
  // own. The sharing test later reads zeros there, which shows that joining puts the first
  // context's parameters in their place. The three programs are also defined before the join, so
  // the second context gets them by sharing alone.
  void SetUp() override {
    config.adapter.generation = sim::Generation::kG3;
    Set(gl::setting::kForceSoftware, 1);
    Start();
    second_ = wglCreateContext(dc());
    UseSecond();
    ext.glProgramEnvParameter4fARB(kVertex, 0, 9, 9, 9, 9);
    UseFirst();
    // Each program paints the red that equals its name, so one pixel read back tells which program
    // drew.
    for (GLuint name : {1, 2, 3}) Define(name, name);
    ASSERT_TRUE(wglShareLists(context(), second_));
  }

  // The second context must not be current when it is deleted, and the base class gets its own
  // context back as the current one.
  void TearDown() override {
    UseFirst();
    wglDeleteContext(second_);
    WglTest::TearDown();
  }

  void UseFirst() { wglMakeCurrent(dc(), context()); }
  void UseSecond() { wglMakeCurrent(dc(), second_); }

  // A program that paints in this shade of red.
  void Define(GLuint name, int red) {
    // The factor is about 1/255, so the number survives the trip through an 8-bit buffer: 20 *
    // 0.00392157 = 0.0784, which is stored as 20. The position invariant option leaves the
    // position to the fixed function, so the program needs to write no more than a colour.
    const std::string text =
        "!!ARBvp1.0 OPTION ARB_position_invariant; MUL result.color, " + std::to_string(red) + ", 0.00392157; END";
    // The program stays bound in the current context after this returns, so a caller that
    // redefines one also changes what that context draws with.
    ext.glBindProgramARB(kVertex, name);
    ext.glProgramStringARB(kVertex, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  }

  // Draws with the program that the current context has bound. The enable is state of each
  // context, so it is set again on each call.
  static int PaintedRed() {
    glEnable(kVertex);
    glRectf(-1, -1, 1, 1);
    uint8_t red = 0;
    glReadPixels(5, 5, 1, 1, GL_RED, GL_UNSIGNED_BYTE, &red);
    return red;
  }

  GLint Binding(GLenum target) {
    // No program is called -1, so a query that fails and writes nothing cannot pass for a binding
    // of zero.
    GLint name = -1;
    ext.glGetProgramivARB(target, GL_PROGRAM_BINDING_ARB, &name);
    return name;
  }

 private:
  HGLRC second_ = nullptr;
};

TEST_F(SharedPrograms, OneContextDrawsWithWhatTheOtherLoadsAndDeletes) {
  UseSecond();
  float env[4];
  ext.glGetProgramEnvParameterfvARB(kVertex, 0, env);
  EXPECT_THAT(env, testing::Each(0));
  ext.glBindProgramARB(kVertex, 2);
  // Program 4 has no text and is never enabled. Binding the unused name is enough to give the
  // second context a binding to keep or lose.
  ext.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 4);
  EXPECT_EQ(PaintedRed(), 2);

  const GLuint names[] = {1, 2, 4};
  UseFirst();
  // The count of one deletes program 1 alone. Program 2 is then loaded anew from the first
  // context, and the second, which still has it bound, paints 20 without binding it again.
  ext.glDeleteProgramsARB(1, names);
  Define(2, 20);
  UseSecond();
  EXPECT_EQ(PaintedRed(), 20);
  EXPECT_EQ(Binding(GL_FRAGMENT_PROGRAM_ARB), 4);

  UseFirst();
  // This time 2 and 4 go while the second context has them bound, and its bindings must fall back
  // to zero. Program 1 is already gone, and naming it again must raise no error, which the check
  // inside Define would report.
  ext.glDeleteProgramsARB(3, names);
  // The default program is shared as well: text loaded into program zero here is what the second
  // context draws with next.
  Define(0, 100);
  UseSecond();
  EXPECT_EQ(Binding(kVertex), 0);
  EXPECT_EQ(Binding(GL_FRAGMENT_PROGRAM_ARB), 0);
  EXPECT_EQ(PaintedRed(), 100);
}

TEST_F(SharedPrograms, AFragmentShaderCannotBeDeletedWhileAnotherContextRecordsIt) {
  ext.glBindFragmentShaderZRV(1);
  UseSecond();
  ext.glBindFragmentShaderZRV(2);
  ext.glBeginFragmentShaderZRV();

  UseFirst();
  // Shader 1 is bound here but nobody records it, so it may go. Shader 2 is refused for as long as
  // the second context is between begin and end.
  ext.glDeleteFragmentShaderZRV(1);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  ext.glDeleteFragmentShaderZRV(2);
  EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});

  UseSecond();
  ext.glEndFragmentShaderZRV();
  UseFirst();
  ext.glDeleteFragmentShaderZRV(2);
  UseSecond();
  // The shader that this context had bound was deleted by the other one, and it must still be able
  // to begin and end a recording.
  ext.glBeginFragmentShaderZRV();
  ext.glEndFragmentShaderZRV();
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// A shader rebuilt in one context is compiled again there alone: the other context's compiled form stays, built, and
// goes on drawing.
TEST_F(SharedPrograms, ARebuildInOneContextLeavesTheOtherContextsCompiledShader) {
  ext.glBindVertexShaderEXT(1);
  ext.glBeginVertexShaderEXT();
  const GLuint shade = ext.glGenSymbolsEXT(GL_VECTOR_EXT, GL_LOCAL_CONSTANT_EXT, GL_FULL_RANGE_EXT, 1);
  const GLfloat red[4] = {0.5f, 0, 0, 1};
  // The value has to be given between begin and end, since a local constant is fixed once its
  // shader ends.
  ext.glSetLocalConstantEXT(shade, GL_FLOAT, red);
  ext.glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, ext.glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  ext.glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_COLOR0_EXT, shade);
  ext.glEndVertexShaderEXT();
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  gl::GlContext& first = gl::CurrentContext();
  // The record belongs to the table that both contexts share, so the compiled forms of both are
  // found in it, each under the slot of its context.
  gl::VertexShaderRecord& record = *first.vertexShader->vsTable->Shaders()[first.vertexShader->vsBoundShader];
  const auto painted = [] {
    glEnable(GL_VERTEX_SHADER_EXT);
    glRectf(-1, -1, 1, 1);
    glDisable(GL_VERTEX_SHADER_EXT);
    uint8_t value = 0;
    glReadPixels(5, 5, 1, 1, GL_RED, GL_UNSIGNED_BYTE, &value);
    return value;
  };
  // Half of 255 is 127.5, so either way of rounding is accepted.
  EXPECT_NEAR(painted(), 128, 1);

  UseSecond();
  ext.glBindVertexShaderEXT(1);
  EXPECT_NEAR(painted(), 128, 1);
  const uint32_t secondSlot = gl::CurrentContext().vertexShader->vsContextSlot;
  // Looks the form up afresh on each call, so it shows what the record holds at that moment.
  const auto formOf = [&](uint32_t slot) {
    return gl::CompiledFormIn<gl::VsCompiledShader>(record.compiledSlots, slot);
  };
  // Taken after the second context has drawn, because its form must exist and be built by then.
  const gl::VsCompiledShader* secondForm = formOf(secondSlot);
  ASSERT_NE(secondForm, nullptr);
  ASSERT_TRUE(secondForm->built);

  // A rebuild as the layers make one: give up the compiled form, make a fresh one, compile into it.
  UseFirst();
  const gl::VertexShaderProcs& procs = first.vertexShader->procs;
  // Each round passes the first context, so the slot given up and filled again is the first's. The
  // second context's pointer must outlast all three rounds.
  for (int rebuild = 0; rebuild < 3; ++rebuild) {
    procs.VsFreeCompiled(first, record, /*final=*/false);
    ASSERT_TRUE(procs.VsAllocCompiled(first, record));
    ASSERT_TRUE(procs.CompileVertexShader(first, record));
  }
  EXPECT_TRUE(formOf(first.vertexShader->vsContextSlot)->built);
  EXPECT_NEAR(painted(), 128, 1);

  UseSecond();
  const gl::VsCompiledShader* kept = formOf(secondSlot);
  // The same address means that the form was kept, not replaced by an equal one. This is checked
  // before the second context draws, since a draw could compile a lost form again and hide the
  // loss.
  EXPECT_EQ(kept, secondForm);
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->built);
  EXPECT_NEAR(painted(), 128, 1);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  UseFirst();
}

// Contexts that join the first's objects on the card, compile its fragment program, fragment shader and vertex shader
// and go: each gives its compiled forms back as it goes, and the next one takes its slot, so the tables hold no more
// however many came.
using SharingContexts = WglTest;

TEST_F(SharingContexts, ThatComeAndGoGiveBackWhatTheyCompiledAndTheirSlot) {
  config.adapter.generation = sim::Generation::kG3;
  Start();
  const std::string text = "!!ARBfp1.0\nMUL result.color, fragment.color, {0.5, 1, 1, 1};\nEND\n";
  ext.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 1);
  ext.glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                         text.data());
  ext.glBindFragmentShaderZRV(1);
  ext.glBeginFragmentShaderZRV();
  ext.glSampleMapZRV(GL_REG_0_ZRV, GL_TEXTURE0_ARB, GL_SWIZZLE_STR_ZRV);
  ext.glEndFragmentShaderZRV();
  ext.glBindVertexShaderEXT(1);
  ext.glBeginVertexShaderEXT();
  ext.glShaderOp1EXT(GL_OP_MOV_EXT, GL_OUTPUT_VERTEX_EXT, ext.glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
  ext.glEndVertexShaderEXT();
  ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  gl::GlContext& first = gl::CurrentContext();
  // These references stay good across the visits because the first context keeps the shared
  // objects alive while the others come and go.
  const gl::FragmentProgramRecord& program = *first.programs->FragmentEntry().fragmentRecord;
  const gl::FragmentShaderRecord& shader = first.fragmentShaders->Current();
  const gl::VertexShaderRecord& vertexShader =
      *first.vertexShader->vsTable->Shaders()[first.vertexShader->vsBoundShader];
  // A failed ASSERT returns from this lambda alone, so the loop below still makes the remaining
  // visits.
  const auto visit = [&] {
    const HGLRC other = wglCreateContext(dc());
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(wglShareLists(context(), other));
    ASSERT_TRUE(wglMakeCurrent(dc(), other));
    // The slots are copied because they are needed as indices after the context has been deleted.
    const uint32_t programSlot = gl::CurrentContext().programs->contextSlot;
    const uint32_t shaderSlot = gl::CurrentContext().fragmentShaders->contextSlot;
    const uint32_t vertexShaderSlot = gl::CurrentContext().vertexShader->vsContextSlot;
    // The first context holds one slot, so a newcomer gets slot 1. Had the visitor before it kept
    // its slot, this one would get another.
    EXPECT_EQ(programSlot, 1u);
    EXPECT_EQ(shaderSlot, 1u);
    EXPECT_EQ(vertexShaderSlot, 1u);
    ext.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 1);
    ext.glBindFragmentShaderZRV(1);
    ext.glBindVertexShaderEXT(1);
    // One stage is enabled at a time, so each of the three shaders gets a draw of its own and is
    // compiled for this context.
    for (const GLenum stage :
         {GLenum{GL_FRAGMENT_PROGRAM_ARB}, GLenum{GL_FRAGMENT_SHADER_ZRV}, GLenum{GL_VERTEX_SHADER_EXT}}) {
      glEnable(stage);
      glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
      glDisable(stage);
    }
    glFinish();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_NE(program.compiled[programSlot], nullptr);
    EXPECT_NE(shader.compiledForms[shaderSlot], nullptr);
    EXPECT_NE(vertexShader.compiledSlots[vertexShaderSlot], nullptr);
    // The visitor is left before it is deleted, and its entries in the shared records must be
    // empty straight afterwards.
    ASSERT_TRUE(wglMakeCurrent(dc(), context()));
    EXPECT_TRUE(wglDeleteContext(other));
    EXPECT_EQ(program.compiled[programSlot], nullptr);
    EXPECT_EQ(shader.compiledForms[shaderSlot], nullptr);
    EXPECT_EQ(vertexShader.compiledSlots[vertexShaderSlot], nullptr);
  };
  for (int i = 0; i < 5; ++i) visit();
  // Two is the first context's slot and the one that the five visitors took in turn; without reuse
  // it would be six.
  EXPECT_EQ(first.programs->table->contextSlotCount, 2u);
  EXPECT_EQ(first.fragmentShaders->table->contextSlotCount, 2u);
  EXPECT_EQ(program.compiled.size(), 2u);
  EXPECT_EQ(shader.compiledForms.size(), 2u);
  EXPECT_EQ(first.vertexShader->vsTable->contextSlotCount, 2u);
  EXPECT_EQ(vertexShader.compiledSlots.size(), 2u);
}

using FirstGeneration = WglTest;

TEST_F(FirstGeneration, AdvertisesNoProgramsOrShadersAndReturnsNoneOfTheirCommands) {
  Start();
  const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // The pattern would match names such as GL_ARB_vertex_program and GL_EXT_vertex_shader. The
  // three pointers below stand for programs, fragment shaders and vertex shaders.
  EXPECT_THAT(extensions, testing::Not(testing::ContainsRegex("_(vertex|fragment)_(program|shader)")));
  EXPECT_EQ(ext.glProgramStringARB, nullptr);
  EXPECT_EQ(ext.glBindFragmentShaderZRV, nullptr);
  EXPECT_EQ(ext.glBeginVertexShaderEXT, nullptr);
}

}  // namespace
}  // namespace zrv::test
