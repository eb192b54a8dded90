// Vertex programs and vertex shaders on a second-generation board: what the interpreter makes of a vertex, seen
// through feedback, and what the card's vertex engine makes of it from the code that the driver uploaded.
#pragma once

#include <GL/glext.h>

#include <string>
#include <vector>

#include "opengl/state/shader_state.h"
#include "platform/adapter/engine/draw.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {

using namespace gl;

inline std::string Repeat(std::string_view text, int count) {
  std::string all;
  while (count-- > 0) all += text;
  return all;
}

class G2ShaderTest : public G2Test {
 protected:
  struct Shaded {
    gl::Vec4 window, color, texCoord;
  };

  G2ShaderTest() { hardwareTransform = true; }

  // A program whose statements leave their answer in `out`.
  static std::string Computing(const std::string& statements) {
    return "!!ARBvp1.0\nOUTPUT out = result.texcoord; MOV result.position, vertex.position;\n" + statements + "\nEND";
  }

  void Use(const std::string& text) {
    glProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                       text.data());
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << glGetString(GL_PROGRAM_ERROR_STRING_ARB) << "\n" << text;
    glEnable(GL_VERTEX_PROGRAM_ARB);
  }

  // Through feedback, which the processor computes.
  static Shaded Interpreted(const gl::Vec4& position = {0, 0, 0, 1}) {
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
    EXPECT_EQ(glRenderMode(GL_RENDER), kWords);
    return point.vertex;
  }

  // The draws of the card while `draw` runs.
  template <typename Draw>
  std::vector<sim::Draw> CardDraws(Draw draw) {
    std::vector<sim::Draw> draws;
    machine().adapter().drawEngine().Watch([&](const sim::Draw& each) { draws.push_back(each); });
    draw();
    glFinish();
    machine().adapter().drawEngine().Watch(nullptr);
    return draws;
  }

  // What the card's engine made of one point.
  sim::g2::VertexOutputs OnCard(const gl::Vec4& position = {0, 0, 0, 1}) {
    const std::vector<sim::Draw> draws = CardDraws([&] {
      glBegin(GL_POINTS);
      glVertex4fv(position.data());
      glEnd();
    });
    EXPECT_EQ(draws.size(), 1u);
    if (draws.size() != 1 || draws[0].shaded.size() != 1) {
      ADD_FAILURE() << "the card ran no program";
      return {};
    }
    return draws[0].shaded[0];
  }
};

}  // namespace zrv::test
