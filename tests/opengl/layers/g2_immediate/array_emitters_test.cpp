// glDrawArrays of positions, and of positions with normals, copied straight into the stream: the packets, and the
// primitives that the card decodes from them against the arrays.
#include <bit>
#include <vector>

#include "opengl/layers/g2/draw/array_emitters.h"
#include "opengl/state/dispatch_table.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::SizeIs;

// An integer argument is converted to float first, so Bits(1) is 0x3F800000 and not 1.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// Interleaved, with the normal first: each array has a stride of 24 bytes, and the two start 12
// bytes apart.
struct Vertex {
  float normal[3];
  float position[3];
};

class ArrayEmitters : public G2Test {
 protected:
  void SetUp() override {
    G2Test::SetUp();
    // The draw engine calls this for each draw it decodes, and the copies pile up in `draws` until
    // Drawn takes them.
    machine().adapter().drawEngine().Watch([this](const sim::Draw& draw) { draws.push_back(draw); });
  }
  void TearDown() override {
    // The watcher holds a pointer to this fixture, so it is removed before the base class tears
    // down.
    machine().adapter().drawEngine().Watch(nullptr);
    G2Test::TearDown();
  }

  // Vertex i lies at (i, 2i, 3i) with the normal (0, 0, 1), but for the vertices listed.
  void UseArrays(size_t count, std::initializer_list<size_t> turned = {}) {
    // The size is set before the pointers below are taken, because growing the vector later would
    // move the vertices and leave the arrays pointing at freed memory.
    vertices.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const float f = static_cast<float>(i);
      vertices[i] = {{0, 0, 1}, {f, 2 * f, 3 * f}};
    }
    // A listed vertex gets the normal (0.5, 0, 1), which is enough to make the array's normals
    // differ.
    for (size_t i : turned) vertices[i].normal[0] = 0.5f;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), vertices[0].position);
    glNormalPointer(GL_FLOAT, sizeof(Vertex), vertices[0].normal);
  }

  std::vector<sim::Draw> Drawn() {
    // `draws` is filled only as the card works through the stream, so Settle must come first. The
    // exchange then leaves the list empty, and each call returns only what was drawn since the
    // last.
    Settle();
    return std::exchange(draws, {});
  }

  // What the card decoded agrees with elements first .. first + count - 1.
  void ExpectVertices(const sim::Draw& draw, size_t first, size_t count, bool normals) {
    // The size is asserted before indexing. A failure leaves only this helper, and the calling
    // test goes on.
    ASSERT_THAT(draw.vertices, SizeIs(count));
    for (size_t i = 0; i < count; ++i) {
      const Vertex& given = vertices[first + i];
      const auto& position = draw.vertices[i].position;
      // The arrays give three components, and the card must supply 1 as the fourth.
      EXPECT_THAT(position, ElementsAre(given.position[0], given.position[1], given.position[2], 1.0f));
      if (normals) {
        EXPECT_THAT(std::span(draw.vertices[i].normal).first(3), ElementsAreArray(given.normal));
      }
    }
  }

  std::vector<Vertex> vertices;
  std::vector<sim::Draw> draws;
};

TEST_F(ArrayEmitters, ATriangleOfPositionsIsOneRunBetweenStartAndEnd) {
  UseArrays(3);
  // One header covers all three positions: 2 words of start, 1 + 9 for the run and 2 of end make
  // 14.
  std::vector<uint32_t> expected = {0x821, 0x244, 0xC0082D00};
  for (const Vertex& each : vertices) {
    for (float f : each.position) expected.push_back(Bits(f));
  }
  expected.insert(expected.end(), {0x927, 0});
  EXPECT_THAT(Emitted([&] { G2DrawArraysPosition(*ctx, GL_TRIANGLES, 0, 3); }), ElementsAreArray(expected));

  const auto drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(1));
  EXPECT_EQ(drawn[0].primitive, sim::Primitive::kTriangles);
  ExpectVertices(drawn[0], 0, 3, false);
}

// A normal array that repeats one value is sent once, as the current normal.
TEST_F(ArrayEmitters, OneNormalForAllIsSentOnceAndAnyDifferenceSendsEach) {
  // Vertex 4 alone is turned. Elements 0 to 2 thus share one normal, while elements 3 to 5 do not
  // and need a normal at each vertex.
  UseArrays(6, {4});
  const auto shared = Emitted([&] { G2DrawArraysPositionNormal(*ctx, GL_TRIANGLE_STRIP, 0, 3); });
  ASSERT_THAT(shared, SizeIs(2 + 4 + 10 + 2));
  // Past the two words of the start come the shared normal's packet and then the header of a run
  // of positions alone.
  EXPECT_THAT(std::span(shared).subspan(2, 5), ElementsAre(0x208C4, Bits(0), Bits(0), Bits(1), 0xC0082D00));
  const auto each = Emitted([&] { G2DrawArraysPositionNormal(*ctx, GL_TRIANGLE_STRIP, 3, 3); });
  // The run has 1 header and 3 vertices of 6 words, 19 in all. Its header follows the start
  // directly, with no normal packet between them.
  ASSERT_THAT(each, SizeIs(2 + 19 + 2));
  EXPECT_EQ(each[2], 0xC0112B00);

  const auto drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(2));
  ExpectVertices(drawn[0], 0, 3, true);
  ExpectVertices(drawn[1], 3, 3, true);
}

TEST_F(ArrayEmitters, EveryModeReachesTheCardAsItsPrimitive) {
  struct Case {
    GLenum mode;
    sim::Primitive primitive;
    // A loop has 8 lines since it closes, a strip 7. Separate triangles use 6 of the vertices and
    // leave 2 over, and a quad strip makes (8 - 2) / 2 = 3.
    size_t primitives;  // Of eight vertices.
  };
  const Case cases[] = {
      {GL_POINTS, sim::Primitive::kPoints, 8},
      {GL_LINES, sim::Primitive::kLines, 4},
      {GL_LINE_LOOP, sim::Primitive::kLineLoop, 8},
      {GL_LINE_STRIP, sim::Primitive::kLineStrip, 7},
      {GL_TRIANGLES, sim::Primitive::kTriangles, 2},
      {GL_TRIANGLE_STRIP, sim::Primitive::kTriangleStrip, 6},
      {GL_TRIANGLE_FAN, sim::Primitive::kTriangleFan, 6},
      {GL_QUADS, sim::Primitive::kQuads, 2},
      {GL_QUAD_STRIP, sim::Primitive::kQuadStrip, 3},
      {GL_POLYGON, sim::Primitive::kPolygon, 1},
  };
  UseArrays(8);
  for (const Case& each : cases) {
    SCOPED_TRACE(each.mode);
    G2DrawArraysPositionNormal(*ctx, each.mode, 0, 8);
    const auto drawn = Drawn();
    ASSERT_THAT(drawn, SizeIs(1));
    EXPECT_EQ(drawn[0].primitive, each.primitive);
    EXPECT_THAT(drawn[0].Primitives(), SizeIs(each.primitives));
    // All eight vertices are expected even for separate triangles, where the last two complete no
    // primitive.
    ExpectVertices(drawn[0], 0, 8, true);
  }
}

TEST_F(ArrayEmitters, AMultiDrawSkipsEmptyPrimitivesAndDrawsTheRestInOrder) {
  UseArrays(12, {10});
  // The entry with a count of 0 must write nothing at all, not even a start and an end. The other
  // three cover elements 0 to 2, 3 to 6 and 9 to 11, and only the last range contains the turned
  // vertex 10.
  const GLint firsts[] = {0, 5, 3, 9};
  const GLsizei counts[] = {3, 0, 4, 3};
  // Sharing is decided for each primitive by itself: 18 and 21 words with one normal sent once,
  // then 23 with a normal at each vertex, 62 in all.
  EXPECT_THAT(Emitted([&] { G2MultiDrawArraysPositionNormal(*ctx, GL_TRIANGLE_FAN, firsts, counts, 4); }),
              SizeIs((2 + 4 + 10 + 2) + (2 + 4 + 13 + 2) + (2 + 19 + 2)));
  const auto drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(3));
  ExpectVertices(drawn[0], 0, 3, true);
  ExpectVertices(drawn[1], 3, 4, true);
  ExpectVertices(drawn[2], 9, 3, true);

  G2MultiDrawArraysPosition(*ctx, GL_POINTS, firsts, counts, 4);
  EXPECT_THAT(Drawn(), SizeIs(3));
}

// What the immediate entries were given.
struct Immediate {
  // Static because the replaced entries are plain functions that cannot capture the fixture.
  static inline std::vector<GLenum> begun;
  static inline std::vector<float> xs;
  static inline int ended = 0;
};

// The stream cannot hold a primitive of 6000 vertices, which then goes through glBegin and glEnd.
TEST_F(ArrayEmitters, APrimitiveLargerThanAStreamGoesThroughTheImmediateEntries) {
  // 6000 vertices for the large primitive and three more for the small one after it.
  UseArrays(6003);
  const DispatchTable saved = *ctx->immediate;
  ctx->immediate->glBegin = [](GLenum mode) { Immediate::begun.push_back(mode); };
  // Each x equals the vertex's index, so the last value recorded, 5999, shows that the whole
  // primitive passed through here in order.
  ctx->immediate->glVertex3fv = [](const GLfloat* v) { Immediate::xs.push_back(v[0]); };
  ctx->immediate->glEnd = [] { ++Immediate::ended; };

  // The positions of the first primitive alone take 18000 words. The second needs 14 and must
  // still go into the stream, although the one before it could not.
  const GLint firsts[] = {0, 6000};
  const GLsizei counts[] = {6000, 3};
  const auto words = Emitted([&] { G2MultiDrawArraysPosition(*ctx, GL_LINE_STRIP, firsts, counts, 2); });
  *ctx->immediate = saved;

  EXPECT_THAT(Immediate::begun, ElementsAre(GL_LINE_STRIP));
  EXPECT_EQ(Immediate::ended, 1);
  ASSERT_THAT(Immediate::xs, SizeIs(6000));
  EXPECT_EQ(Immediate::xs.back(), 5999.0f);
  EXPECT_THAT(words, SizeIs(2 + 10 + 2));  // Only the primitive that follows.
  const auto drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(1));
  ExpectVertices(drawn[0], 6000, 3, false);
}

}  // namespace
}  // namespace zrv::test
