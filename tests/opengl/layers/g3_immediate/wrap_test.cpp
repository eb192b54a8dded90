// Primitives of every mode, long enough to fill several buffers, against what GL draws from the same vertices.
#include <gmock/gmock.h>

#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "tests/opengl/layers/g3_immediate/g3_immediate_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::Eq;
using ::testing::IsEmpty;

// What GL draws from the whole list of vertices of one primitive.
Decoded Reference(GLenum mode, const std::vector<DecodedVertex>& v) {
  Decoded out;
  const size_t n = v.size();
  const auto tri = [&](size_t a, size_t b, size_t c) { out.triangles.push_back({v[a], v[b], v[c]}); };
  const auto line = [&](size_t a, size_t b) { out.lines.push_back({v[a], v[b]}); };
  switch (mode) {
    case GL_POINTS: out.points = v; break;
    case GL_LINES:
      for (size_t i = 0; i + 1 < n; i += 2) line(i, i + 1);
      break;
    case GL_LINE_STRIP:
      for (size_t i = 0; i + 1 < n; ++i) line(i, i + 1);
      break;
    case GL_LINE_LOOP:
      for (size_t i = 0; i + 1 < n; ++i) line(i, i + 1);
      line(n - 1, 0);
      break;
    case GL_TRIANGLES:
      for (size_t i = 0; i + 2 < n; i += 3) tri(i, i + 1, i + 2);
      break;
    case GL_TRIANGLE_STRIP:
      for (size_t i = 0; i + 2 < n; ++i) i % 2 == 0 ? tri(i, i + 1, i + 2) : tri(i + 1, i, i + 2);
      break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
      for (size_t i = 1; i + 1 < n; ++i) tri(0, i, i + 1);
      break;
    case GL_QUADS:
      for (size_t i = 0; i + 3 < n; i += 4) tri(i, i + 1, i + 2), tri(i, i + 2, i + 3);
      break;
    case GL_QUAD_STRIP:
      for (size_t i = 0; i + 3 < n; i += 2) tri(i, i + 1, i + 3), tri(i, i + 3, i + 2);
      break;
    default: break;
  }
  return out;
}

template <typename T, size_t N>
std::vector<std::array<T, N>> Sorted(std::vector<std::array<T, N>> items) {
  std::ranges::sort(items, [](const auto& a, const auto& b) {
    for (size_t i = 0; i < N; ++i) {
      if (a[i].x != b[i].x) return a[i].x < b[i].x;
    }
    return false;
  });
  return items;
}

class Wrap : public G3Immediate, public ::testing::WithParamInterface<GLenum> {
 protected:
  // Draws primitives of the mode long enough for three buffers, a colour before each vertex that `coloured` names,
  // and compares what the buffers draw with what GL draws from the same vertices.
  void DrawsWhatGlDraws(bool (*coloured)(size_t)) {
    const GLenum mode = GetParam();
    for (const size_t count : {15001u, 15002u, 15003u}) {
      SCOPED_TRACE(count);
      captured.clear();
      Table().glColor4ub(200, 10, 20, 255);
      std::vector<DecodedVertex> given;
      std::array<uint32_t, 4> color{Bits(200 / 255.0f), Bits(10 / 255.0f), Bits(20 / 255.0f), Bits(1.0f)};
      Table().glBegin(mode);
      for (size_t i = 0; i < count; ++i) {
        if (coloured(i)) {
          const auto shade = static_cast<GLubyte>(i % 251);
          Table().glColor4ub(shade, 1, 2, 255);
          color = {Bits(shade / 255.0f), Bits(1 / 255.0f), Bits(2 / 255.0f), Bits(1.0f)};
        }
        const auto x = static_cast<float>(i);
        const float y = static_cast<float>(i % 2);
        Table().glVertex2f(x, y);
        given.push_back({x, y, color});
      }
      Table().glEnd();
      ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
      const std::vector<Words> buffers = Flushed();
      EXPECT_GE(buffers.size(), 3u);
      const Decoded drawn = DecodeBuffers(buffers);
      const Decoded wanted = Reference(mode, given);
      EXPECT_THAT(drawn.faults, IsEmpty());
      EXPECT_EQ(drawn.points, wanted.points);
      EXPECT_EQ(Sorted(drawn.lines), Sorted(wanted.lines));
      // Order and winding: each triangle keeps its corners in the order GL gives them.
      EXPECT_EQ(Sorted(drawn.triangles), Sorted(wanted.triangles));
      EXPECT_EQ(drawn.triangles.size(), wanted.triangles.size());
    }
  }
};

// The colour changes every seventh vertex only, so that a vertex carried into the next buffer takes its colour from a
// packet that lies before it in the full one, or from the value in force before glBegin.
TEST_P(Wrap, APrimitiveAcrossSeveralBuffersDrawsWhatGlDrawsEachOnce) {
  DrawsWhatGlDraws([](size_t i) { return i % 7 == 3; });
}

// Runs of vertices that each bring their colour, laid out alike, between runs that bring none: a vertex carried from
// a run without colours takes the colour of the last vertex of the run before it.
TEST_P(Wrap, AColourGivenInARunOfLikeVerticesReachesTheVerticesAfterIt) {
  DrawsWhatGlDraws([](size_t i) { return i % 23 < 11; });
}

INSTANTIATE_TEST_SUITE_P(EveryMode, Wrap,
                         ::testing::Values(GL_POINTS, GL_LINES, GL_LINE_LOOP, GL_LINE_STRIP, GL_TRIANGLES,
                                           GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS, GL_QUAD_STRIP, GL_POLYGON));

// Without memory for the words to carry, the primitive ends with what the full buffer holds, the error is recorded,
// and the primitives after it are drawn whole.
TEST_F(G3Immediate, APrimitiveWhoseCarriedWordsCannotBeHadEndsWhereItStands) {
  for (const GLenum mode : {GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP}) {
    SCOPED_TRACE(mode);
    captured.clear();
    std::vector<DecodedVertex> given;
    const std::array<uint32_t, 4> white{Bits(1), Bits(1), Bits(1), Bits(1)};
    Table().glColor4f(1, 1, 1, 1);
    machine().faults().Fail(sim::Service::kUserAllocation, 0);
    Table().glBegin(mode);
    for (size_t i = 0; i < 6000; ++i) {
      const auto x = static_cast<float>(i);
      Table().glVertex2f(x, static_cast<float>(i % 2));
      given.push_back({x, static_cast<float>(i % 2), white});
    }
    Table().glEnd();
    EXPECT_GT(machine().faults().Heal(sim::Service::kUserAllocation), 0u);
    EXPECT_EQ(TakeError(), GLenum{GL_OUT_OF_MEMORY});
    Table().glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) Table().glVertex2f(-1.0f - static_cast<float>(i), 0);
    Table().glEnd();
    EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});

    const Decoded drawn = DecodeBuffers(Flushed());
    const Decoded wanted = Reference(mode, given);
    // The vertices given after the end are written, and the engine draws none of them.
    EXPECT_THAT(drawn.faults, Each(Eq("a vertex outside a primitive")));
    ASSERT_FALSE(drawn.triangles.empty());
    EXPECT_EQ(drawn.triangles.back()[0].x, -1.0f) << "The triangle after it";
    EXPECT_LT(drawn.triangles.size(), wanted.triangles.size());
    const auto allWanted = Sorted(wanted.triangles);
    for (size_t i = 0; i + 1 < drawn.triangles.size(); ++i) {
      EXPECT_TRUE(std::ranges::binary_search(allWanted, drawn.triangles[i],
                                             [](const auto& a, const auto& b) {
                                               for (size_t c = 0; c < 3; ++c) {
                                                 if (a[c].x != b[c].x) return a[c].x < b[c].x;
                                               }
                                               return false;
                                             }))
          << "triangle " << i;
    }
  }
}

TEST_F(G3Immediate, AShortPrimitiveMovesWholeIntoTheNextBuffer) {
  FillStreamUpTo(40);
  Table().glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 20; ++i) Table().glVertex3f(static_cast<float>(i), 0, 0);
  Table().glEnd();
  const std::vector<Words> buffers = Flushed();
  ASSERT_EQ(buffers.size(), 2u);
  EXPECT_EQ(DecodeBuffers({buffers[0]}).primitives, 0) << "The full buffer ends before the primitive";
  const Decoded drawn = DecodeBuffers(buffers);
  EXPECT_EQ(drawn.primitives, 1);
  EXPECT_EQ(drawn.triangles.size(), 18u);
}

TEST_F(G3Immediate, BeginAndEndCheckTheirStateAndAnEmptyPrimitiveLeavesNoPackets) {
  EXPECT_THAT(Emitted([&] {
                Table().glBegin(GL_TRIANGLES);
                Table().glEnd();
              }),
              IsEmpty());
  Table().glEnd();
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  Table().glBegin(GL_POLYGON + 1);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_ENUM});
  EXPECT_EQ(Layer().immediate->openPrimitive, nullptr);
  Table().glBegin(GL_LINES);
  Table().glBegin(GL_LINES);
  EXPECT_EQ(TakeError(), GLenum{GL_INVALID_OPERATION});
  EXPECT_EQ(Emitted([&] {
              Table().glVertex4f(1, 2, 3, 4);
              Table().glEnd();
            }),
            (Words{0x308C0, Bits(1), Bits(2), Bits(3), Bits(4), 0x92B, 0}));
}

}  // namespace
}  // namespace zrv::test
