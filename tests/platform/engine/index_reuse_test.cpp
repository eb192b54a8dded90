// A vertex that an index fetches again is transformed once only where it holds the same values, bit for bit, as the
// vertex that the index fetched first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/adapter/engine/draw.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

DrawVertex At(float x, float red = 1) {
  DrawVertex vertex;
  vertex.position = {x, 0, 0, 1};
  vertex.colour = {red, 0, 0, 1};
  return vertex;
}

TEST(IndexReuse, TakesTheFirstVertexOfAnIndexOnlyWhereItsValuesAreTheSame) {
  Draw draw;
  draw.indices = {0, 1, 0, 2, 1, 0, 0};
  // The second fetch of index 1 brings another colour, as a current value changed between them would; index 0's
  // third fetch brings -0 for 0, which compares equal as a float but is not the same value to an engine.
  draw.vertices = {At(0), At(1), At(0), At(2), At(1, 0.5f), At(-0.0f), At(-0.0f)};
  EXPECT_THAT(draw.FirstOfEachIndex(), ElementsAre(0, 1, 0, 3, 4, 5, 5));

  // Without indices, or with indices that do not go with the vertices, each vertex stands alone.
  draw.indices.clear();
  EXPECT_THAT(draw.FirstOfEachIndex(), IsEmpty());
  draw.indices = {0, 0};
  EXPECT_THAT(draw.FirstOfEachIndex(), IsEmpty());
}

}  // namespace
}  // namespace sim
