// Smooth points, lines and polygons of sizes and widths between one and five pixels, at whole and half window
// coordinates, blended as smoothing wants and with and without a texture, drawn on each card and by the processor.
// Each card draws them in a way of its own (on its rasteriser, through a coverage texture, or not at all):
// where its edges are the processor's the pictures agree pixel by pixel, and elsewhere cell by cell in the light and
// the place of what they show.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

enum class Smoothed { kPoints, kLines, kPolygons };
enum class Texturing { kNone, kChecker };

constexpr float kSizes[] = {1, 1.5f, 2, 3.25f, 5};
// The fractions of a pixel that the primitives' window coordinates have: each has a row of the table.
constexpr float kPlaces[] = {0, 0.5f};

constexpr int kView = 256;  // A power of two, which both roads transform to window coordinates without rounding.
constexpr int kCellWidth = 40;
constexpr int kCellHeight = 72;

void Checker() {
  std::array<uint32_t, 8 * 8> texels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) texels[y * 8 + x] = (x / 2 + y / 2) % 2 != 0 ? 0xFF5090C0u : 0xFFF0E0FFu;
  }
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
}

// A vertex at (x, y) window pixels, whose colour and texture coordinates change across the window.
void Vertex(float x, float y, float alpha = 1) {
  glColor4f(0.3f + x / 300, 0.9f - y / 200, 0.6f, alpha);
  glTexCoord2f(x / 40, y / 40);
  glVertex2f(x, y);
}

// A cell of points in rows and columns, each at the cell's fraction of a pixel.
void PointsIn(float left, float bottom, float size) {
  glPointSize(size);
  glBegin(GL_POINTS);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 4; ++column) {
      Vertex(left + 5 + 9.0f * static_cast<float>(column), bottom + 4 + 8.5f * static_cast<float>(row),
             row == 7 ? 0.5f : 1.0f);
    }
  }
  glEnd();
}

// Segments across, up, at a slope on either side of the diagonal, and a strip that turns, in a cell.
void LinesIn(float left, float bottom, float width) {
  glLineWidth(width);
  glBegin(GL_LINES);
  Vertex(left + 3, bottom + 4);
  Vertex(left + 36, bottom + 4);
  Vertex(left + 4, bottom + 10);
  Vertex(left + 4, bottom + 66);
  Vertex(left + 10, bottom + 10);
  Vertex(left + 35, bottom + 30);
  Vertex(left + 10, bottom + 36);
  Vertex(left + 24, bottom + 66, 0.5f);
  glEnd();
  glBegin(GL_LINE_STRIP);
  Vertex(left + 30, bottom + 38);
  Vertex(left + 36, bottom + 66);
  Vertex(left + 20, bottom + 56);
  glEnd();
}

// A triangle and a quad in a cell, their corners `size` pixels in from its sides.
void PolygonsIn(float left, float bottom, float size) {
  glBegin(GL_TRIANGLES);
  Vertex(left + size, bottom + size);
  Vertex(left + 38 - size, bottom + 8);
  Vertex(left + 12, bottom + 34 - size, 0.5f);
  glEnd();
  glBegin(GL_QUADS);
  Vertex(left + 4 + size, bottom + 38);
  Vertex(left + 36, bottom + 40 + size);
  Vertex(left + 34 - size, bottom + 70);
  Vertex(left + 6, bottom + 68 - size);
  glEnd();
}

constexpr GLenum kEnables[] = {GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH};

void Table(Smoothed smoothed, Texturing texturing) {
  glViewport(0, 0, kView, kView);
  SpanTheViewport(kView, kView);
  glClearColor(0.1f, 0.15f, 0.25f, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (texturing == Texturing::kChecker) Checker();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(kEnables[static_cast<int>(smoothed)]);
  for (size_t place = 0; place < std::size(kPlaces); ++place) {
    for (size_t column = 0; column < std::size(kSizes); ++column) {
      const float left = static_cast<float>(column * kCellWidth) + kPlaces[place];
      const float bottom = static_cast<float>(place * kCellHeight) + 2 + kPlaces[place];
      const float size = kSizes[column];
      if (smoothed == Smoothed::kPoints) PointsIn(left, bottom, size);
      if (smoothed == Smoothed::kLines) LinesIn(left, bottom, size);
      if (smoothed == Smoothed::kPolygons) PolygonsIn(left, bottom, size);
    }
  }
  glDisable(kEnables[static_cast<int>(smoothed)]);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

// Where each card draws each smooth primitive: on its own engine, or on the processor.
// kCardSampled: on the card, whose coverage is sampled otherwise than the processor's.
enum class Road { kCard, kCardSampled, kProcessor };

struct Case {
  sim::Generation generation;
  Smoothed smoothed;
  Texturing texturing;
};

Road RoadOf(sim::Generation generation, Smoothed smoothed) {
  // The first two generations' engines cover a smooth polygon's edge pixels on a grid of sixteen samples as the
  // processor does, but from corners not snapped to its steps and with their own rule for samples on an edge.
  // The third's and fourth's layers hand smooth polygons to the processor.
  if (smoothed == Smoothed::kPolygons) {
    return generation == sim::Generation::kG1 || generation == sim::Generation::kG2 ? Road::kCardSampled
                                                                                    : Road::kProcessor;
  }
  switch (generation) {
    // The first generation's engine smooths lines; its layer draws smooth points through a coverage texture.
    case sim::Generation::kG1: return smoothed == Smoothed::kPoints ? Road::kCardSampled : Road::kCard;
    // The second's smooths lines and draws every point as a square, so smooth points are the processor's.
    case sim::Generation::kG2: return smoothed == Smoothed::kPoints ? Road::kProcessor : Road::kCard;
    // The third's layer draws both through a coverage texture, whose ramps give the share of each pixel otherwise
    // than the processor's samples do.
    case sim::Generation::kG3: return Road::kCardSampled;
    // The fourth's point and line words are not the processor's edges.
    default: return Road::kProcessor;
  }
}

class SmoothPrimitives : public TwoRoads, public ::testing::WithParamInterface<Case> {
 protected:
  SmoothPrimitives() : TwoRoads(kPictureArea, GetParam().generation) {}
};

// What a cell of the table shows: the light that its primitives add to the background in each channel, and the
// box of the pixels that they change. Where the roads cover the edges of a primitive by different samples, these
// still agree: a primitive that is out of place, of the wrong size or colour, or missing moves them.
struct CellShows {
  std::array<double, 3> light{};
  int left = kView, right = -1, bottom = kView, top = -1;
};

CellShows ShownIn(const sim::Image& picture, size_t place, size_t column) {
  CellShows shows;
  const uint32_t background = picture.pixels[0];
  const auto channel = [](uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); };
  const int firstRow = static_cast<int>(place) * kCellHeight + 2;
  for (int y = firstRow; y < firstRow + kCellHeight; ++y) {
    for (int x = static_cast<int>(column) * kCellWidth; x < static_cast<int>(column + 1) * kCellWidth; ++x) {
      const uint32_t pixel = picture.At(x, picture.height - 1 - y);
      bool changed = false;
      for (int c = 0; c < 3; ++c) {
        const int apart = std::abs(channel(pixel, 16 - 8 * c) - channel(background, 16 - 8 * c));
        shows.light[c] += apart;
        changed |= apart > kTolerance;
      }
      if (!changed) continue;
      shows.left = std::min(shows.left, x);
      shows.right = std::max(shows.right, x);
      shows.bottom = std::min(shows.bottom, y);
      shows.top = std::max(shows.top, y);
    }
  }
  return shows;
}

// How far the light of a cell on the card may lie from the processor's, as a share of the processor's, where the two
// sample a primitive's edges differently by design: the first generation's coverage texture gives each pixel one
// filtered sample of a disc, and the processor sixteen, so a point's fringe differs by up to a third where its centre
// lies on a pixel's edge or corner.
constexpr double kLightApart = 0.35;
// The share of its light that each channel takes, as a colour, agrees more closely.
constexpr double kColourApart = 0.02;

// The cells whose light still lies further apart, and why. Each is held to its difference, so that a mended cell
// shows.
struct CellThatDiffers {
  float size;
  float place;
  const char* reason;
};
constexpr CellThatDiffers kFirstCardPointCellsThatDiffer[] = {
    {1.5f, 0, "the card's coverage forms take the size rounded to whole pixels: a point of 1.5 is drawn as one of 2"},
};
constexpr CellThatDiffers kThirdCardPointCellsThatDiffer[] = {
    {1, 0,
     "the pattern ramps a point's edge over a whole pixel, which gives a point of one pixel more light than its area, "
     "though each pixel stays within a quarter of its share"},
};

std::span<const CellThatDiffers> PointCellsThatDiffer(sim::Generation generation) {
  if (generation == sim::Generation::kG3) return kThirdCardPointCellsThatDiffer;
  return kFirstCardPointCellsThatDiffer;
}

void ExpectTheCellsAgree(const sim::Image& hardware, const sim::Image& software,
                         std::span<const CellThatDiffers> known) {
  for (size_t place = 0; place < std::size(kPlaces); ++place) {
    for (size_t column = 0; column < std::size(kSizes); ++column) {
      const CellShows card = ShownIn(hardware, place, column), processor = ShownIn(software, place, column);
      const std::string cell = "size " + std::to_string(kSizes[column]) + " at " + std::to_string(kPlaces[place]);
      const double cardLight = card.light[0] + card.light[1] + card.light[2];
      const double processorLight = processor.light[0] + processor.light[1] + processor.light[2];
      ASSERT_GT(processorLight, 0) << cell << " is empty";
      const auto listed = std::ranges::find_if(
          known, [&](const CellThatDiffers& k) { return k.size == kSizes[column] && k.place == kPlaces[place]; });
      if (listed != known.end()) {
        EXPECT_GT(std::abs(cardLight / processorLight - 1.0), kLightApart)
            << cell << " is mended: take it off the list (" << listed->reason << ")";
      } else {
        EXPECT_NEAR(cardLight / processorLight, 1.0, kLightApart) << cell;
      }
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(card.light[c] / cardLight, processor.light[c] / processorLight, kColourApart) << cell;
      }
      EXPECT_NEAR(card.left, processor.left, 1) << cell;
      EXPECT_NEAR(card.right, processor.right, 1) << cell;
      EXPECT_NEAR(card.bottom, processor.bottom, 1) << cell;
      EXPECT_NEAR(card.top, processor.top, 1) << cell;
    }
  }
}

TEST_P(SmoothPrimitives, LookTheSameOnBothRoads) {
  const auto [generation, smoothed, texturing] = GetParam();
  const Program program = [smoothed, texturing](int, int) { Table(smoothed, texturing); };
  const Road road = RoadOf(generation, smoothed);
  if (road == Road::kProcessor) return ExpectTheRoadsAgreeOnTheProcessor(program);
  if (road == Road::kCard) return ExpectTheRoadsAgreeAndDecodeOnce(program);
  const sim::Image software = Picture(false, program);
  const sim::Image hardware = Picture(true, program);
  EXPECT_GT(programDraws_, 0u) << "the card drew none of the program's draws";
  ExpectTheCellsAgree(
      hardware, software,
      smoothed == Smoothed::kPoints ? PointCellsThatDiffer(generation) : std::span<const CellThatDiffers>());
}

std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
  constexpr const char* kSmoothed[] = {"Points", "Lines", "Polygons"};
  constexpr const char* kTexturing[] = {"", "Textured"};
  return GenerationName(info.param.generation) + kSmoothed[static_cast<int>(info.param.smoothed)] +
         kTexturing[static_cast<int>(info.param.texturing)];
}

INSTANTIATE_TEST_SUITE_P(
    OnEachCard, SmoothPrimitives, ::testing::ValuesIn([] {
      std::vector<Case> all;
      for (const sim::Generation generation : kDrawingGenerations) {
        for (const Smoothed smoothed : {Smoothed::kPoints, Smoothed::kLines, Smoothed::kPolygons}) {
          for (const Texturing texturing : {Texturing::kNone, Texturing::kChecker})
            all.push_back({generation, smoothed, texturing});
        }
      }
      return all;
    }()),
    NameOf);

}  // namespace
}  // namespace zrv::test
