// Records vertex shaders through the GL commands, and sees what they compute through feedback.
#pragma once

#include <gmock/gmock.h>

#include "opengl/base/vector.h"
#include "opengl/shading/vshader/instruction.h"
#include "tests/support/gl_fixture.h"

namespace zrv::test {

using namespace gl;

class VertexShaderTest : public GlTest {
 protected:
  // Feedback reports this output whole and unclamped.
  static constexpr GLuint kResult = GL_OUTPUT_TEXTURE_COORD0_EXT;

  static GLuint Symbol(GLenum storage, GLenum dataType = GL_VECTOR_EXT, GLuint count = 1) {
    return glGenSymbolsEXT(dataType, storage, GL_FULL_RANGE_EXT, count);
  }
  static GLuint Local(GLenum dataType = GL_VECTOR_EXT) { return Symbol(GL_LOCAL_EXT, dataType); }

  // A scalar, a vector or a matrix, by the number of values.
  static GLuint Constant(const std::vector<float>& values) {
    const GLenum dataType = values.size() == 1 ? GL_SCALAR_EXT : values.size() == 4 ? GL_VECTOR_EXT : GL_MATRIX_EXT;
    const GLuint id = Symbol(GL_LOCAL_CONSTANT_EXT, dataType);
    glSetLocalConstantEXT(id, GL_FLOAT, values.data());
    return id;
  }

  static void Move(GLuint result, GLuint source) { glShaderOp1EXT(GL_OP_MOV_EXT, result, source); }

  // Enables a shader that passes the position on and then does what `body` records.
  static void Define(const std::function<void()>& body) {
    glBeginVertexShaderEXT();
    Move(GL_OUTPUT_VERTEX_EXT, glBindParameterEXT(GL_CURRENT_VERTEX_EXT));
    body();
    glEndVertexShaderEXT();
    glEnable(GL_VERTEX_SHADER_EXT);
  }

  static void DrawPoint() {
    glBegin(GL_POINTS);
    glVertex2f(0, 0);
    glEnd();
  }

  // kResult, for each point that is drawn.
  static std::vector<Vec4> Results(const std::function<void()>& draw = DrawPoint) {
    constexpr int kWordsPerPoint = 13;
    std::vector<float> words(200 * kWordsPerPoint);
    glFeedbackBuffer(static_cast<GLsizei>(words.size()), GL_4D_COLOR_TEXTURE, words.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    std::vector<Vec4> results(std::max(glRenderMode(GL_RENDER), 0) / kWordsPerPoint);
    for (size_t i = 0; i < results.size(); ++i)
      std::copy_n(&words[(i + 1) * kWordsPerPoint - 4], 4, results[i].begin());
    return results;
  }

  static Vec4 Result() { return Results().at(0); }

  static Vec4 Evaluate(const std::function<void()>& body) {
    Define(body);
    return Result();
  }

  static GLint Integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
  }

  static auto Near(const Vec4& expected) { return testing::Pointwise(testing::NanSensitiveFloatNear(1e-5f), expected); }
};

#define EXPECT_GL_ERROR(error, statement) \
  statement;                              \
  EXPECT_EQ(TakeError(), GLenum{error}) << #statement

}  // namespace zrv::test
