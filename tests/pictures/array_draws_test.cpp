// The array draws of the third and fourth generations through the whole stack: every primitive mode, drawn by each
// array command, from a display list and on the fourth generation between glBegin and glEnd, in sizes that take several
// command buffers, reaches the card as the primitives that GL makes of the arrays, each once, with its winding and its
// vertices' colours.
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <vector>

#include "opengl/base/driver.h"
#include "platform/adapter/adapter.h"
#include "tests/pictures/two_roads.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

constexpr uint32_t kVertices = 5000;  // Seven words each: a buffer holds fewer than half of them.
// The indexed draws name a range that the stream holds, but more indices than a buffer takes beside it.
constexpr uint32_t kIndexedRange = 1500;
constexpr uint32_t kIndices = 30000;
constexpr uint32_t kElementArrayBase = 2000;
constexpr float kMarkY = 0.25f;  // Tells the draws' vertices from a clear's or a swap's.

using Primitive = std::vector<uint32_t>;

// The triangles, lines and points of vertices drawn in a mode (GL_POINTS .. GL_POLYGON, which are also the card's
// codes less those that differ): quads and polygons as the triangles that fan from their first corner, so that a
// polygon whose parts went in several draws that each start at its first vertex decodes the same. A triangle starts
// at its lowest vertex, with its winding kept.
void AddPrimitives(GLenum mode, const std::vector<uint32_t>& v, std::vector<Primitive>& out) {
  const auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    Primitive t{a, b, c};
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    out.push_back(t);
  };
  const size_t n = v.size();
  switch (mode) {
    case GL_POINTS:
      for (uint32_t i : v) out.push_back({i});
      break;
    case GL_LINES:
      for (size_t i = 1; i < n; i += 2) out.push_back({v[i - 1], v[i]});
      break;
    case GL_LINE_LOOP:
    case GL_LINE_STRIP:
      for (size_t i = 1; i < n; ++i) out.push_back({v[i - 1], v[i]});
      if (mode == GL_LINE_LOOP && n > 2) out.push_back({v[n - 1], v[0]});
      break;
    case GL_TRIANGLES:
      for (size_t i = 2; i < n; i += 3) triangle(v[i - 2], v[i - 1], v[i]);
      break;
    case GL_TRIANGLE_STRIP:
      for (size_t i = 2; i < n; ++i) i % 2 ? triangle(v[i - 1], v[i - 2], v[i]) : triangle(v[i - 2], v[i - 1], v[i]);
      break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
      for (size_t i = 2; i < n; ++i) triangle(v[0], v[i - 1], v[i]);
      break;
    case GL_QUADS:
      for (size_t i = 3; i < n; i += 4) triangle(v[i - 3], v[i - 2], v[i - 1]), triangle(v[i - 3], v[i - 1], v[i]);
      break;
    case GL_QUAD_STRIP:
      for (size_t i = 3; i < n; i += 2) {
        triangle(v[i - 3], v[i - 2], v[i]);
        triangle(v[i - 3], v[i], v[i - 1]);
      }
      break;
  }
}

// The GL mode of a card's primitive code.
GLenum ModeOf(sim::Primitive code) {
  switch (code) {
    case sim::Primitive::kPoints: return GL_POINTS;
    case sim::Primitive::kLines: return GL_LINES;
    case sim::Primitive::kLineStrip: return GL_LINE_STRIP;
    case sim::Primitive::kTriangles: return GL_TRIANGLES;
    case sim::Primitive::kTriangleFan: return GL_TRIANGLE_FAN;
    case sim::Primitive::kTriangleStrip: return GL_TRIANGLE_STRIP;
    case sim::Primitive::kLineLoop: return GL_LINE_LOOP;
    case sim::Primitive::kQuads: return GL_QUADS;
    case sim::Primitive::kQuadStrip: return GL_QUAD_STRIP;
    case sim::Primitive::kPolygon: return GL_POLYGON;
    default: return ~0u;
  }
}

std::array<float, 4> ColourOf(uint32_t i) {
  return {std::fmod(i * 0.37f, 1.0f), std::fmod(i * 0.61f, 1.0f), std::fmod(i * 0.13f, 1.0f), 1.0f};
}

enum class Way {
  kDrawArrays,
  kDrawElements16,
  kDrawElements32,
  kMultiDrawArrays,
  kMultiDrawElements,
  kList,
  kLocked,
  kElementArray,
  kImmediate,      // glBegin, then each vertex's colour and position, then glEnd
  kArrayElements,  // glBegin, then glArrayElement for each vertex, then glEnd
};

// Arrays that a fast path draws from the application's memory (colours, or positions alone, which go in whole-vertex
// packets), and arrays that no fast path takes (an unused fog-coordinate array beside the colours), which are streamed.
enum class Arrays { kColours, kPositionsOnly, kStreamed };

struct Case {
  Way way;
  GLenum mode;
  Arrays arrays;
  sim::Generation generation = sim::Generation::kG3;
  bool Colours() const { return arrays != Arrays::kPositionsOnly; }
  // The fourth generation's card fetches every vertex from streams, which its vertex program reads and exports.
  bool Fourth() const { return generation == sim::Generation::kG4; }
};

class ArrayDraws : public WglTest, public ::testing::WithParamInterface<Case> {
 protected:
  ArrayDraws() {
    config.mode = {640, 480, 32, 60};
    config.adapter.generation = GetParam().generation;
    Set(gl::setting::kForceSoftware, 0);
    for (uint32_t i = 0; i < kVertices; ++i) {
      positions_.insert(positions_.end(), {static_cast<float>(i), kMarkY, 0.5f});
      const auto colour = ColourOf(i);
      colours_.insert(colours_.end(), colour.begin(), colour.end());
    }
    // Every index of the range many times, out of order.
    for (uint32_t k = 0; k < kIndices; ++k) order_.push_back(k * 7919 % kIndexedRange);
    // The element array names a range that begins well into the arrays.
    for (uint32_t index : order_) shiftedOrder_.push_back(index + kElementArrayBase);
  }

  // The primitives that the card decoded from the draws of `draw`, and whether each vertex had its colour.
  std::vector<Primitive> Decoded(const std::function<void()>& draw) {
    std::vector<Primitive> primitives;
    machine().adapter().drawEngine().Watch([&](const sim::Draw& decoded) {
      if (decoded.vertices.empty() || decoded.vertices[0].position[1] != kMarkY) return;
      streamed_ += decoded.fromArrays;
      std::vector<uint32_t> vertices;
      for (size_t v = 0; v < decoded.vertices.size(); ++v) {
        const auto index = static_cast<uint32_t>(decoded.vertices[v].position[0]);
        vertices.push_back(index);
        if (!GetParam().Colours()) continue;
        if (GetParam().Fourth()) {
          const auto& exported = decoded.exported.at(v);
          const auto colour = ColourOf(index);
          if (std::ranges::none_of(exported, [&](const auto& out) { return out.second == colour; })) ++uncoloured_;
          continue;
        }
        if (v >= decoded.inputs.size()) continue;
        const auto& inputs = decoded.inputs[v];
        if (std::ranges::find(inputs, ColourOf(index)) == inputs.end()) ++uncoloured_;
      }
      AddPrimitives(ModeOf(decoded.primitive), vertices, primitives);
    });
    draw();
    glFinish();
    machine().adapter().drawEngine().Watch(nullptr);
    return primitives;
  }

  void UseArrays() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions_.data());
    if (GetParam().Colours()) {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(4, GL_FLOAT, 0, colours_.data());
    }
    if (GetParam().arrays == Arrays::kStreamed) {
      glEnableClientState(GL_FOG_COORDINATE_ARRAY_EXT);
      ext.glFogCoordPointerEXT(GL_FLOAT, 0, positions_.data());
    }
  }

  std::vector<float> positions_;
  std::vector<float> colours_;
  std::vector<uint32_t> order_;
  std::vector<uint32_t> shiftedOrder_;
  size_t uncoloured_ = 0;
  size_t streamed_ = 0;  // draws whose vertices the card fetched from streams
};

TEST_P(ArrayDraws, EachPrimitiveReachesTheCardOnceWithItsWindingAndColours) {
  Start({40, 30, 64, 64});
  UseArrays();
  const GLenum mode = GetParam().mode;
  const std::vector<uint16_t> shortOrder(order_.begin(), order_.end());
  // Three draws of a list: the second and third overlap, the first draws nothing.
  const GLint firsts[] = {0, 100, 1700};
  const GLsizei counts[] = {0, 2400, kVertices - 1700};
  const GLsizei indexCounts[] = {0, 9000, kIndices - 1700};
  const void* starts[] = {order_.data(), order_.data() + 100, order_.data() + 1700};

  std::vector<Primitive> expected;
  std::vector<uint32_t> inOrder(kVertices);
  std::iota(inOrder.begin(), inOrder.end(), 0u);
  const auto expect = [&](const std::vector<uint32_t>& vertices, size_t first, size_t count) {
    AddPrimitives(mode, {vertices.begin() + first, vertices.begin() + first + count}, expected);
  };

  std::function<void()> draw;
  switch (GetParam().way) {
    case Way::kDrawArrays:
      draw = [&] { glDrawArrays(mode, 0, kVertices); };
      expect(inOrder, 0, kVertices);
      break;
    case Way::kDrawElements16:
      draw = [&] { glDrawElements(mode, kIndices, GL_UNSIGNED_SHORT, shortOrder.data()); };
      expect(order_, 0, kIndices);
      break;
    case Way::kDrawElements32:
      draw = [&] { glDrawElements(mode, kIndices, GL_UNSIGNED_INT, order_.data()); };
      expect(order_, 0, kIndices);
      break;
    case Way::kMultiDrawArrays:
      draw = [&] { ext.glMultiDrawArraysEXT(mode, firsts, counts, 3); };
      for (int i = 0; i < 3; ++i) expect(inOrder, firsts[i], counts[i]);
      break;
    case Way::kMultiDrawElements:
      draw = [&] { ext.glMultiDrawElementsEXT(mode, indexCounts, GL_UNSIGNED_INT, starts, 3); };
      for (int i = 0; i < 3; ++i) expect(order_, firsts[i], indexCounts[i]);
      break;
    case Way::kLocked:
      // Another range than the locked one, the locked one, and a few indices into it, which go one by one.
      draw = [&] {
        ext.glLockArraysEXT(0, kVertices);
        glDrawArrays(mode, 1000, 2000);
        glDrawArrays(mode, 0, kVertices);
        glDrawElements(mode, 10, GL_UNSIGNED_INT, order_.data());
        ext.glUnlockArraysEXT();
      };
      expect(inOrder, 1000, 2000);
      expect(inOrder, 0, kVertices);
      expect(order_, 0, 10);
      break;
    case Way::kElementArray:
      // The whole element array, then the start of it by the range form. The third generation's layer does not read
      // the range's bounds; on the fourth the core draws it, which holds the bounds to GL's rules.
      draw = [&] {
        const GLuint start = GetParam().Fourth() ? kElementArrayBase : 1;
        const GLuint end = GetParam().Fourth() ? kElementArrayBase + kIndexedRange - 1 : 0;
        ext.glElementPointerZRV(GL_UNSIGNED_INT, shiftedOrder_.data());
        glEnableClientState(GL_ELEMENT_ARRAY_ZRV);
        ext.glDrawElementArrayZRV(mode, kIndices);
        ext.glDrawRangeElementArrayZRV(mode, start, end, 100);
        glDisableClientState(GL_ELEMENT_ARRAY_ZRV);
      };
      expect(shiftedOrder_, 0, kIndices);
      expect(shiftedOrder_, 0, 100);
      break;
    case Way::kImmediate:
      draw = [&] {
        glBegin(mode);
        for (uint32_t i = 0; i < kVertices; ++i) {
          if (GetParam().Colours()) glColor4fv(&colours_[4 * i]);
          glVertex3fv(&positions_[3 * i]);
        }
        glEnd();
      };
      expect(inOrder, 0, kVertices);
      break;
    case Way::kArrayElements:
      draw = [&] {
        glBegin(mode);
        for (uint32_t i = 0; i < kVertices; ++i) glArrayElement(static_cast<GLint>(i));
        glEnd();
      };
      expect(inOrder, 0, kVertices);
      break;
    case Way::kList: {
      const GLuint list = glGenLists(1);
      glNewList(list, GL_COMPILE);
      glDrawArrays(mode, 0, kVertices);
      glEndList();
      draw = [=] { glCallList(list); };
      expect(inOrder, 0, kVertices);
      break;
    }
  }
  std::vector<Primitive> decoded = Decoded(draw);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  std::ranges::sort(decoded);
  std::ranges::sort(expected);
  EXPECT_EQ(decoded.size(), expected.size());
  EXPECT_TRUE(decoded == expected) << "primitives lost, doubled or turned";
  EXPECT_EQ(uncoloured_, 0u);
  // The fast paths write register vertices, also when a primitive is too large for them and goes vertex by vertex.
  const Way way = GetParam().way;
  if (GetParam().Fourth()) {
    EXPECT_GT(streamed_, 0u);
    return;
  }
  const bool clientArrays = way != Way::kList && way != Way::kLocked && way != Way::kElementArray;
  if (clientArrays && GetParam().arrays != Arrays::kStreamed) {
    EXPECT_EQ(streamed_, 0u);
  }
  // What can be cut into chunks goes in streams; a loop, fan or polygon too long for one goes vertex by vertex.
  const bool anchored = mode == GL_LINE_LOOP || mode == GL_TRIANGLE_FAN || mode == GL_POLYGON;
  if (!anchored && (way == Way::kLocked || way == Way::kElementArray || GetParam().arrays == Arrays::kStreamed)) {
    EXPECT_GT(streamed_, 0u);
  }
  // A list's node is drawn from its copy in video memory, one stream packet for the whole primitive.
  if (GetParam().way == Way::kList) {
    EXPECT_GT(streamed_, 0u);
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (Way way : {Way::kDrawArrays, Way::kDrawElements16, Way::kDrawElements32, Way::kMultiDrawArrays,
                  Way::kMultiDrawElements, Way::kList, Way::kLocked, Way::kElementArray}) {
    for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; ++mode) cases.push_back({way, mode, Arrays::kColours});
  }
  for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; ++mode) {
    cases.push_back({Way::kDrawArrays, mode, Arrays::kPositionsOnly});
    for (Way way : {Way::kDrawArrays, Way::kDrawElements16, Way::kDrawElements32, Way::kMultiDrawElements}) {
      cases.push_back({way, mode, Arrays::kStreamed});
    }
  }
  return cases;
}

// On the fourth generation every draw is streamed, those of glBegin and glEnd too, whose vertices are more than one
// buffer's data holds: each way and mode once, and arrays that no fast path would take.
std::vector<Case> FourthGenerationCases() {
  std::vector<Case> cases;
  for (Way way :
       {Way::kDrawArrays, Way::kDrawElements16, Way::kDrawElements32, Way::kMultiDrawArrays, Way::kMultiDrawElements,
        Way::kList, Way::kLocked, Way::kElementArray, Way::kImmediate, Way::kArrayElements}) {
    for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; ++mode) {
      cases.push_back({way, mode, Arrays::kColours, sim::Generation::kG4});
    }
  }
  for (GLenum mode = GL_POINTS; mode <= GL_POLYGON; ++mode) {
    cases.push_back({Way::kDrawArrays, mode, Arrays::kPositionsOnly, sim::Generation::kG4});
    cases.push_back({Way::kImmediate, mode, Arrays::kPositionsOnly, sim::Generation::kG4});
    cases.push_back({Way::kDrawElements32, mode, Arrays::kStreamed, sim::Generation::kG4});
  }
  return cases;
}

std::string NameOf(const ::testing::TestParamInfo<Case>& info) {
  constexpr const char* kWays[] = {"DrawArrays",        "DrawElements16", "DrawElements32", "MultiDrawArrays",
                                   "MultiDrawElements", "List",           "LockedArrays",   "ElementArray",
                                   "Immediate",         "ArrayElements"};
  constexpr const char* kModes[] = {"Points",        "Lines",       "LineLoop", "LineStrip", "Triangles",
                                    "TriangleStrip", "TriangleFan", "Quads",    "QuadStrip", "Polygon"};
  constexpr const char* kArrays[] = {"", "PositionsOnly", "Streamed"};
  return std::string(kWays[static_cast<int>(info.param.way)]) + kModes[info.param.mode] +
         kArrays[static_cast<int>(info.param.arrays)];
}

INSTANTIATE_TEST_SUITE_P(ThirdGeneration, ArrayDraws, ::testing::ValuesIn(AllCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(FourthGeneration, ArrayDraws, ::testing::ValuesIn(FourthGenerationCases()), NameOf);

// The checks that the draws make before anything is drawn.
class ArrayDrawErrors : public WglTest {
 protected:
  ArrayDrawErrors() {
    config.adapter.generation = sim::Generation::kG3;
    Set(gl::setting::kForceSoftware, 0);
  }
};

TEST_F(ArrayDrawErrors, AreThoseOfGl) {
  Start({40, 30, 64, 64});
  const float positions[9] = {};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  const GLuint indices[3] = {0, 1, 2};
  struct Call {
    std::function<void()> call;
    GLenum error;
  };
  const Call calls[] = {
      {[] { glDrawArrays(GL_TRIANGLES, -1, 3); }, GL_INVALID_VALUE},
      {[] { glDrawArrays(GL_TRIANGLES, -1, -1); }, GL_INVALID_VALUE},
      {[] { glDrawArrays(GL_TRIANGLES, 0, -1); }, GL_INVALID_VALUE},
      {[] { glDrawArrays(GL_TRIANGLES, 0, 2); }, GL_NO_ERROR},
      {[] { glDrawArrays(GL_POLYGON + 1, 0, 3); }, GL_INVALID_ENUM},
      {[&] { glDrawElements(GL_TRIANGLES, 3, GL_FLOAT, indices); }, GL_INVALID_ENUM},
      {[&] { glDrawElements(GL_TRIANGLES, -1, GL_UNSIGNED_INT, indices); }, GL_INVALID_VALUE},
      {[&] { glDrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_INT, indices); }, GL_NO_ERROR},
      {[&] { ext.glDrawRangeElements(GL_TRIANGLES, 2, 0, 3, GL_UNSIGNED_INT, indices); }, GL_NO_ERROR},
      {[&] {
         glBegin(GL_TRIANGLES);
         glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, indices);
         glEnd();
       },
       GL_INVALID_OPERATION},
      {[&] { ext.glDrawElementArrayZRV(GL_TRIANGLES, 3); }, GL_INVALID_OPERATION},
      {[&] { ext.glMultiDrawArraysEXT(GL_TRIANGLES, nullptr, nullptr, -1); }, GL_INVALID_VALUE},
      {[&] { ext.glMultiDrawArraysEXT(GL_TRIANGLES, nullptr, nullptr, 0); }, GL_NO_ERROR},
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    calls[i].call();
    EXPECT_EQ(glGetError(), calls[i].error) << "call " << i;
  }
}

// A board, and whether its recorder of repeated frames is let run.
struct Board {
  sim::Generation generation;
  bool recorder;
};

// The draws' checks of their arguments on every board, the recorder on and off, answer the errors that the software
// road answers, and leave the same picture: a refused draw draws nothing, and a list's refused pair leaves the others.
class DrawArgumentErrors : public TwoRoads, public ::testing::WithParamInterface<Board> {
 protected:
  DrawArgumentErrors() : TwoRoads({40, 30, 64, 64}, GetParam().generation) {
    SetDeviceValue("Capabilities", GetParam().recorder ? 0 : static_cast<int32_t>(gl::kCapsNoVetch));
  }
};

TEST_P(DrawArgumentErrors, AreThoseOfTheSoftwareRoad) {
  // Three triangles side by side, the middle one drawn by no good call.
  const float positions[] = {-0.9f, -0.5f, 0, -0.4f, -0.5f, 0, -0.65f, 0.5f,  0, -0.25f, -0.5f, 0, 0.25f, -0.5f, 0,
                             0,     0.5f,  0, 0.4f,  -0.5f, 0, 0.9f,   -0.5f, 0, 0.65f,  0.5f,  0};
  const GLuint first[] = {0, 1, 2};
  const GLuint middle[] = {3, 4, 5};
  const GLuint last[] = {6, 7, 8};
  const GLint firsts[] = {0, -3, 6};
  const GLsizei threes[] = {3, 3, 3};
  const GLint skipped[] = {0, 3, 6};
  const GLsizei negativeMiddle[] = {3, -3, 3};
  const void* const starts[] = {first, middle, last};
  struct Call {
    const char* name;
    std::function<void()> call;
    GLenum error;
  };
  const Call calls[] = {
      {"negative first", [] { glDrawArrays(GL_TRIANGLES, -3, 6); }, GL_INVALID_VALUE},
      {"negative first of no vertices", [] { glDrawArrays(GL_TRIANGLES, -1, 0); }, GL_INVALID_VALUE},
      {"negative count", [] { glDrawArrays(GL_TRIANGLES, 3, -3); }, GL_INVALID_VALUE},
      {"no mode", [] { glDrawArrays(GL_POLYGON + 1, 3, 3); }, GL_INVALID_ENUM},
      {"negative index count", [&] { glDrawElements(GL_TRIANGLES, -3, GL_UNSIGNED_INT, middle); }, GL_INVALID_VALUE},
      {"no index type", [&] { glDrawElements(GL_TRIANGLES, 3, GL_FLOAT, middle); }, GL_INVALID_ENUM},
      {"no mode of indices", [&] { glDrawElements(GL_POLYGON + 1, 3, GL_UNSIGNED_INT, middle); }, GL_INVALID_ENUM},
      {"a listed negative first", [&] { ext.glMultiDrawArraysEXT(GL_TRIANGLES, firsts, threes, 3); }, GL_INVALID_VALUE},
      {"a listed negative count", [&] { ext.glMultiDrawArraysEXT(GL_TRIANGLES, skipped, negativeMiddle, 3); },
       GL_NO_ERROR},
      {"a listed negative index count",
       [&] { ext.glMultiDrawElementsEXT(GL_TRIANGLES, negativeMiddle, GL_UNSIGNED_INT, starts, 3); }, GL_NO_ERROR},
      {"a list of no index type", [&] { ext.glMultiDrawElementsEXT(GL_TRIANGLES, threes, GL_FLOAT, starts, 3); },
       GL_INVALID_ENUM},
      {"a list of no mode", [&] { ext.glMultiDrawArraysEXT(GL_POLYGON + 1, skipped, threes, 3); }, GL_INVALID_ENUM},
      {"a negative list", [&] { ext.glMultiDrawArraysEXT(GL_TRIANGLES, skipped, threes, -1); }, GL_INVALID_VALUE},
  };
  const auto run = [&](bool hardware) {
    std::vector<GLenum> errors;
    const sim::Image picture = Picture(hardware, [&](int, int) {
      glClearColor(0.1f, 0.1f, 0.2f, 1);
      glColor3f(0.9f, 0.6f, 0.2f);
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, 0, positions);
      // The same frame three times over, as the recorder sees a repeated scene; the last is swapped by the fixture.
      for (int frame = 0; frame < 3; ++frame) {
        if (frame > 0) {
          EXPECT_TRUE(SwapBuffers(dc()));
        }
        glClear(GL_COLOR_BUFFER_BIT);
        for (const Call& each : calls) {
          each.call();
          errors.push_back(glGetError());
        }
      }
    });
    return std::pair{errors, picture};
  };
  const auto [softwareErrors, software] = run(false);
  const auto [hardwareErrors, hardware] = run(true);
  ASSERT_EQ(hardwareErrors.size(), softwareErrors.size());
  for (size_t i = 0; i < hardwareErrors.size(); ++i) {
    const Call& each = calls[i % std::size(calls)];
    EXPECT_EQ(softwareErrors[i], each.error) << "software road: " << each.name;
    EXPECT_EQ(hardwareErrors[i], each.error) << each.name;
  }
  EXPECT_LE(ShareDiffering(hardware, software), kMostDiffering);
  // The middle triangle stayed the clear's colour, the outer ones were drawn.
  const auto at = [](const sim::Image& image, size_t x, size_t y) { return image.pixels[y * image.width + x]; };
  EXPECT_EQ(at(software, 32, 32), at(software, 32, 2));
  EXPECT_NE(at(software, 10, 32), at(software, 32, 2));
  EXPECT_NE(at(software, 54, 32), at(software, 32, 2));
}

std::string BoardName(const ::testing::TestParamInfo<Board>& info) {
  constexpr const char* kNames[] = {"First", "Second", "Third", "Fourth"};
  return std::string(kNames[static_cast<int>(info.param.generation) - 1]) + "Generation" +
         (info.param.recorder ? "Recording" : "");
}

INSTANTIATE_TEST_SUITE_P(EveryBoard, DrawArgumentErrors,
                         ::testing::Values(Board{sim::Generation::kG1, false}, Board{sim::Generation::kG2, false},
                                           Board{sim::Generation::kG2, true}, Board{sim::Generation::kG3, false},
                                           Board{sim::Generation::kG3, true}, Board{sim::Generation::kG4, false}),
                         BoardName);

// Patches from the element array are made of triangles on the way to the card, as those of glDrawElements are.
class ElementArrayPatches : public TwoRoads {
 protected:
  ElementArrayPatches() : TwoRoads(kPictureArea, sim::Generation::kG3) {
    constexpr int kSide = 6;
    for (int j = 0; j <= kSide; ++j) {
      for (int i = 0; i <= kSide; ++i) {
        const float x = -0.8f + 1.6f * static_cast<float>(i) / kSide;
        const float y = -0.8f + 1.6f * static_cast<float>(j) / kSide;
        positions_.insert(positions_.end(), {x, y, 0.3f * std::sin(3 * x) * std::cos(2 * y)});
        const float nx = -0.9f * std::cos(3 * x) * std::cos(2 * y), ny = 0.6f * std::sin(3 * x) * std::sin(2 * y);
        const float length = std::sqrt(nx * nx + ny * ny + 1);
        normals_.insert(normals_.end(), {nx / length, ny / length, 1 / length});
      }
    }
    for (GLuint j = 0; j < kSide; ++j) {
      for (GLuint i = 0; i < kSide; ++i) {
        const GLuint corner = j * (kSide + 1) + i;
        triangles_.insert(triangles_.end(),
                          {corner, corner + 1, corner + kSide + 2, corner, corner + kSide + 2, corner + kSide + 1});
      }
    }
  }

  // A lit wavy sheet of patches, its triangles given by `draw`.
  sim::Image Patches(const std::function<void()>& draw) {
    return Picture(true, [&](int, int) {
      glClearColor(0.1f, 0.1f, 0.2f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      const float direction[] = {0.4f, 0.3f, 1.0f, 0.0f};
      glLightfv(GL_LIGHT0, GL_POSITION, direction);
      glEnable(GL_LIGHT0);
      glEnable(GL_LIGHTING);
      glEnable(GL_PN_TRIANGLES_ZRV);
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, 0, positions_.data());
      glEnableClientState(GL_NORMAL_ARRAY);
      glNormalPointer(GL_FLOAT, 0, normals_.data());
      draw();
    });
  }

  std::vector<float> positions_;
  std::vector<float> normals_;
  std::vector<GLuint> triangles_;
};

TEST_F(ElementArrayPatches, LookAsThoseOfTheSameIndicesDrawnByGlDrawElements) {
  const auto half = static_cast<GLsizei>(triangles_.size() / 2);
  const sim::Image elements =
      Patches([&] { glDrawElements(GL_TRIANGLES, 2 * half, GL_UNSIGNED_INT, triangles_.data()); });
  const sim::Image elementArray = Patches([&] {
    ext.glElementPointerZRV(GL_UNSIGNED_INT, triangles_.data());
    glEnableClientState(GL_ELEMENT_ARRAY_ZRV);
    ext.glDrawElementArrayZRV(GL_TRIANGLES, half);
    ext.glElementPointerZRV(GL_UNSIGNED_INT, triangles_.data() + half);
    ext.glDrawRangeElementArrayZRV(GL_TRIANGLES, 0, 0, half);
  });
  EXPECT_GT(PixelsUnlikeTheFirst(elements), elements.pixels.size() / 5) << "the sheet covers a good part of the window";
  EXPECT_EQ(ShareDiffering(elementArray, elements), 0.0);
}

}  // namespace
}  // namespace zrv::test
