// The third generation's rasteriser has no smooth points or lines and no stipples of its own: its layer draws them
// through a pattern texture on a spare unit, whose coordinates the rasteriser makes across each primitive. Each
// feature is drawn in a grid of cells by the card and by the software rasteriser, alone and beside textures on
// other units.
#include <GL/glext.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr int kCells = 3;  // Along each side.
constexpr WindowArea kGridArea = {40, 30, 150, 150};

void Cell(int i, int size) {
  const int side = size / kCells;
  glViewport(i % kCells * side, i / kCells * side, side, side);
  SpanTheViewport(1, 1);
}

// The textures that the other units hold while the feature is drawn.
enum class Texturing { kNone, kUnits0And1 };

// The extension commands, as the current context answers them.
const gl::DispatchTable* extensions = nullptr;

GLuint Checker(int seed) {
  std::array<uint32_t, 8 * 8> texels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool dark = (x / 2 + y / 2 + seed) % 2 != 0;
      texels[y * 8 + x] = dark ? 0xFF604020u + 0x101010u * static_cast<uint32_t>(seed) : 0xFFE0F0FFu;
    }
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  return name;
}

void Texture(Texturing texturing) {
  const int units = texturing == Texturing::kNone ? 0 : 2;
  for (int unit = 0; unit < units; ++unit) {
    extensions->glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    Checker(unit);
  }
  extensions->glActiveTextureARB(GL_TEXTURE0_ARB);
}

// A vertex whose coordinates on units 0 and 1 run across the cell.
void Vertex(float x, float y) {
  extensions->glMultiTexCoord2fARB(GL_TEXTURE0_ARB, x * 2, y * 2);
  extensions->glMultiTexCoord2fARB(GL_TEXTURE1_ARB, y * 3, x);
  glVertex2f(x, y);
}

void Clear() {
  glClearColor(0.15f, 0.2f, 0.3f, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

void Blend() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void SmoothPoints(int size, Texturing texturing) {
  Clear();
  Texture(texturing);
  Blend();
  glEnable(GL_POINT_SMOOTH);
  constexpr float kSizes[] = {1, 2.5f, 4, 6, 9, 13};
  for (int i = 0; i < 6; ++i) {
    Cell(i, size);
    glHint(GL_POINT_SMOOTH_HINT, i % 2 ? GL_NICEST : GL_DONT_CARE);
    glPointSize(kSizes[i]);
    glBegin(GL_POINTS);
    for (int k = 0; k < 5; ++k) {
      glColor4f(1 - k * 0.2f, 0.3f + k * 0.1f, 0.8f, 1);
      Vertex(0.17f + 0.16f * k, 0.2f + 0.13f * k + 0.05f * (k % 2));
    }
    glEnd();
  }
  // Points that make up the corners of unfilled polygons are smoothed too.
  Cell(6, size);
  glPointSize(5);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  glBegin(GL_TRIANGLES);
  glColor3f(0.9f, 0.9f, 0.2f);
  Vertex(0.2f, 0.2f);
  Vertex(0.8f, 0.3f);
  Vertex(0.4f, 0.8f);
  glEnd();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_POINT_SMOOTH);
}

// A fan of segments in every direction, by each line mode; `turn` sets it at another angle.
void Fan(GLenum mode, float turn = 0) {
  glBegin(mode);
  for (int i = 0; i < 9; ++i) {
    const float angle = 0.7f * i + 0.2f + turn;
    glColor4f(1 - i / 9.0f, i / 9.0f, 0.7f, 1);
    Vertex(0.5f + 0.42f * std::cos(angle), 0.5f + 0.42f * std::sin(angle * 1.7f));
  }
  glEnd();
}

constexpr GLenum kLineModes[] = {GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP};

void SmoothLines(int size, Texturing texturing) {
  Clear();
  Texture(texturing);
  Blend();
  glEnable(GL_LINE_SMOOTH);
  for (int i = 0; i < 6; ++i) {
    Cell(i, size);
    glHint(GL_LINE_SMOOTH_HINT, i / 3 ? GL_NICEST : GL_DONT_CARE);
    glLineWidth(1.0f + i * 0.75f);
    Fan(kLineModes[i % 3]);
  }
  glLineWidth(1);
  // Stippled and smooth at once.
  Cell(6, size);
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(2, 0x0F0F);
  Fan(GL_LINE_STRIP);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_LINE_SMOOTH);
}

void LineStipples(int size, Texturing texturing) {
  Clear();
  Texture(texturing);
  glEnable(GL_LINE_STIPPLE);
  constexpr GLushort kPatterns[] = {0xF0F3, 0x00FF, 0xAAAA, 0x1C47, 0x8001, 0x3F3F};
  for (int i = 0; i < 6; ++i) {
    Cell(i, size);
    glLineStipple(1 + i % 3, kPatterns[i]);
    glLineWidth(i < 3 ? 1.0f : 2.0f);
    for (float turn : {0.0f, 1.1f, 2.3f}) Fan(kLineModes[i % 3], turn);
  }
  glLineWidth(1);
  glDisable(GL_LINE_STIPPLE);
}

void PolygonStipples(int size, Texturing texturing) {
  Clear();
  Texture(texturing);
  std::array<GLubyte, 128> pattern;
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<GLubyte>(i * 37 ^ (i >> 2) * 11);
  glPolygonStipple(pattern.data());
  glEnable(GL_POLYGON_STIPPLE);
  constexpr GLenum kModes[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS, GL_QUAD_STRIP, GL_POLYGON};
  for (int i = 0; i < 6; ++i) {
    Cell(i, size);
    glBegin(kModes[i]);
    for (int k = 0; k < 8; ++k) {
      const float angle = 0.785f * static_cast<float>(k);
      const bool strip = kModes[i] == GL_TRIANGLE_STRIP || kModes[i] == GL_QUAD_STRIP;
      const float x = strip ? 0.1f + 0.8f * static_cast<float>(k / 2) / 3 : 0.5f + 0.45f * std::cos(angle);
      const float y = strip ? 0.15f + 0.7f * static_cast<float>(k % 2) : 0.5f + 0.45f * std::sin(angle);
      // Colours that change linearly across the cell, so that how a quad is split into triangles does not show.
      glColor3f(x, y, 1 - x);
      Vertex(x, y);
    }
    glEnd();
  }
  // Stippled beside smooth points: the pattern then has a layer for each.
  Cell(6, size);
  glEnable(GL_POINT_SMOOTH);
  Blend();
  glPointSize(6);
  glBegin(GL_QUADS);
  glColor3f(0.9f, 0.5f, 0.1f);
  Vertex(0.1f, 0.1f);
  Vertex(0.9f, 0.1f);
  Vertex(0.9f, 0.6f);
  Vertex(0.1f, 0.6f);
  glEnd();
  glBegin(GL_POINTS);
  glColor3f(0.2f, 0.9f, 0.9f);
  Vertex(0.3f, 0.8f);
  Vertex(0.7f, 0.8f);
  glEnd();
  glDisable(GL_BLEND);
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_POLYGON_STIPPLE);
}

// How the card's picture of a feature is held to the processor's: pixel by pixel where the pattern draws as the
// processor does (the stipples), and cell by cell by the light that the primitives add where its ramps give the share
// of each pixel that a smooth primitive covers in a way of their own (which GL leaves open; the shares themselves are
// held to GL's rule by the card's smoothing test).
enum class Judged { kPixels, kCells };

struct Feature {
  const char* name;
  void (*program)(int, Texturing);
  Judged judged;
};

// The light that a cell's primitives add to the background, in all three channels.
double LightIn(const sim::Image& picture, int cell) {
  const int side = picture.width / kCells;
  const uint32_t background = picture.pixels[0];
  double light = 0;
  for (int y = cell / kCells * side; y < (cell / kCells + 1) * side; ++y) {
    for (int x = cell % kCells * side; x < (cell % kCells + 1) * side; ++x) {
      const uint32_t pixel = picture.At(x, picture.height - 1 - y);
      for (int shift : {0, 8, 16}) light += std::abs(int(pixel >> shift & 0xFF) - int(background >> shift & 0xFF));
    }
  }
  return light;
}

// The share by which a cell's light on the card may lie from the processor's: the ramps give a point of one pixel
// more light than the processor's samples, and a line whose width has a fraction less.
constexpr double kCellLightApart = 0.3;

class EmulatedPrimitives : public TwoRoads, public ::testing::WithParamInterface<std::tuple<Feature, Texturing>> {
 protected:
  EmulatedPrimitives() : TwoRoads(kGridArea, sim::Generation::kG3) {}

  Program Drawn() const {
    const auto [feature, texturing] = GetParam();
    return [this, feature, texturing](int, int height) {
      extensions = &ext;
      feature.program(height, texturing);
    };
  }
};

TEST_P(EmulatedPrimitives, LookTheSameOnBothRoads) {
  if (std::get<0>(GetParam()).judged == Judged::kPixels) return ExpectTheRoadsAgree(Drawn());
  const sim::Image software = Picture(false, Drawn());
  const sim::Image hardware = Picture(true, Drawn());
  EXPECT_GT(programDraws_, 0u) << "the card drew none of the program's draws";
  for (int cell = 0; cell < kCells * kCells; ++cell) {
    const double processor = LightIn(software, cell);
    if (processor == 0) continue;
    EXPECT_NEAR(LightIn(hardware, cell) / processor, 1.0, kCellLightApart) << "cell " << cell;
  }
}

std::string NameOf(const ::testing::TestParamInfo<std::tuple<Feature, Texturing>>& info) {
  constexpr const char* kTexturing[] = {"Alone", "BesideUnits0And1"};
  return std::string(std::get<0>(info.param).name) + kTexturing[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Grid, EmulatedPrimitives,
                         ::testing::Combine(::testing::Values(Feature{"SmoothPoints", SmoothPoints, Judged::kCells},
                                                              Feature{"SmoothLines", SmoothLines, Judged::kCells},
                                                              Feature{"LineStipples", LineStipples, Judged::kPixels},
                                                              Feature{"PolygonStipples", PolygonStipples,
                                                                      Judged::kPixels}),
                                            ::testing::Values(Texturing::kNone, Texturing::kUnits0And1)),
                         NameOf);

}  // namespace
}  // namespace zrv::test
