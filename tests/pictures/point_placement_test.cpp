// Where the card puts a point of each size from 1 to 8 in quarter steps, at whole, half and quarter window
// coordinates, against the processor. A square point covers whole pixels: the point size rounded to the nearest, or
// the whole part of a size that attenuation or a sprite gives.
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

// kFaded is attenuated too, under a fade threshold amid the sizes, blended by its alpha; kBounded is attenuated
// between a least and a greatest size that lie between whole pixels; kPatternedSprite is a sprite of four texels,
// which shows where its coordinates run.
enum class PointKind { kSquare, kSprite, kSmooth, kAttenuated, kFaded, kBounded, kPatternedSprite };

// Which road draws the program's points on the hardware picture.
enum class Road { kCard, kProcessor };

struct Placement {
  sim::Generation generation;
  PointKind kind;
  Road road;
  int samples = 0;  // that the window keeps of each pixel, where it keeps several
};

// Sizes 1 to 8 in quarter steps, ten to a band of the table.
constexpr int kSizes = 29;
constexpr int kSizesABand = 10;
float SizeAt(int index) { return 1.0f + 0.25f * static_cast<float>(index); }

// The fractions of a pixel that the points' window coordinates have, one row of a band each.
constexpr float kFractions[] = {0.0f, 0.5f, 0.25f, 0.75f};

constexpr WindowArea kTableArea = {40, 24, 320, 424};

PFNGLPOINTPARAMETERFVARBPROC PointParameterv() {
  return reinterpret_cast<PFNGLPOINTPARAMETERFVARBPROC>(wglGetProcAddress("glPointParameterfvARB"));
}

// A table of flat points, each size in its own colour on black. Window coordinates equal object coordinates, through
// a view of a power of two that both roads transform without rounding, so that a point at a whole or half coordinate
// lies exactly on the edge between pixels.
void PointTable(PointKind kind) {
  constexpr int kView = 512;
  glViewport(0, 0, kView, kView);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kView, 0, kView, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (kind == PointKind::kSprite || kind == PointKind::kPatternedSprite) {
    // A sprite whose texture is white leaves each fragment its colour, so that only where it lands shows.
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const uint32_t quarters[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 kind == PointKind::kSprite ? white : quarters);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_POINT_SPRITE_ARB);
    glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
  }
  if (kind == PointKind::kSmooth || kind == PointKind::kFaded) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  if (kind == PointKind::kSmooth) glEnable(GL_POINT_SMOOTH);
  const bool attenuated = kind == PointKind::kAttenuated || kind == PointKind::kFaded || kind == PointKind::kBounded;
  if (attenuated) {
    // A constant factor of a quarter doubles every size, wherever the point lies.
    const GLfloat attenuation[] = {0.25f, 0, 0};
    ASSERT_NE(PointParameterv(), nullptr);
    PointParameterv()(GL_DISTANCE_ATTENUATION_EXT, attenuation);
  }
  if (kind == PointKind::kFaded) {
    // Only a window that keeps several samples of a pixel fades a point below the threshold, and draws it there.
    const GLfloat threshold = 4.5f;
    PointParameterv()(GL_POINT_FADE_THRESHOLD_SIZE_EXT, &threshold);
  }
  if (kind == PointKind::kBounded) {
    const GLfloat least = 2.6f, greatest = 6.4f;
    PointParameterv()(GL_POINT_SIZE_MAX_EXT, &greatest);
    PointParameterv()(GL_POINT_SIZE_MIN_EXT, &least);
  }
  for (int index = 0; index < kSizes; ++index) {
    const float size = SizeAt(index);
    glPointSize(attenuated ? size / 2 : size);
    glBegin(GL_POINTS);
    const int band = index / kSizesABand;
    for (int row = 0; row < 4; ++row) {
      const float fraction = kFractions[row];
      glColor3f(0.1f + 0.03f * static_cast<float>(index), 0.25f * static_cast<float>(row + 1), 1.0f);
      // Two points a cell, one at the fraction in both axes, one at it across and whole upwards.
      const float x = static_cast<float>(12 + 30 * (index % kSizesABand)) + fraction;
      const float y = static_cast<float>(14 + 34 * (4 * band + row));
      glVertex2f(x, y + fraction);
      glVertex2f(x + 12, y + 12);
    }
    glEnd();
  }
}

class PointPlacement : public TwoRoads, public ::testing::WithParamInterface<Placement> {
 protected:
  PointPlacement() : TwoRoads(kTableArea, GetParam().generation) {}
  // A window that keeps samples of each pixel takes a format that only a context can find.
  void SetUp() override { samples = GetParam().samples; }
};

// Every pixel agrees: a point that lands a pixel off, or grows or shrinks by a row, shows however small it is.
TEST_P(PointPlacement, PointsOfEachSizeLandWhereTheProcessorPutsThem) {
  const auto [generation, kind, road, sampled] = GetParam();
  const Program program = [kind](int, int) { PointTable(kind); };
  const sim::Image software = Picture(false, program);
  const sim::Image hardware = Picture(true, program);
  if (road == Road::kCard) {
    EXPECT_GT(programDraws_, 0u) << "the card drew none of the points";
  } else {
    EXPECT_EQ(programDraws_, 0u) << "the card drew points that the processor should";
  }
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
  EXPECT_GT(lit, 8u * kSizes * 4) << "the points are missing";
}

std::string PlacementName(const ::testing::TestParamInfo<Placement>& info) {
  constexpr const char* kKinds[] = {
      "Squares",         "Sprites", "Discs", "AttenuatedSquares", "SquaresBelowTheFade", "SquaresWithinBounds",
      "PatternedSprites"};
  const std::string sampled = info.param.samples ? "In" + std::to_string(info.param.samples) + "Samples" : "";
  return GenerationName(info.param.generation) + kKinds[static_cast<int>(info.param.kind)] + sampled;
}

using enum PointKind;
using enum Road;
using sim::Generation;

constexpr Placement kPlacements[] = {
    // The first generation draws its squares, sprites and attenuated points itself. It samples its discs on a coarser
    // grid than the processor, so their edges differ in shade wherever they land; they are compared by share with the
    // other smooth points.
    {Generation::kG1, kSquare, kCard},
    {Generation::kG1, kSprite, kCard},
    {Generation::kG1, kPatternedSprite, kCard},
    {Generation::kG1, kAttenuated, kCard},
    {Generation::kG1, kFaded, kCard},
    {Generation::kG1, kBounded, kCard},
    // The second generation's rasteriser makes every point a square of the one size it is given.
    {Generation::kG2, kSquare, kCard},
    {Generation::kG2, kSprite, kProcessor},
    {Generation::kG2, kPatternedSprite, kProcessor},
    {Generation::kG2, kSmooth, kProcessor},
    {Generation::kG2, kAttenuated, kProcessor},
    {Generation::kG2, kFaded, kProcessor},
    {Generation::kG2, kBounded, kProcessor},
    // The third generation's engine sizes attenuated points by its program; its sprites are the processor's, whose
    // coordinates it gives at each pixel's centre. Its discs come of a pattern whose ramps give the edges' shares in
    // a way of their own: they are compared by share with the other smooth points.
    {Generation::kG3, kSquare, kCard},
    {Generation::kG3, kSprite, kProcessor},
    {Generation::kG3, kPatternedSprite, kProcessor},
    {Generation::kG3, kAttenuated, kCard},
    {Generation::kG3, kFaded, kCard},
    {Generation::kG3, kBounded, kCard},
    // Only the third generation offers windows that keep several samples of each pixel.
    {Generation::kG3, kSquare, kCard, 4},
    {Generation::kG3, kAttenuated, kCard, 4},
    {Generation::kG3, kFaded, kProcessor, 4},
    // The fourth generation's point word holds one size.
    {Generation::kG4, kSquare, kCard},
    {Generation::kG4, kSprite, kProcessor},
    {Generation::kG4, kPatternedSprite, kProcessor},
    {Generation::kG4, kSmooth, kProcessor},
    {Generation::kG4, kAttenuated, kProcessor},
    {Generation::kG4, kFaded, kProcessor},
    {Generation::kG4, kBounded, kProcessor},
};

INSTANTIATE_TEST_SUITE_P(OnEachCard, PointPlacement, ::testing::ValuesIn(kPlacements), PlacementName);

}  // namespace
}  // namespace zrv::test
