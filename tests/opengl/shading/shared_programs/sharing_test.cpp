// Programs and fragment shaders between two contexts that share their objects, on the whole stack.
#include <gmock/gmock.h>

#include <string>

#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

constexpr GLenum kVertex = GL_VERTEX_PROGRAM_ARB;

// On a board that advertises both kinds of program and fragment shaders.
class SharedPrograms : public WglTest {
 protected:
  void SetUp() override {
    config.adapter.generation = sim::Generation::kG3;
    Set(gl::setting::kForceSoftware, 1);
    Start();
    second_ = wglCreateContext(dc());
    UseSecond();
    ext.glProgramEnvParameter4fARB(kVertex, 0, 9, 9, 9, 9);
    UseFirst();
    for (GLuint name : {1, 2, 3}) Define(name, name);
    ASSERT_TRUE(wglShareLists(context(), second_));
  }

  void TearDown() override {
    UseFirst();
    wglDeleteContext(second_);
    WglTest::TearDown();
  }

  void UseFirst() { wglMakeCurrent(dc(), context()); }
  void UseSecond() { wglMakeCurrent(dc(), second_); }

  // A program that paints in this shade of red.
  void Define(GLuint name, int red) {
    const std::string text =
        "!!ARBvp1.0 OPTION ARB_position_invariant; MUL result.color, " + std::to_string(red) + ", 0.00392157; END";
    ext.glBindProgramARB(kVertex, name);
    ext.glProgramStringARB(kVertex, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()), text.data());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  }

  static int PaintedRed() {
    glEnable(kVertex);
    glRectf(-1, -1, 1, 1);
    uint8_t red = 0;
    glReadPixels(5, 5, 1, 1, GL_RED, GL_UNSIGNED_BYTE, &red);
    return red;
  }

  GLint Binding(GLenum target) {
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
  ext.glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 4);
  EXPECT_EQ(PaintedRed(), 2);

  const GLuint names[] = {1, 2, 4};
  UseFirst();
  ext.glDeleteProgramsARB(1, names);
  Define(2, 20);
  UseSecond();
  EXPECT_EQ(PaintedRed(), 20);
  EXPECT_EQ(Binding(GL_FRAGMENT_PROGRAM_ARB), 4);

  UseFirst();
  ext.glDeleteProgramsARB(3, names);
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
  ext.glDeleteFragmentShaderZRV(1);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  ext.glDeleteFragmentShaderZRV(2);
  EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});

  UseSecond();
  ext.glEndFragmentShaderZRV();
  UseFirst();
  ext.glDeleteFragmentShaderZRV(2);
  UseSecond();
  ext.glBeginFragmentShaderZRV();
  ext.glEndFragmentShaderZRV();
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

using FirstGeneration = WglTest;

TEST_F(FirstGeneration, AdvertisesNoProgramsOrShadersAndReturnsNoneOfTheirCommands) {
  Start();
  const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  EXPECT_THAT(extensions, testing::Not(testing::ContainsRegex("_(vertex|fragment)_(program|shader)")));
  EXPECT_EQ(ext.glProgramStringARB, nullptr);
  EXPECT_EQ(ext.glBindFragmentShaderZRV, nullptr);
  EXPECT_EQ(ext.glBeginVertexShaderEXT, nullptr);
}

}  // namespace
}  // namespace zrv::test
