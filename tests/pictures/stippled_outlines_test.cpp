// Unfilled polygons under a line stipple: GL stipples their edges as lines, restarting the pattern at each triangle of
// a list, strip or fan, at each quad and once for each polygon. Each cell is drawn by the card and by the software
// rasteriser on every generation, smooth and flat, in each polygon mode and over the same polygons filled, from
// glBegin, from arrays and from a display list, and with faces of two modes.
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/pictures/two_roads.h"

namespace zrv::test {
namespace {

constexpr WindowArea kArea = {40, 30, 120, 120};

// While set, every corner is given this one colour.
bool inked = false;

// While set, the primitives go by glDrawArrays, from arrays of these corners, rather than by glBegin and glEnd.
bool fromArrays = false;
GLenum arraysMode = GL_POINTS;
std::vector<std::array<float, 5>> arrayCorners;  // x, y, red, green, blue

// While set, only the primitives that the third generation's card is given are drawn, and each of them filled: the
// card's draw of a polygon counts as its triangles in any mode, as feedback counts a filled one.
bool cardsShare = false;
bool skipping = false;
std::array<GLint, 2> heldModes{};

bool OutlinedUnderStipple() {
  std::array<GLint, 2> modes{};
  glGetIntegerv(GL_POLYGON_MODE, modes.data());
  return glIsEnabled(GL_LINE_STIPPLE) && (modes[0] == GL_LINE || modes[1] == GL_LINE);
}

void Begin(GLenum mode) {
  if (cardsShare) {
    skipping = mode != GL_POLYGON && OutlinedUnderStipple();
    if (skipping) return;
    glGetIntegerv(GL_POLYGON_MODE, heldModes.data());
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  if (!fromArrays) return glBegin(mode);
  arraysMode = mode;
  arrayCorners.clear();
}

void DrawArrays() {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof arrayCorners[0], &arrayCorners[0][0]);
  glColorPointer(3, GL_FLOAT, sizeof arrayCorners[0], &arrayCorners[0][2]);
  glDrawArrays(arraysMode, 0, static_cast<GLsizei>(arrayCorners.size()));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void End() {
  if (std::exchange(skipping, false)) return;
  fromArrays ? DrawArrays() : glEnd();
  if (cardsShare) {
    glPolygonMode(GL_FRONT, static_cast<GLenum>(heldModes[0]));
    glPolygonMode(GL_BACK, static_cast<GLenum>(heldModes[1]));
  }
}

// Colours that change linearly across the window, so that how a quad is cut into triangles does not show; a flat
// polygon still takes its own corner's.
void Vertex(float x, float y) {
  if (skipping) return;
  const std::array<float, 3> colour =
      inked ? std::array{0.1f, 0.05f, 0.1f} : std::array{0.55f + 0.4f * x, 0.5f + 0.45f * y, 0.6f - 0.3f * x};
  if (fromArrays) {
    arrayCorners.push_back({x, y, colour[0], colour[1], colour[2]});
    return;
  }
  glColor3fv(colour.data());
  glVertex2f(x, y);
}

// The corners of a ring, counter-clockwise, as a fan or a polygon gives them.
void Ring(GLenum mode, int corners, float radius = 0.85f) {
  Begin(mode);
  for (int i = 0; i < corners; ++i) {
    const float angle = 6.2831853f * (static_cast<float>(i) + 0.3f) / static_cast<float>(corners);
    Vertex(radius * std::cos(angle), radius * std::sin(angle));
  }
  End();
}

// Two rows of corners, as a strip takes them.
void Ladder(GLenum mode) {
  Begin(mode);
  for (int i = 0; i < 8; ++i) {
    Vertex(-0.85f + 0.55f * static_cast<float>(i / 2), i % 2 ? 0.8f : -0.75f);
  }
  End();
}

void Triangles() {
  Begin(GL_TRIANGLES);
  for (int t = 0; t < 4; ++t) {
    const float x = t % 2 ? 0.05f : -0.9f, y = t / 2 ? 0.05f : -0.9f;
    Vertex(x, y);
    Vertex(x + 0.85f, y + 0.1f);
    Vertex(x + 0.2f, y + 0.8f);
  }
  End();
}

void Quads() {
  Begin(GL_QUADS);
  for (int q = 0; q < 4; ++q) {
    const float x = q % 2 ? 0.05f : -0.9f, y = q / 2 ? 0.05f : -0.9f;
    Vertex(x, y);
    Vertex(x + 0.8f, y + 0.1f);
    Vertex(x + 0.75f, y + 0.8f);
    Vertex(x + 0.05f, y + 0.7f);
  }
  End();
}

void Stippled() {
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(2, 0x1F3F);
}

void Outlined(GLenum shadeModel) {
  glShadeModel(shadeModel);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  Stippled();
}

// Every primitive that takes a polygon mode, each in its own part of the window.
void EachPrimitive(int width, int height) {
  const int w = width / 3, h = height / 2;
  const auto part = [&](int i) { glViewport(i % 3 * w, i / 3 * h, w, h); };
  part(0);
  Triangles();
  part(1);
  Ladder(GL_TRIANGLE_STRIP);
  part(2);
  Ring(GL_TRIANGLE_FAN, 8);
  part(3);
  Quads();
  part(4);
  Ladder(GL_QUAD_STRIP);
  part(5);
  Ring(GL_POLYGON, 9);
}

void SmoothOutlines(int width, int height) {
  Outlined(GL_SMOOTH);
  EachPrimitive(width, height);
}

void FlatOutlines(int width, int height) {
  Outlined(GL_FLAT);
  EachPrimitive(width, height);
}

// A polygon of more corners than one batch holds keeps its pattern going around its whole outline. Its edges run
// along the rows and columns, off the pixels' edges, where the two rasterisers give each the same length: along
// others they may differ by a pixel at an end, and over many edges the patterns would drift apart.
void LongPolygon(int width, int height) {
  Outlined(GL_SMOOTH);
  constexpr int kStep = 5;
  for (const int side : {110, 100, 80, 60, 40}) {
    const float left = static_cast<float>((width - side) / 2) + 0.3f;
    const float bottom = static_cast<float>((height - side) / 2) + 0.3f;
    const auto corner = [&](int along) {
      const int edge = along / side, past = along % side;
      const int x = edge == 0 ? past : edge == 1 ? side : edge == 2 ? side - past : 0;
      const int y = edge == 0 ? 0 : edge == 1 ? past : edge == 2 ? side : side - past;
      Vertex(2 * (left + static_cast<float>(x)) / static_cast<float>(width) - 1,
             2 * (bottom + static_cast<float>(y)) / static_cast<float>(height) - 1);
    };
    Begin(GL_POLYGON);
    for (int along = 0; along < 4 * side; along += kStep) corner(along);
    End();
  }
}

// The polygons filled, and then their stippled outlines over them.
void FilledThenOutlined(int width, int height) {
  glShadeModel(GL_SMOOTH);
  EachPrimitive(width, height);
  Outlined(GL_SMOOTH);
  inked = true;
  const int w = width / 3, h = height / 2;
  glViewport(0, 0, w, h);
  Triangles();
  glViewport(2 * w, 0, w, h);
  Ring(GL_TRIANGLE_FAN, 8);
  glViewport(w, h, w, h);
  Ladder(GL_QUAD_STRIP);
  glViewport(2 * w, h, w, h);
  Ring(GL_POLYGON, 9);
  inked = false;
}

// The stipple leaves filled polygons and corners alone, and a face of each mode stipples only its edges.
void EachPolygonMode(int width, int height) {
  Stippled();
  glPointSize(1);
  const int w = width / 2, h = height / 2;
  glViewport(0, 0, w, h);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  Ring(GL_TRIANGLE_FAN, 7);
  glViewport(w, 0, w, h);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  Ring(GL_POLYGON, 40);
  glViewport(0, h, w, h);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  Ring(GL_POLYGON, 7);
  // The strip's faces alternate, so its triangles show both modes.
  glViewport(w, h, w, h);
  glPolygonMode(GL_FRONT, GL_LINE);
  glPolygonMode(GL_BACK, GL_POINT);
  Begin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 8; ++i) {
    Vertex(-0.85f + 0.55f * static_cast<float>(i / 2) + (i % 4 == 1 ? 0.4f : 0.0f), i % 2 ? 0.8f : -0.75f);
  }
  End();
}

// The polygon stipple is for filled polygons only, and leaves the line stipple to the edges.
void UnderBothStipples(int width, int height) {
  std::array<GLubyte, 128> pattern;
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<GLubyte>(i * 37 ^ (i >> 2) * 11);
  glPolygonStipple(pattern.data());
  glEnable(GL_POLYGON_STIPPLE);
  Outlined(GL_SMOOTH);
  EachPrimitive(width, height);
}

// The same primitives from arrays, and from a display list. The processor keeps the array draws that follow one
// that it took over until a glBegin offers them to the card again, so the polygon comes first.
void OutlinesFromArrays(int width, int height) {
  Outlined(GL_SMOOTH);
  fromArrays = true;
  const int w = width / 2, h = height / 2;
  glViewport(0, 0, w, h);
  Ring(GL_POLYGON, 9);
  glViewport(w, 0, w, h);
  Triangles();
  glViewport(0, h, w, h);
  Ladder(GL_QUAD_STRIP);
  glViewport(w, h, w, h);
  Ring(GL_TRIANGLE_FAN, 8);
  fromArrays = false;
}

void ListedOutlines(int width, int height) {
  Outlined(GL_SMOOTH);
  glNewList(1, GL_COMPILE);
  EachPrimitive(width, height);
  glEndList();
  glCallList(1);
  glDeleteLists(1, 1);
}

// Polygons that face either way, filled in front and outlined behind: the outlines are stippled and the filled faces
// whole, with the polygon stipple and without.
void FilledFrontOutlinedBack(int width, int height) {
  Stippled();
  glPolygonMode(GL_FRONT, GL_FILL);
  glPolygonMode(GL_BACK, GL_LINE);
  std::array<GLubyte, 128> pattern;
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<GLubyte>(i % 8 < 4 ? 0xCC : 0x33);
  glPolygonStipple(pattern.data());
  const int w = width / 2, h = height / 2;
  for (int i = 0; i < 4; ++i) {
    glViewport(i % 2 * w, i / 2 * h, w, h);
    glShadeModel(i % 2 ? GL_FLAT : GL_SMOOTH);
    if (i >= 2) glEnable(GL_POLYGON_STIPPLE);
    Ring(GL_POLYGON, 7);
    // Rings mirrored, which show their backs, in a colour that stands out on the first. Their edges run across the
    // pixels, where the two rasterisers may part by a pixel at an end: more of them would drift apart.
    inked = true;
    for (const float scale : {0.9f, 0.5f}) {
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glScalef(-scale, scale, 1);
      Ring(GL_POLYGON, 9);
    }
    inked = false;
    glLoadIdentity();
  }
  glDisable(GL_POLYGON_STIPPLE);
}

struct Case {
  const char* name;
  void (*program)(int, int);
  // Nothing but stippled outlines and faces of two modes, which the second generation leaves to the processor, and
  // the fourth too where they are given between glBegin and glEnd. The third's card draws a polygon's outline and
  // leaves the other primitives' to the processor.
  bool onlyOutlines;
  bool fromArrays = false;
};

constexpr Case kCases[] = {
    {"SmoothOutlines", SmoothOutlines, true},
    {"FlatOutlines", FlatOutlines, true},
    {"LongPolygon", LongPolygon, true},
    {"FilledThenOutlined", FilledThenOutlined, false},
    {"EachPolygonMode", EachPolygonMode, false},
    {"UnderBothStipples", UnderBothStipples, true},
    {"OutlinesFromArrays", OutlinesFromArrays, true, true},
    {"ListedOutlines", ListedOutlines, true},
    {"FilledFrontOutlinedBack", FilledFrontOutlinedBack, true},
};

class StippledOutlines : public TwoRoads, public ::testing::WithParamInterface<std::tuple<Case, sim::Generation>> {
 protected:
  StippledOutlines() : TwoRoads(kArea, std::get<1>(GetParam())) {}
};

TEST_P(StippledOutlines, LookAsGlStipplesThem) {
  const auto& [cell, generation] = GetParam();
  const auto program = [&](int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.2f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    cell.program(width, height);
  };
  // The third generation's card decodes each primitive that it is given once, and none that it hands to the
  // processor.
  if (generation == sim::Generation::kG3) {
    return ExpectTheRoadsAgreeDecoding(program, [&](int width, int height) {
      cardsShare = true;
      program(width, height);
      cardsShare = false;
    });
  }
  const bool processors =
      generation == sim::Generation::kG2 || (generation == sim::Generation::kG4 && !cell.fromArrays);
  cell.onlyOutlines&& processors ? ExpectTheRoadsAgreeOnTheProcessor(program) : ExpectTheRoadsAgree(program);
}

INSTANTIATE_TEST_SUITE_P(Cells, StippledOutlines,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kDrawingGenerations)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "On" +
                                  GenerationName(std::get<1>(info.param));
                         });

// A polygon of so many corners that it fills the command buffer and outlives a batch: square laps from one corner,
// each smaller than the one before, whose edges run along the rows and columns. Its outline is one line from its
// first corner, with and without a stipple, and shows no edge where it was cut.
void OutlineOverBuffers(int width, int height, bool stippled) {
  glViewport(0, 0, width, height);
  glClearColor(0.1f, 0.1f, 0.2f, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  if (stippled) Stippled();
  constexpr int kStep = 2;
  const float left = 5.3f, bottom = 5.3f;
  Begin(GL_POLYGON);
  for (int lap = 0; lap < 2; ++lap) {
    for (int side = 110; side >= 20; side -= 5) {
      for (int along = 0; along < 4 * side; along += kStep) {
        const int edge = along / side, past = along % side;
        const int x = edge == 0 ? past : edge == 1 ? side : edge == 2 ? side - past : 0;
        const int y = edge == 0 ? 0 : edge == 1 ? past : edge == 2 ? side : side - past;
        Vertex(2 * (left + static_cast<float>(x)) / static_cast<float>(width) - 1,
               2 * (bottom + static_cast<float>(y)) / static_cast<float>(height) - 1);
      }
    }
  }
  End();
  glDisable(GL_LINE_STIPPLE);
}

class OutlineOverBuffersTest : public TwoRoads, public ::testing::WithParamInterface<bool> {
 protected:
  OutlineOverBuffersTest() : TwoRoads(kArea, sim::Generation::kG3) {}
};

// Unstippled, the card draws it in pieces that go on from each other; stippled, the processor draws it and the card
// decodes none of it.
TEST_P(OutlineOverBuffersTest, LooksAsOneOutline) {
  const bool stippled = GetParam();
  const Program program = [&](int width, int height) { OutlineOverBuffers(width, height, stippled); };
  stippled ? ExpectTheRoadsAgreeOnTheProcessor(program) : ExpectTheRoadsAgree(program);
}

INSTANTIATE_TEST_SUITE_P(Stipples, OutlineOverBuffersTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Stippled" : "Solid"; });

}  // namespace
}  // namespace zrv::test
