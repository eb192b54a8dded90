// The array commands of the hardware transform path: their errors, the per-layout emitters they reach, and the
// immediate draws they fall back on without a layout.
#include "opengl/layers/g2/draw/array_entries.h"
#include "opengl/state/dispatch_table.h"
#include "tests/opengl/layers/g2_arrays/arrays_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::SizeIs;

// A fixture of 64 elements whose layout has a normal and a colour of four floats. Settle runs
// last, once the elements and the layout are in place, so that the tests start with that state
// dealt with. A vertex of this layout is 13 words: five of colour, four of normal and four of
// position.
class ArrayEntries : public ArraysTest {
 protected:
  void SetUp() override {
    ArraysTest::SetUp();
    MakeElements(64);
    UseLayout(G2_FAST_PATH_NORMAL | G2_FAST_PATH_COLOR_FLOAT4);
    Settle();
  }
};

TEST_F(ArrayEntries, BadListsAreRefusedWithTheirErrorsAndDrawNothing) {
  const GLint firsts[] = {0};
  const GLsizei counts[] = {3};
  const GLubyte indices[] = {0, 1, 2};
  const void* lists[] = {indices};
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas of the table cannot capture; the three lists reach
    // them as arguments, and each ignores the one that it has no use for.
    void (*call)(const GLint*, const GLsizei*, const void* const*);
    GLenum error;
  };
  const Case cases[] = {
      {"negative list", [](const GLint* f, const GLsizei* c, auto) { G2MultiDrawArrays(GL_POINTS, f, c, -1); },
       GL_INVALID_VALUE},
      {"empty list", [](const GLint* f, const GLsizei* c, auto) { G2MultiDrawArrays(GL_POINTS, f, c, 0); },
       GL_NO_ERROR},
      {"mode", [](const GLint* f, const GLsizei* c, auto) { G2MultiDrawArrays(GL_POLYGON + 1, f, c, 1); },
       GL_INVALID_ENUM},
      {"indexed mode",
       [](auto, const GLsizei* c, const void* const* l) {
         G2MultiDrawElements(GL_POLYGON + 1, c, GL_UNSIGNED_BYTE, l, 1);
       },
       GL_INVALID_ENUM},
      {"index type",
       [](auto, const GLsizei* c, const void* const* l) { G2MultiDrawElements(GL_POINTS, c, GL_FLOAT, l, 1); },
       GL_INVALID_ENUM},
      {"negative indexed list",
       [](auto, const GLsizei* c, const void* const* l) { G2MultiDrawElements(GL_POINTS, c, GL_UNSIGNED_BYTE, l, -1); },
       GL_INVALID_VALUE},
  };
  // glGetError clears the error that it returns, so each case starts without one and the order of
  // the table does not matter.
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_THAT(Emitted([&] { each.call(firsts, counts, lists); }), SizeIs(0));
    EXPECT_EQ(glGetError(), each.error);
  }

  // Inside glBegin both commands are refused. GL holds the first error until it is read, so one
  // glGetError after glEnd answers for the two calls.
  glBegin(GL_POINTS);
  G2MultiDrawArrays(GL_POINTS, firsts, counts, 1);
  G2MultiDrawElements(GL_POINTS, counts, GL_UNSIGNED_BYTE, lists, 1);
  glEnd();
  EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
  EXPECT_THAT(Drawn(), SizeIs(0));
}

TEST_F(ArrayEntries, WithALayoutEachDrawOfTheListIsOnePrimitiveOfItsElements) {
  const GLint firsts[] = {2, 9};
  const GLsizei counts[] = {4, 8};
  G2MultiDrawArrays(GL_QUADS, firsts, counts, 2);
  const GLushort indices[] = {7, 3, 40};
  const void* lists[] = {indices};
  const GLsizei indexCounts[] = {3};
  G2MultiDrawElements(GL_TRIANGLES, indexCounts, GL_UNSIGNED_SHORT, lists, 1);
  EXPECT_EQ(glGetError(), GL_NO_ERROR);

  const auto drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(3));
  // First 2 with count 4 names 2 to 5, first 9 with count 8 names 9 to 16 as two quads in one
  // draw, and the index list comes out in its own order.
  const std::vector<std::vector<size_t>> named = {{2, 3, 4, 5}, {9, 10, 11, 12, 13, 14, 15, 16}, {7, 3, 40}};
  for (size_t d = 0; d < named.size(); ++d) {
    ASSERT_THAT(drawn[d].vertices, SizeIs(named[d].size()));
    for (size_t j = 0; j < named[d].size(); ++j) ExpectElement(drawn[d].vertices[j], named[d][j]);
  }
}

// What the immediate draws were given.
struct Immediate {
  // Static, because the entries of a dispatch table are plain functions and their replacements
  // have no capture to record into.
  static inline std::vector<std::pair<GLint, GLsizei>> arrays;
  static inline std::vector<GLsizei> elements;
};

TEST_F(ArrayEntries, WithoutALayoutEachNonEmptyDrawGoesThroughTheImmediateDraws) {
  Layer().fastPathFormat = G2_FAST_PATH_NONE;
  // The whole table is copied, so that both replaced entries are put back in one assignment before
  // the checks.
  const DispatchTable saved = *ctx->immediate;
  ctx->immediate->glDrawArrays = [](GLenum, GLint first, GLsizei count) {
    Immediate::arrays.emplace_back(first, count);
  };
  ctx->immediate->glDrawElements = [](GLenum, GLsizei count, GLenum, const void*) {
    Immediate::elements.push_back(count);
  };
  const GLint firsts[] = {1, 2, 3};
  // One positive, one zero and one negative count: of the three draws just the first, from 1 with
  // 5 vertices, may reach the immediate entries.
  const GLsizei counts[] = {5, 0, -4};
  const GLubyte indices[] = {0, 1, 2, 3, 4};
  const void* lists[] = {indices, indices, indices};
  G2MultiDrawArrays(GL_LINES, firsts, counts, 3);
  G2MultiDrawElements(GL_LINES, counts, GL_UNSIGNED_BYTE, lists, 3);
  *ctx->immediate = saved;
  EXPECT_THAT(Immediate::arrays, ElementsAre(std::pair{1, 5}));
  EXPECT_THAT(Immediate::elements, ElementsAre(5));
}

TEST_F(ArrayEntries, AnArrayElementTakesTheEmitterOfTheLayout) {
  const Element& e = elements[6];
  Layer().fastPathFormat = G2_FAST_PATH_COLOR_FLOAT4;
  EXPECT_THAT(Emitted([] { G2ArrayElement(6); }), SizeIs(G2FastPathVertexWords(G2_FAST_PATH_COLOR_FLOAT4)));
  Layer().fastPathFormat = G2_FAST_PATH_COLOR_FLOAT4 | G2_FAST_PATH_NORMAL;
  const auto words = Emitted([] { G2ArrayElement(6); });
  ASSERT_THAT(words, SizeIs(13));
  // The header and four floats of the colour are words 0 to 4, so the normal's header is word 5
  // and its x is word 6.
  EXPECT_EQ(words[5], 0x208C4u);
  EXPECT_EQ(std::bit_cast<float>(words[6]), e.normal[0]);
}

}  // namespace
}  // namespace zrv::test
