// What each board advertises, and that a context returns a command by name only where it advertises an extension
// that has it.
#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

// A board, drawn on by its layer or by the processor alone.
struct Board {
  sim::Generation generation;
  bool forceSoftware;
};

class Extensions : public WglTest, public testing::WithParamInterface<Board> {
 protected:
  Extensions() {
    config.adapter.generation = GetParam().generation;
    Set(gl::setting::kForceSoftware, GetParam().forceSoftware);
    Start();
  }

  static bool Advertises(const std::string& name) {
    const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return (" " + all).find(" " + name + " ") != std::string::npos;
  }

  static bool Returns(const char* command) { return wglGetProcAddress(command) != nullptr; }

  int generation() const { return static_cast<int>(GetParam().generation); }
};

TEST_P(Extensions, ACommandIsReturnedOnlyWithAnExtensionThatHasIt) {
  struct Row {
    const char* extension;
    const char* command;
    int firstGeneration;
  };
  const Row kRows[]{
      {"GL_ARB_vertex_program", "glVertexAttrib4fARB", 2},
      {"GL_EXT_vertex_shader", "glBeginVertexShaderEXT", 2},
      {"GL_ZRV_fragment_shader", "glBeginFragmentShaderZRV", 2},
      {"GL_ZRV_draw_buffers", "glDrawBuffersZRV", 3},
      {"GL_ZRV_separate_stencil", "glStencilFuncSeparateZRV", 3},
      {"GL_ZRV_element_array", "glDrawElementArrayZRV", 2},
      {"GL_EXT_blend_color", "glBlendColorEXT", 2},
      {"GL_EXT_blend_func_separate", "glBlendFuncSeparateEXT", 2},
      {"GL_EXT_blend_minmax", "glBlendEquationEXT", 2},
      {"GL_NV_point_sprite", "glPointParameteriNV", 2},
      {"GL_ZRV_envmap_bumpmap", "glTexBumpParameterfvZRV", 1},
      {"GL_NV_occlusion_query", "glBeginOcclusionQueryNV", 1},
      {"GL_ARB_point_parameters", "glPointParameterfARB", 1},
  };
  for (const Row& row : kRows) {
    const bool expected = generation() >= row.firstGeneration;
    EXPECT_EQ(Advertises(row.extension), expected) << row.extension;
    EXPECT_EQ(Returns(row.command), expected) << row.command;
  }
  // The program commands go with either program extension.
  const bool programs = generation() >= 2;
  EXPECT_EQ(Advertises("GL_ARB_fragment_program"), generation() >= 3);
  for (const char* command : {"glProgramStringARB", "glBindProgramARB", "glGenProgramsARB", "glGetProgramivARB"}) {
    EXPECT_EQ(Returns(command), programs) << command;
  }
}

// A board that has no fragment programs takes no program of that kind, and one that has no programs at all refuses
// the command that its table no longer holds. A capability is known only with its extension.
TEST_P(Extensions, OnlyAnAdvertisedKindOfProgramIsTaken) {
  const std::pair<GLenum, const char*> kCapabilities[]{
      {GL_FRAGMENT_PROGRAM_ARB, "GL_ARB_fragment_program"},
      {GL_FRAGMENT_SHADER_ZRV, "GL_ZRV_fragment_shader"},
      {GL_VERTEX_PROGRAM_ARB, "GL_ARB_vertex_program"},
      {GL_VERTEX_PROGRAM_POINT_SIZE_ARB, "GL_ARB_vertex_program"},
      {GL_VERTEX_PROGRAM_TWO_SIDE_ARB, "GL_ARB_vertex_program"},
      {GL_VERTEX_SHADER_EXT, "GL_EXT_vertex_shader"},
      {GL_PN_TRIANGLES_ZRV, "GL_ZRV_pn_triangles"},
  };
  for (const auto& [capability, extension] : kCapabilities) {
    SCOPED_TRACE(extension);
    const bool offered = Advertises(extension);
    const GLenum unlessOffered = offered ? GL_NO_ERROR : GL_INVALID_ENUM;
    glEnable(capability);
    EXPECT_EQ(glGetError(), unlessOffered);
    EXPECT_EQ(glIsEnabled(capability), offered);
    EXPECT_EQ(glGetError(), unlessOffered);
    GLboolean value = 7;
    glGetBooleanv(capability, &value);
    EXPECT_EQ(glGetError(), unlessOffered);
    glDisable(capability);
    EXPECT_EQ(glGetError(), unlessOffered);
  }
  EXPECT_EQ(Advertises("GL_ZRV_fragment_shader"), generation() >= 2);
  EXPECT_EQ(Advertises("GL_EXT_vertex_shader"), generation() >= 2);

  const std::string text = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
  const auto load = [&] {
    ext.glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                           text.data());
    return glGetError();
  };
  if (generation() == 1) {
    EXPECT_EQ(wglGetProcAddress("glProgramStringARB"), nullptr);
    return;
  }
  EXPECT_EQ(load(), generation() >= 3 ? GL_NO_ERROR : GL_INVALID_ENUM);
}

// The processor runs any bias, and a bump map may move the coordinates of any unit; the third generation's layer takes
// the bias that its filter words hold, and bumps the coordinates of any of its eight units, as the fourth's pixel
// programs do, whose levels the processor chooses.
TEST_P(Extensions, TheLimitsAreThoseOfTheRoadThatDraws) {
  GLfloat bias = 0;
  glGetFloatv(GL_MAX_TEXTURE_LOD_BIAS_EXT, &bias);
  GLint bumpUnits = 0;
  ext.glGetTexBumpParameterivZRV(GL_BUMP_NUM_TEX_UNITS_ZRV, &bumpUnits);
  const std::pair<float, int> kByGeneration[]{{1, 1}, {16, 6}, {16, 8}, {16, 8}};
  EXPECT_EQ(bias, kByGeneration[generation() - 1].first);
  EXPECT_EQ(bumpUnits, kByGeneration[generation() - 1].second);
}

INSTANTIATE_TEST_SUITE_P(Boards, Extensions, testing::ValuesIn([] {
                           std::vector<Board> boards;
                           for (const bool forceSoftware : {false, true}) {
                             for (int g = 1; g <= 4; ++g) boards.push_back({sim::Generation(g), forceSoftware});
                           }
                           return boards;
                         }()),
                         [](const auto& info) {
                           return "G" + std::to_string(static_cast<int>(info.param.generation)) +
                                  (info.param.forceSoftware ? "Software" : "");
                         });

}  // namespace
}  // namespace zrv::test
