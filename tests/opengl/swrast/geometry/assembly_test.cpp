/*
 * Draws vertices through immediate mode, arrays and index lists, and checks which points, lines
 * and triangles come out of assembly. Vertex i of a zigzag has x = i, so a captured primitive
 * reads back as a list of vertex numbers, to be compared with a table, a set of directed edges, or
 * the same draw made another way. Take empties the shared capture list, so primitives that are
 * left untaken turn up in the next check of the same test.
 */
#include <numeric>
#include <set>

#include "tests/opengl/swrast/geometry/capture.h"

#include "opengl/core/vertex/buffer_storage.h"
#include "opengl/state/array_state.h"
#include "opengl/state/array_vertices.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/point_state.h"
#include "opengl/state/vertex_edge_flag.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Assembly : public CaptureTest {
 protected:
  using Edges = std::multiset<std::pair<int, int>>;

  // Collects the edges whose first vertex carries the edge flag, directed from it to the next
  // vertex of the triangle. A multiset keeps duplicates, so an edge outlined by two neighbouring
  // triangles does not pass for one outlined once.
  static Edges Outline(const std::vector<Primitive>& triangles) {
    Edges edges;
    for (const Primitive& triangle : triangles) {
      for (size_t i = 0; i < 3; ++i) {
        const SwVertex& from = triangle.vertices[i];
        if (from.flags & SW_VTX_EDGE) edges.emplace(NumberOf(from), NumberOf(triangle.vertices[(i + 1) % 3]));
      }
    }
    return edges;
  }
};

TEST_F(Assembly, EachModeIsCutIntoItsPrimitives) {
  // Some counts do not fit their mode, to show that leftover vertices are dropped: 7 vertices of
  // GL_TRIANGLES give 0 1 2 and 3 4 5, and vertex 6 gives nothing.
  const struct {
    GLenum mode;
    int count;
    Numbers primitives;
    // For points Record stores a blank vertex instead of a provoking one, so both points read 0
    // here, even the one made of vertex 1.
    std::vector<int> provoking;
  } cases[] = {
      {GL_POINTS, 2, {{0}, {1}}, {0, 0}},
      {GL_LINES, 5, {{0, 1}, {2, 3}}, {1, 3}},
      {GL_LINE_LOOP, 3, {{0, 1}, {1, 2}, {2, 0}}, {1, 2, 0}},
      {GL_LINE_STRIP, 3, {{0, 1}, {1, 2}}, {1, 2}},
      {GL_TRIANGLES, 7, {{0, 1, 2}, {3, 4, 5}}, {2, 5}},
      {GL_TRIANGLE_STRIP, 5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}, {2, 3, 4}},
      {GL_TRIANGLE_FAN, 4, {{0, 1, 2}, {0, 2, 3}}, {2, 3}},
      {GL_QUADS, 6, {{0, 1, 3}, {1, 2, 3}}, {3, 3}},
      {GL_QUAD_STRIP, 7, {{0, 1, 3}, {2, 0, 3}, {2, 3, 5}, {4, 2, 5}}, {3, 3, 5, 5}},
      {GL_POLYGON, 4, {{0, 1, 2}, {0, 2, 3}}, {0, 0}},
      {GL_LINE_LOOP, 1, {}, {}},
      {GL_QUAD_STRIP, 3, {}, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.mode);
    Draw(test.mode, Zigzag(test.count));
    const std::vector<Primitive> primitives = Take();
    EXPECT_EQ(Numbered(primitives), test.primitives);
    std::vector<int> provoking;
    for (const Primitive& primitive : primitives) provoking.push_back(NumberOf(primitive.provoking));
    EXPECT_EQ(provoking, test.provoking);
  }
}

// An array is drawn in one piece, so it shows what the carry-over between batches has to add up to.
TEST_F(Assembly, BatchesArraysAndIndexListsAgree) {
  const std::vector<Vec3> positions = Zigzag(100);
  std::vector<GLuint> indices(positions.size());
  std::iota(indices.begin(), indices.end(), 0);
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);

  const auto restarts = [](const std::vector<Primitive>& primitives) {
    return std::ranges::count(primitives, true, &Primitive::restartsStipple);
  };
  // Counts through the mode constants, which are consecutive from GL_LINES to GL_POLYGON.
  for (GLenum mode = GL_LINES; mode <= GL_POLYGON; ++mode) {
    for (const int count : {48, 49, 95, 100}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << ", " << count << " vertices");
      Draw(mode, {positions.begin(), positions.begin() + count});
      const std::vector<Primitive> batched = Take();
      glDrawArrays(mode, 0, count);
      const std::vector<Primitive> whole = Take();
      glDrawRangeElements(mode, 0, count - 1, count, GL_UNSIGNED_INT, indices.data());
      const std::vector<Primitive> indexed = Take();

      // Three empty captures would agree with each other, so the reference has to hold something.
      ASSERT_FALSE(whole.empty());
      for (const std::vector<Primitive>* other : {&batched, &indexed}) {
        EXPECT_EQ(Numbered(*other), Numbered(whole));
        EXPECT_EQ(restarts(*other), restarts(whole));
        // Outline reads three vertices of each primitive, and a captured line has only two.
        if (mode >= GL_TRIANGLES) {
          EXPECT_EQ(Outline(*other), Outline(whole));
        }
      }
    }
  }
}

TEST_F(Assembly, OnlyAPolygonsOwnEdgesAreOutlined) {
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  Draw(GL_QUADS, Zigzag(4));
  // The quad is cut into 0 1 3 and 1 2 3, so the flag has to be off where the first goes from 1 to
  // 3 and the second from 3 to 1.
  EXPECT_EQ(Outline(Take()), (Edges{{0, 1}, {1, 2}, {2, 3}, {3, 0}}));

  Edges ring;
  // The last step wraps round, so the ring includes the closing edge from 59 to 0.
  for (int i = 0; i < 60; ++i) ring.emplace(i, (i + 1) % 60);
  Draw(GL_POLYGON, Zigzag(60));
  EXPECT_EQ(Outline(Take()), ring);

  // Strips pay no heed to the application's edge flag, but separate triangles do. The same
  // GL_FALSE therefore leaves the first two outlines whole and empties the third.
  glEdgeFlag(GL_FALSE);
  Draw(GL_QUAD_STRIP, Zigzag(4));
  EXPECT_EQ(Outline(Take()), (Edges{{0, 1}, {1, 3}, {3, 2}, {2, 0}}));
  Draw(GL_TRIANGLE_STRIP, Zigzag(3));
  EXPECT_EQ(Outline(Take()).size(), 3u);
  Draw(GL_TRIANGLES, Zigzag(3));
  EXPECT_THAT(Outline(Take()), IsEmpty());
}

TEST_F(Assembly, AnIndexOutsideTheBufferDropsItsPrimitive) {
  const std::vector<Vec3> positions = Zigzag(4);
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  // Only fills the buffer with vertices 0 to 3 for the indexed call below; what it draws is thrown
  // away.
  glDrawArrays(GL_POINTS, 0, 4);
  Take();

  // 4 is one past the last vertex, and 0xFFFFFFFF would slip under an upper bound if it were
  // compared as a signed -1. The first two triangles are dropped and 3 2 1 remains.
  const GLuint indices[] = {0, 1, 4, 1, 0xFFFFFFFF, 2, 3, 2, 1};
  SwVertexBuffer& buffer = ctx().arrayVertices->ArrayVertexBuffer;
  buffer.indexedRenderProcs[GL_TRIANGLES](ctx(), buffer, std::size(indices), indices);
  EXPECT_EQ(Numbered(Take()), (Numbers{{3, 2, 1}}));
}

TEST_F(Assembly, MisplacedCommandsLeaveThePrimitiveIntact) {
  glEnd();
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  glBegin(GL_POLYGON + 1);
  EXPECT_EQ(TakeError(), GL_INVALID_ENUM);
  // No primitive is open here, so this vertex must not find its way into the line below.
  glVertex2f(7, 7);

  glBegin(GL_LINES);
  glVertex2f(1, 1);
  // Changed while the line is open, so that the nested glBegin meets a pending fallback and still
  // has to be refused without disturbing vertex 1.
  ctx().generation = 1;
  ctx().geometry->PolygonFallback = true;
  glBegin(GL_LINES);
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  glPNTrianglesiZRV(GL_PN_TRIANGLES_TESSELATION_LEVEL_ZRV, 2);
  EXPECT_EQ(TakeError(), GL_INVALID_OPERATION);
  glVertex2f(2, 2);
  glEnd();
  EXPECT_EQ(Numbered(Take()), (Numbers{{1, 2}}));
  EXPECT_EQ(TakeError(), GL_NO_ERROR);
}

TEST_F(Assembly, APrimitiveThatDoesNotFeelTheFallbackIsOfferedToTheHardware) {
  ctx().generation = 2;
  glPolygonMode(GL_FRONT, GL_LINE);
  // Comes before the flag and the recorder are in place, so that nothing it sets off is mistaken
  // for a call under test.
  Draw(GL_POINTS, {});
  ctx().geometry->PolygonFallback = true;
  ctx().layerValidation->SelectPrimitivePaths = Recorder<"choose again">;
  recordedCalls.clear();

  // The line polygon mode of front faces concerns triangles but not lines, so only the second draw
  // asks for new paths and ends the fallback.
  Draw(GL_TRIANGLES, {});
  EXPECT_THAT(recordedCalls, IsEmpty());
  Draw(GL_LINES, {});
  EXPECT_THAT(recordedCalls, ElementsAre("choose again"));
  EXPECT_FALSE(ctx().geometry->PolygonFallback);
}

TEST_F(Assembly, PointQuadsAreLitSquaresForOnePrimitive) {
  glPointParameterfARB(kPointQuadModeParameter, kPointQuadModeOn);
  glPointSize(4);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  Draw(GL_POINTS, {{50, 50, 0}, {50, 50, 11}, {0, 50, 0}});
  const std::vector<Primitive> triangles = Take();
  // The square of size 4 covers 16, the one at z = 11 lies outside the depth range and covers 0,
  // and the one centred on the left border keeps half, 8.
  EXPECT_NEAR(AreaOf(triangles), 16 + 0 + 8, 0.05f);
  // The default ambient share, 0.2 * 0.2, plus the full diffuse share of 0.8.
  EXPECT_THAT(triangles.at(0).vertices[0].frontColor, Near(Color{0.84f, 0.84f, 0.84f, 1}));

  Draw(GL_QUADS, Zigzag(4));
  EXPECT_EQ(Take().size(), 2u);
}

TEST_F(Assembly, TheBufferGrowsInStepsAndIsEmptyAfterAFailure) {
  SwVertexBuffer& buffer = ctx().arrayVertices->ArrayVertexBuffer;
  ASSERT_TRUE(SwReserveVertexBuffer(ctx(), buffer, 73));
  EXPECT_EQ(buffer.capacity, 84);
  EXPECT_FALSE(SwReserveVertexBuffer(ctx(), buffer, INT32_MAX));
  EXPECT_EQ(buffer.capacity, 0);
  machine().faults().Fail(sim::Service::kUserAllocation);
  // The failure above left the capacity at 0, so even one vertex needs an allocation and meets the
  // injected fault; a capacity of 84 would have met the request without one.
  EXPECT_FALSE(SwReserveVertexBuffer(ctx(), buffer, 1));
  EXPECT_EQ(buffer.vertices, nullptr);
}

}  // namespace
}  // namespace zrv::test
