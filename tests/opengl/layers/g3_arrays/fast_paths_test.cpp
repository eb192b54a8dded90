// The array draws that copy float positions, and positions with normals, straight into whole-vertex packets.
#include <bit>
#include <vector>

#include "opengl/layers/g3/arrays/fast_paths.h"
#include "opengl/state/dispatch_table.h"
#include "tests/opengl/layers/g3_arrays/g3_arrays_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

struct Element {
  float position[3];
  float normal[3];
};

// What the immediate entries were given while a draw went the generic way.
struct GenericCalls {
  int begins = 0;
  int ends = 0;
  int vertices = 0;
};
GenericCalls* generic = nullptr;

class FastPaths : public G3ArraysTest {
 protected:
  void SetUp() override {
    G3ArraysTest::SetUp();
    generic = &calls;
    DispatchTable& table = *ctx().immediate;
    table.glBegin = [](GLenum) { ++generic->begins; };
    table.glEnd = [] { ++generic->ends; };
    table.glVertex3fv = [](const GLfloat*) { ++generic->vertices; };
    table.glNormal3fv = [](const GLfloat*) {};
  }
  void TearDown() override {
    generic = nullptr;
    G3ArraysTest::TearDown();
  }

  // Element i at (i, 2i, -i); the normal is (0, 0, 1) unless `varied`, then (i, 0, 1).
  void MakeElements(size_t count, bool varied) {
    elements.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const float f = static_cast<float>(i);
      elements[i] = {{f, 2 * f, -f}, {varied ? f : 0.0f, 0, 1}};
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Element), elements[0].position);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, sizeof(Element), elements[0].normal);
  }

  Words Positions(size_t first, size_t count) const {
    Words words;
    for (size_t i = first; i < first + count; ++i) {
      for (float v : elements[i].position) words.push_back(Bits(v));
    }
    return words;
  }

  std::vector<Element> elements;
  GenericCalls calls;
};

Words Concat(std::initializer_list<Words> parts) {
  Words all;
  for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(FastPaths, PositionsGoInOneWholeVertexPacket) {
  MakeElements(8, false);
  Take();
  G3DrawArraysPosition(ctx(), GL_TRIANGLE_STRIP, 2, 4);
  EXPECT_THAT(Take(), ElementsAreArray(Concat({{0x00000821, 0x6, 0xC00B2D00}, Positions(2, 4), {0x0000092B, 0}})));
}

TEST_F(FastPaths, ANormalThatNeverChangesIsSentOnce) {
  MakeElements(3, false);
  Take();
  G3DrawArraysPositionNormal(ctx(), GL_TRIANGLES, 0, 3);
  EXPECT_THAT(Take(), ElementsAreArray(Concat({{0x00000821, 0x4, 0x000208C4, Bits(0), Bits(0), Bits(1), 0xC0082D00},
                                               Positions(0, 3),
                                               {0x0000092B, 0}})));
}

TEST_F(FastPaths, NormalsThatChangeGoWithEachPosition) {
  MakeElements(3, true);
  Take();
  G3DrawArraysPositionNormal(ctx(), GL_TRIANGLES, 0, 3);
  Words expected{0x00000821, 0x4, 0xC0112B00};
  for (size_t i = 0; i < 3; ++i) {
    for (float v : elements[i].normal) expected.push_back(Bits(v));
    for (float v : elements[i].position) expected.push_back(Bits(v));
  }
  expected.insert(expected.end(), {0x0000092B, 0});
  EXPECT_THAT(Take(), ElementsAreArray(expected));
}

TEST_F(FastPaths, APrimitiveThatFitsOnlyAfterAFlushIsWrittenIntoTheNextBuffer) {
  MakeElements(3, false);
  FillUpTo(10);
  Take();
  G3DrawArraysPosition(ctx(), GL_TRIANGLES, 0, 3);
  const Words words = Take();
  ASSERT_GE(words.size(), 14u);
  EXPECT_THAT(Words(words.end() - 14, words.end()),
              ElementsAreArray(Concat({{0x00000821, 0x4, 0xC0082D00}, Positions(0, 3), {0x0000092B, 0}})));
  EXPECT_EQ(calls.begins, 0);
}

// Pairs that draw nothing are skipped, one too large for an empty buffer goes through the immediate entries, and the
// pairs after it are still drawn on the fast path.
TEST_F(FastPaths, MultiDrawsSkipEmptyPairsAndSendTooLargeOnesTheGenericWay) {
  MakeElements(8000, false);
  const GLint firsts[] = {0, 3, -1, 0, 6};
  const GLsizei counts[] = {3, 0, 3, 7000, 4};
  Take();
  G3MultiDrawArraysPosition(ctx(), GL_TRIANGLES, firsts, counts, 5);
  EXPECT_THAT(Take(), ElementsAreArray(Concat({{0x00000821, 0x4, 0xC0082D00},
                                               Positions(0, 3),
                                               {0x0000092B, 0, 0x00000821, 0x4, 0xC0082D00},
                                               Positions(6, 3),
                                               {0x0000092B, 0}})));
  EXPECT_EQ(calls.begins, 1);
  EXPECT_EQ(calls.ends, 1);
  EXPECT_EQ(calls.vertices, 6999);
}

}  // namespace
}  // namespace zrv::test
