// Where the card puts a point of each size, at whole, half and quarter window coordinates, against the processor. A
// square point covers whole pixels: the point size rounded to the nearest, or the whole part of a size that
// attenuation or a sprite gives.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

enum class PointKind { kSquare, kSprite, kSmooth, kAttenuated };

struct Placement {
  sim::Generation generation;
  PointKind kind;
  bool fractional = false;  // Sizes between whole pixels, and halves.
};

constexpr float kWholeSizes[] = {1, 2, 3, 4, 5, 6};
constexpr float kFractionalSizes[] = {1.6f, 2.5f, 2.7f, 3.4f, 4.5f, 5.8f};

// The fractions of a pixel that the points' window coordinates have, one row of the table each.
constexpr float kFractions[] = {0.0f, 0.5f, 0.25f, 0.75f};

// A table of flat points, sizes 1 to 6 across and the fractions up, each in its own colour on black. Window
// coordinates equal object coordinates, through a view of a power of two that both roads transform without rounding,
// so that a point at a whole or half coordinate lies exactly on the edge between pixels.
void PointTable(int, int, PointKind kind, bool fractional) {
  constexpr int kView = 256;
  glViewport(0, 0, kView, kView);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kView, 0, kView, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (kind == PointKind::kSprite) {
    // A sprite whose texture is white leaves each fragment its colour, so that only where it lands shows.
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_POINT_SPRITE_ARB);
    glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
  }
  if (kind == PointKind::kSmooth) {
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  if (kind == PointKind::kAttenuated) {
    // A constant factor of a quarter doubles every size, wherever the point lies.
    const GLfloat attenuation[] = {0.25f, 0, 0};
    const auto pointParameterv =
        reinterpret_cast<PFNGLPOINTPARAMETERFVARBPROC>(wglGetProcAddress("glPointParameterfvARB"));
    ASSERT_NE(pointParameterv, nullptr);
    pointParameterv(GL_DISTANCE_ATTENUATION_EXT, attenuation);
  }
  for (int size = 1; size <= 6; ++size) {
    const float given = (fractional ? kFractionalSizes : kWholeSizes)[size - 1];
    glPointSize(kind == PointKind::kAttenuated ? given / 2 : given);
    glBegin(GL_POINTS);
    for (int row = 0; row < 4; ++row) {
      const float fraction = kFractions[row];
      glColor3f(0.15f * static_cast<float>(size), 0.25f * static_cast<float>(row + 1), 1.0f);
      // Two points a cell, one at the fraction in both axes, one at it across and whole upwards.
      const float x = static_cast<float>(12 + 30 * (size - 1)) + fraction;
      const float y = static_cast<float>(14 + 34 * row);
      glVertex2f(x, y + fraction);
      glVertex2f(x + 12, y + 12);
    }
    glEnd();
  }
}

class PointPlacement : public TwoRoads, public ::testing::WithParamInterface<Placement> {
 protected:
  PointPlacement() : TwoRoads(kPictureArea, GetParam().generation) {}
};

// Every pixel agrees: a point that lands a pixel off, or grows or shrinks by a row, shows however small it is.
TEST_P(PointPlacement, PointsOfEachSizeLandWhereTheProcessorPutsThem) {
  const auto [generation, kind, fractional] = GetParam();
  const Program program = [kind, fractional](int width, int height) { PointTable(width, height, kind, fractional); };
  const sim::Image software = Picture(false, program);
  const sim::Image hardware = Picture(true, program);
  ASSERT_EQ(hardware.pixels.size(), software.pixels.size());
  size_t lit = 0;
  std::vector<std::string> apart;
  for (size_t i = 0; i < software.pixels.size(); ++i) {
    lit += (software.pixels[i] & 0xFFFFFF) != 0;
    const auto channel = [&](uint32_t pixel, int shift) { return int(pixel >> shift & 0xFF); };
    const bool differs = std::ranges::any_of(std::array{0, 8, 16}, [&](int shift) {
      return std::abs(channel(hardware.pixels[i], shift) - channel(software.pixels[i], shift)) > kTolerance;
    });
    if (!differs) continue;
    std::ostringstream at;
    at << "(" << i % hardware.width << ", " << i / hardware.width << ") card " << std::hex << hardware.pixels[i]
       << " processor " << software.pixels[i];
    apart.push_back(at.str());
  }
  EXPECT_THAT(apart, ::testing::IsEmpty());
  EXPECT_GT(lit, 48u * 9) << "the points are missing";
}

std::string PlacementName(const ::testing::TestParamInfo<Placement>& info) {
  constexpr const char* kKinds[] = {"Squares", "Sprites", "Discs", "AttenuatedSquares"};
  return GenerationName(info.param.generation) + kKinds[static_cast<int>(info.param.kind)] +
         (info.param.fractional ? "BetweenWholeSizes" : "");
}

INSTANTIATE_TEST_SUITE_P(
    OnEachCard, PointPlacement, ::testing::ValuesIn([] {
      std::vector<Placement> all;
      for (const sim::Generation generation : kDrawingGenerations) {
        for (const PointKind kind : {PointKind::kSquare, PointKind::kSprite, PointKind::kSmooth}) {
          // The first generation samples its discs on a coarser grid than the processor, so their
          // edges differ in shade wherever they land; they are compared by share with the other
          // smooth points.
          if (generation == sim::Generation::kG1 && kind == PointKind::kSmooth) continue;
          all.push_back({generation, kind});
        }
        // Sizes between whole pixels on the first generation, whose layer draws the squares
        // of such points itself.
        if (generation != sim::Generation::kG1) continue;
        for (const PointKind kind : {PointKind::kSquare, PointKind::kSprite, PointKind::kAttenuated})
          all.push_back({generation, kind, true});
      }
      return all;
    }()),
    PlacementName);

}  // namespace
}  // namespace zrv::test
