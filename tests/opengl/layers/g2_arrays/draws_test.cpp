// The array draws of every layout and mode, in runs of draws that fill several streams: what the card decodes is
// each primitive once, in order, with exactly the elements' values.
#include <numeric>

#include "opengl/kernel/device/flush.h"
#include "opengl/state/command_cursor.h"
#include "tests/opengl/layers/g2_arrays/arrays_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::SizeIs;

constexpr size_t kElements = 700;
constexpr GLsizei kCount = 600;  // A multiple of 12: whole primitives of every mode.
constexpr GLenum kIndexTypes[] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT};

// An index list of each type: the bytes name elements below 256, the wider types also elements above 255.
struct Indices {
  Indices(size_t count, size_t seed) {
    for (size_t j = 0; j < count; ++j) {
      const auto low = static_cast<uint8_t>(7 * j + seed);
      bytes.push_back(low);
      wide.push_back(low + (j % 2 == 0 ? 0 : 300));
    }
    shorts.assign(wide.begin(), wide.end());
  }
  const void* Of(GLenum type) const {
    if (type == GL_UNSIGNED_INT) return wide.data();
    if (type == GL_UNSIGNED_SHORT) return shorts.data();
    return bytes.data();
  }
  std::vector<uint32_t> Named(GLenum type) const {
    if (type == GL_UNSIGNED_BYTE) return {bytes.begin(), bytes.end()};
    return wide;
  }

  std::vector<uint8_t> bytes;
  std::vector<uint16_t> shorts;
  std::vector<uint32_t> wide;
};

class ArrayDraws : public ArraysTest, public ::testing::WithParamInterface<G2FastPathFormat> {
 protected:
  void SetUp() override {
    ArraysTest::SetUp();
    MakeElements(kElements);
    UseLayout(GetParam());
  }

  void ExpectDraw(const sim::Draw& draw, sim::Primitive primitive, const std::vector<uint32_t>& named) {
    EXPECT_EQ(draw.primitive, primitive);
    ASSERT_THAT(draw.vertices, SizeIs(named.size()));
    for (size_t j = 0; j < named.size(); ++j) ExpectElement(draw.vertices[j], named[j]);
  }

  static std::vector<uint32_t> Run(uint32_t first, size_t count) {
    std::vector<uint32_t> run(count);
    std::iota(run.begin(), run.end(), first);
    return run;
  }
};

TEST_P(ArrayDraws, DrawArraysOfEveryModeDecodeToTheirElements) {
  for (const auto& [mode, primitive] : kModes) G2DrawArraysEmitters[layout](*ctx, mode, mode * 9, kCount);
  const auto drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(std::size(kModes)));
  for (size_t m = 0; m < std::size(kModes); ++m) {
    SCOPED_TRACE(m);
    ExpectDraw(drawn[m], kModes[m].second, Run(kModes[m].first * 9, kCount));
  }
}

TEST_P(ArrayDraws, DrawElementsOfEveryModeAndIndexTypeDecodeToTheNamedElements) {
  const Indices indices(kCount, 3);
  for (GLenum type : kIndexTypes) {
    SCOPED_TRACE(type);
    for (const auto& [mode, primitive] : kModes) {
      G2DrawElementsEmitters[layout](*ctx, mode, kCount, type, indices.Of(type));
    }
    const auto drawn = Drawn();
    ASSERT_THAT(drawn, SizeIs(std::size(kModes)));
    const std::vector<uint32_t> named = indices.Named(type);
    for (size_t m = 0; m < std::size(kModes); ++m) ExpectDraw(drawn[m], kModes[m].second, named);
  }
}

// The counts are taken as they stand, not rounded to whole primitives; empty and negative ones draw nothing.
TEST_P(ArrayDraws, MultiDrawsMakeOnePrimitiveOfEachNonEmptyDraw) {
  const GLint firsts[] = {5, 0, 40, 77, 1};
  const GLsizei counts[] = {301, 0, 7, -2, 250};
  for (const auto& [mode, primitive] : kModes) G2MultiDrawArraysEmitters[layout](*ctx, mode, firsts, counts, 5);
  auto drawn = Drawn();
  ASSERT_THAT(drawn, SizeIs(3 * std::size(kModes)));
  for (size_t m = 0; m < std::size(kModes); ++m) {
    SCOPED_TRACE(m);
    ExpectDraw(drawn[3 * m], kModes[m].second, Run(5, 301));
    ExpectDraw(drawn[3 * m + 1], kModes[m].second, Run(40, 7));
    ExpectDraw(drawn[3 * m + 2], kModes[m].second, Run(1, 250));
  }

  const Indices a(301, 1), b(250, 2);
  for (GLenum type : kIndexTypes) {
    SCOPED_TRACE(type);
    const void* lists[] = {a.Of(type), nullptr, b.Of(type), nullptr, a.Of(type)};
    const GLsizei elementCounts[] = {301, 0, 250, -1, 5};
    for (const auto& [mode, primitive] : kModes) {
      G2MultiDrawElementsEmitters[layout](*ctx, mode, elementCounts, type, lists, 5);
    }
    drawn = Drawn();
    ASSERT_THAT(drawn, SizeIs(3 * std::size(kModes)));
    const std::vector<uint32_t> first = a.Named(type), second = b.Named(type);
    for (size_t m = 0; m < std::size(kModes); ++m) {
      ExpectDraw(drawn[3 * m], kModes[m].second, first);
      ExpectDraw(drawn[3 * m + 1], kModes[m].second, second);
      ExpectDraw(drawn[3 * m + 2], kModes[m].second, {first.begin(), first.begin() + 5});
    }
  }
}

// Single elements inside a primitive, enough of them to fill several streams: each stream's vertices are the next
// elements. The wrap closes the primitive and opens it again in the new stream.
TEST_P(ArrayDraws, SingleElementsDecodeToTheirElementsAcrossStreams) {
  constexpr uint32_t kPrimitiveStart = 0x821, kPrimitiveEnd = 0x927, kLineStripStarted = 0x243;
  static int wraps;
  wraps = 0;
  Layer().wrapImmediatePrimitive = [](GlContext& ctx) {
    ++wraps;
    uint32_t*& out = ctx.cursor->CommandWritePointer;
    *out++ = kPrimitiveEnd, *out++ = 0;
    KifFlushCommandBuffer(ctx);
    *out++ = kPrimitiveStart, *out++ = kLineStripStarted;
  };
  glBegin(GL_LINE_STRIP);
  uint32_t*& out = ctx->cursor->CommandWritePointer;
  *out++ = kPrimitiveStart, *out++ = kLineStripStarted;
  constexpr size_t kVertices = 6000;
  for (size_t i = 0; i < kVertices; ++i) G2ArrayElementEmitters[layout](*ctx, static_cast<GLint>(i % kElements));
  *out++ = kPrimitiveEnd, *out++ = 0;
  glEnd();
  Layer().wrapImmediatePrimitive = nullptr;

  const auto drawn = Drawn();
  EXPECT_GE(wraps, 1);
  ASSERT_THAT(drawn, SizeIs(wraps + 1));
  size_t next = 0;
  for (const sim::Draw& draw : drawn) {
    EXPECT_EQ(draw.primitive, sim::Primitive::kLineStrip);
    for (const sim::DrawVertex& vertex : draw.vertices) ExpectElement(vertex, next++ % kElements);
  }
  EXPECT_EQ(next, kVertices);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, ArrayDraws, ::testing::Range<G2FastPathFormat>(0, kFastPathFormats));

}  // namespace
}  // namespace zrv::test
