// Loads vertex programs through the GL commands, and sees what they compute through feedback.
#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "opengl/base/vector.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

using namespace gl;

inline constexpr GLenum kVertex = GL_VERTEX_PROGRAM_ARB;
inline constexpr GLenum kFragment = GL_FRAGMENT_PROGRAM_ARB;

inline std::string Repeat(std::string_view text, int count) {
  std::string all;
  while (count-- > 0) all += text;
  return all;
}

class ProgramTest : public GlTest {
 protected:
  // The order of the members is the order in which GL_4D_COLOR_TEXTURE writes a vertex, and
  // feedback is written straight over them.
  struct Shaded {
    Vec4 window, color, texCoord;
  };

  // The statements start on the second line.
  static std::string Program(const std::string& statements) { return "!!ARBvp1.0\n" + statements + "\nEND"; }

  // A program whose `statements` leave their answer in `out`.
  static std::string Computing(const std::string& statements) {
    return Program("OUTPUT out = result.texcoord; MOV result.position, vertex.position;" + statements);
  }

  GLenum Load(std::string_view text, GLenum target = kVertex) {
    // Without a terminator, so that reading past the text is noticed.
    const std::vector<char> exact(text.begin(), text.end());
    glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(exact.size()), exact.data());
    return TakeError();
  }

  void Use(const std::string& text) {
    EXPECT_EQ(Load(text), GLenum{GL_NO_ERROR}) << ErrorString() << "\n" << text;
    glEnable(kVertex);
  }

  static Shaded Shade(const Vec4& position = {0, 0, 0, 1}) {
    // One point makes 1 token and 3 vectors of 4, so kWords is 13. If the point is clipped, the
    // count differs, the check below fails and zeros are returned.
    struct {
      float token;
      Shaded vertex;
    } point{};
    constexpr GLint kWords = sizeof point / sizeof(float);
    glFeedbackBuffer(kWords, GL_4D_COLOR_TEXTURE, &point.token);
    glRenderMode(GL_FEEDBACK);
    glBegin(GL_POINTS);
    glVertex4fv(position.data());
    glEnd();
    // Leaving feedback mode is what returns the number of values written, and it also puts normal
    // rendering back for the next command.
    EXPECT_EQ(glRenderMode(GL_RENDER), kWords);
    return point.vertex;
  }

  static Vec4 Result() { return Shade().texCoord; }

  Vec4 Compute(const std::string& statements) {
    Use(Computing(statements));
    return Result();
  }

  static std::string ErrorString() { return reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB)); }

  static GLint ErrorPosition() {
    // -1 is a real answer that means no error, so the start value has to be another one to show a
    // query that wrote nothing. Query does the same.
    GLint position = -2;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    return position;
  }

  static GLint Query(GLenum name, GLenum target = kVertex) {
    GLint value = -2;
    glGetProgramivARB(target, name, &value);
    return value;
  }

  static std::string Text(GLenum target = kVertex) {
    std::vector<char> text(std::max(Query(GL_PROGRAM_LENGTH_ARB, target), 0));
    glGetProgramStringARB(target, GL_PROGRAM_STRING_ARB, text.data());
    return {text.begin(), text.end()};
  }

  static void SetEnv(GLuint index, const Vec4& value) { glProgramEnvParameter4fvARB(kVertex, index, value.data()); }

  static auto Is(const Vec4& expected) { return testing::Pointwise(testing::FloatNear(1e-4f), expected); }

  // Runs `command` with each of its allocations failing in turn, until it needs none that fails.
  void ForEachFailedAllocation(const std::function<void()>& command, const std::function<void()>& checkUnchanged) {
    // A command with three allocations fails in rounds 0, 1 and 2 and completes in round 3, so on
    // return its effect is in place.
    for (uint64_t successes = 0;; ++successes) {
      SCOPED_TRACE(successes);
      machine().faults().Fail(sim::Service::kUserAllocation, successes);
      command();
      if (machine().faults().Heal(sim::Service::kUserAllocation) == 0) {
        // Ending in round 0 would mean that the command never allocated and that nothing was
        // tested.
        EXPECT_GT(successes, 0u);
        return;
      }
      ASSERT_EQ(TakeError(), GLenum{GL_OUT_OF_MEMORY});
      checkUnchanged();
    }
  }
};

// This expands to two statements, so as the body of an `if` or a loop it needs braces. The
// statement runs once; its second use only prints its text.
#define EXPECT_GL_ERROR(error, statement) \
  statement;                              \
  EXPECT_EQ(TakeError(), GLenum{error}) << #statement

}  // namespace zrv::test
