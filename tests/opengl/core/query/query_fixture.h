// Reads state back as an application does, into vectors as long as what the query wrote.
#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <vector>

#include "opengl/base/vector.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

using Floats = std::vector<GLfloat>;
using Ints = std::vector<GLint>;

// Works for queries of unknown length: the vector starts as 32 copies of 77, and trailing values
// still 77 are cut off. A query may write at most 32 values, and a genuine 77 at the end is
// trimmed with the rest.
template <typename T, typename... Keys>
std::vector<T> Ask(auto query, Keys... keys) {
  constexpr T kUnwritten = static_cast<T>(77);
  std::vector<T> values(32, kUnwritten);
  query(keys..., values.data());
  while (!values.empty() && values.back() == kUnwritten) values.pop_back();
  return values;
}

inline Floats GetFloats(GLenum name) { return Ask<GLfloat>(glGetFloatv, name); }
inline Ints GetInts(GLenum name) { return Ask<GLint>(glGetIntegerv, name); }

inline auto About(const Floats& expected) { return ::testing::Pointwise(::testing::FloatNear(2e-3f), expected); }

inline Floats Feedback(GLenum type, const std::function<void()>& draw) {
  static Floats buffer(1 << 16);  // the context keeps pointing at it
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), type, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns how many values were written, or a negative number when the
  // buffer overflowed.
  const GLint count = glRenderMode(GL_RENDER);
  EXPECT_GE(count, 0);
  // Clamping gives an empty result after an overflow instead of a reversed range.
  return {buffer.begin(), buffer.begin() + std::max(count, 0)};
}

inline void Draw(GLenum mode, const std::vector<gl::Vec2>& vertices) {
  glBegin(mode);
  for (const gl::Vec2& vertex : vertices) glVertex2fv(vertex.data());
  glEnd();
}

}  // namespace zrv::test

// The comma runs the command before the error is fetched, within one expression.
#define EXPECT_GL_ERROR(error, command) EXPECT_EQ(((void)(command), glGetError()), GLenum{error})
