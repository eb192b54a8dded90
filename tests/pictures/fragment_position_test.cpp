// A fragment program that colours each pixel by its fragment.position, on the boards that run ARB fragment programs
// on the card: the window x and y of the pixel centre, the depth in the depth range and 1/w of the clip position must
// come out as the software rasteriser gives them.
#include <GL/glext.h>

#include <ostream>
#include <string>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

// The extension commands of the context that draws.
const gl::DispatchTable* ext = nullptr;

void UseProgram(const std::string& body) {
  const std::string text = "!!ARBfp1.0\n" + body + "\nEND\n";
  ext->glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                          text.data());
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
}

// A quad over the viewport with identity matrices, its z running from -0.5 on the left to 0.5 on the right and its
// clip w `w` at every corner.
void DrawQuad(float w) {
  glBegin(GL_QUADS);
  glVertex4f(-w, -w, -0.5f * w, w);
  glVertex4f(w, -w, 0.5f * w, w);
  glVertex4f(w, w, 0.5f * w, w);
  glVertex4f(-w, w, -0.5f * w, w);
  glEnd();
}

struct PositionCase {
  const char* name;
  sim::Generation generation;
  const char* program;
  int viewport[4];  // x, y, width, height; a width of 0 keeps the window's.
  double depthRange[2];
  float w;
  int secondViewport[4] = {};  // Where the quad is drawn again, when its width is not 0.
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

constexpr char kScaled[] = "MUL result.color, fragment.position, {0.015625, 0.015625, 1, 0};";
constexpr char kOneOverW[] = "MUL result.color, fragment.position.wzyx, {1, 1, 0.015625, 0};";
// The fog option takes registers of its own besides the position's.
constexpr char kFogged[] = "OPTION ARB_fog_linear; MUL result.color, fragment.position, {0.015625, 0.015625, 1, 0};";

constexpr PositionCase kCases[] = {
    {"WindowXyAndDepth", sim::Generation::kG3, kScaled, {}, {0, 1}, 1},
    {"OffsetViewportAndDepthRange", sim::Generation::kG3, kScaled, {12, 8, 40, 48}, {0.2, 0.7}, 1},
    {"OneOverW", sim::Generation::kG3, kOneOverW, {}, {0, 1}, 4},
    {"ViewportMovedBetweenDraws", sim::Generation::kG3, kScaled, {0, 0, 32, 64}, {0, 1}, 1, {32, 16, 32, 48}},
    {"WithFog", sim::Generation::kG3, kFogged, {}, {0, 1}, 1},
    {"FourthGenerationWindowXyAndDepth", sim::Generation::kG4, kScaled, {}, {0, 1}, 1},
    {"FourthGenerationOffsetViewportAndDepthRange", sim::Generation::kG4, kScaled, {12, 8, 40, 48}, {0.2, 0.7}, 1},
    {"FourthGenerationOneOverW", sim::Generation::kG4, kOneOverW, {}, {0, 1}, 4},
    {"FourthGenerationViewportMovedBetweenDraws",
     sim::Generation::kG4,
     kScaled,
     {0, 0, 32, 64},
     {0, 1},
     1,
     {32, 16, 32, 48}},
    {"FourthGenerationWithFog", sim::Generation::kG4, kFogged, {}, {0, 1}, 1},
};

class FragmentPosition : public TwoRoads, public ::testing::WithParamInterface<PositionCase> {
 protected:
  FragmentPosition() : TwoRoads(WindowArea{40, 30, 64, 64}, GetParam().generation) { test::ext = &this->ext; }
};

TEST_P(FragmentPosition, IsTheWindowPositionOnBothRoads) {
  ExpectTheRoadsAgree([](int, int) {
    const PositionCase& c = GetParam();
    glClearColor(0.5f, 0.25f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (c.viewport[2] != 0) glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
    glDepthRange(c.depthRange[0], c.depthRange[1]);
    UseProgram(c.program);
    DrawQuad(c.w);
    if (c.secondViewport[2] != 0) {
      glViewport(c.secondViewport[0], c.secondViewport[1], c.secondViewport[2], c.secondViewport[3]);
      DrawQuad(c.w);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Boards, FragmentPosition, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With 31 parameters the pixel program's constants leave no room for the viewport's two registers: the processor
// draws the program, and draws it as the software road does.
class CrowdedFragmentPosition : public TwoRoads {
 protected:
  CrowdedFragmentPosition() : TwoRoads(WindowArea{40, 30, 64, 64}, sim::Generation::kG4) { test::ext = &this->ext; }
};

TEST_F(CrowdedFragmentPosition, IsDrawnByTheProcessor) {
  ExpectTheRoadsAgreeOnTheProcessor([](int, int) {
    std::string body = "TEMP t; MOV t, fragment.position;";
    for (int k = 1; k <= 30; ++k) body += " ADD t, t, {0, 0, 0, " + std::to_string(k) + "};";
    UseProgram(body + " MUL result.color, t, {0.015625, 0.015625, 1, 0};");
    DrawQuad(1);
  });
}

}  // namespace
}  // namespace zrv::test
