/*
 * Tests, reads and clears depths through procedures chosen for the buffer's width.
 * IcdInitDepthBuffer fixes the layout and fills the record; SwPickDepthTestProc then turns the
 * depth state into one index, which picks both the single-pixel test, kept in the record, and the
 * span test, kept in the pipeline. Both tests end in TestAndStoreDepth, so they agree on
 * comparison, write mask and the stencil bits they leave alone.
 */
#include "opengl/swrast/buffers/depth.h"

#include <algorithm>
#include <utility>

#include "common/numeric.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/depth_buffer_record.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/swrast/buffers/addressing.h"
#include "opengl/swrast/buffers/depth_test.h"
#include "opengl/swrast/validation.h"

namespace zrv::gl {
namespace {

constexpr auto kDepthAddress = &LayerSurfaceSlots::GetDepthAddress;

constexpr int32_t kNarrowBits = 16;

template <int32_t kIndex>
bool TestPixel(SwDepthBufferRecord& record, int32_t x, int32_t y, uint32_t z) {
  // A position without a pixel fails the test. Unlike TestSpan this does not clamp z, so it must
  // not exceed the record's maximum, or its high bits would land outside the depth field.
  std::byte* pixel = FindPixel(record, kDepthAddress, x, y);
  const DepthField field(record);
  return pixel && TestAndStoreDepth<kIndex>(pixel, field.Place(z), field.mask);
}

// Depths are clamped, for polygon offset and rounding can both take them out of range.
template <int32_t kIndex>
[[gnu::flatten]] bool TestSpan(GlContext& ctx) {
  const SwDepthBufferRecord& record = ctx.buffers->depth;
  SwSpan& span = ctx.pipeline->span;
  return WithSpanAddresses(record, kDepthAddress, span, [&](auto addressOf) {
    return span.mask.KeepIf([addressOf, field = DepthField(record), maximum = int64_t{record.maximum}, start = span.z,
                             step = span.dzDx](int32_t i) {
      // Each z is computed from the start, so fragments already dead need no stepping. The shift
      // rounds down: a z just below zero becomes -1, which the clamp turns into 0 before the cast
      // to unsigned.
      const int64_t z = std::clamp<int64_t>((start + i * step) >> kDepthFractionBits, 0, maximum);
      return TestAndStoreDepth<kIndex>(addressOf(i), field.Place(static_cast<uint32_t>(z)), field.mask);
    });
  });
}

constexpr auto SW_DEPTH_SPAN_COMPARE = []<int32_t... kIndex>(std::integer_sequence<int32_t, kIndex...>) {
  return std::array{&TestSpan<kIndex>...};
}
(std::make_integer_sequence<int32_t, kDepthTestCount>{});

constexpr auto SW_DEPTH_PIXEL_TESTS = []<int32_t... kIndex>(std::integer_sequence<int32_t, kIndex...>) {
  return std::array{&TestPixel<kIndex>...};
}
(std::make_integer_sequence<int32_t, kDepthTestCount>{});

void SelectDepthTest(SwDepthBufferRecord& record, int32_t index) {
  record.DepthPixelTest = SW_DEPTH_PIXEL_TESTS[index];
}

template <typename Word>
uint32_t ReadDepth(const SwDepthBufferRecord& record, int32_t x, int32_t y) {
  const std::byte* pixel = FindPixel(record, kDepthAddress, x, y);
  const DepthField field(record);
  // The result is the bare field, not a fragment's z: the farthest 16-bit depth reads as 0xFFFF,
  // though z runs to 0xFFFF0000.
  return pixel ? (LoadUnaligned<Word>(pixel) & field.mask) >> field.position : 0;
}

template <typename Word>
void ClearDepth(SwDepthBufferRecord& record) {
  if (!record.buffer) return;
  const DepthField field(record);
  // For 16 bits, a clear value of 0.5 scales to 0x7FFF8000, and Place drops the low half to leave
  // 0x7FFF.
  const uint32_t value = field.Place(SwScaleDepth(record, record.context->depth->clearValue));
  ClearOwnedRects(record, SW_ACCESS_DEPTH, [&](const Rect& rect) {
    ForEachPixel(record, kDepthAddress, rect, [value, kept = ~field.mask](std::byte* pixel, int32_t, int32_t) {
      StoreUnaligned(pixel, static_cast<Word>((LoadUnaligned<Word>(pixel) & kept) | value));
    });
  });
}

// `maximum` is on the scale of a fragment's z, before `shift` bits are dropped to fit the field.
struct DepthLayout {
  int32_t bits;
  uint32_t maximum;
  uint32_t shift;
};
constexpr DepthLayout kDepth16{kNarrowBits, 0xFFFF0000, 16};
constexpr DepthLayout kDepth24{24, 0xFFFFFF, 0};
constexpr DepthLayout kDepth32{32, 0xFFFFFF70, 0};

}  // namespace

void IcdInitDepthBuffer(SwDepthBufferRecord& record, GlContext& ctx) {
  SwInitBufferRecord(record);
  const int32_t bits = ctx.ancillaryFormat->depthBits;
  // The same limit of 16 bits must decide the word here and in SwDepthTestIndex, or clears and
  // tests would access words of different sizes.
  const bool narrow = bits <= kDepth16.bits;
  const DepthLayout& layout = narrow ? kDepth16 : bits <= kDepth24.bits ? kDepth24 : kDepth32;
  record.bits = layout.bits;
  record.maximum = layout.maximum;
  record.shift = layout.shift;
  record.ClearBuffer = narrow ? ClearDepth<uint16_t> : ClearDepth<uint32_t>;
  record.ReadDepth = narrow ? ReadDepth<uint16_t> : ReadDepth<uint32_t>;
  record.SelectDepthTestProc = SelectDepthTest;
}

void SwSetSpanDepthFunc(GlContext& ctx, SwDepthBufferRecord& record) { record.depthFunction = ctx.depth->function; }

int32_t SwDepthTestIndex(const GlContext& ctx) {
  const SwDepthBufferRecord& record = ctx.buffers->depth;
  // With GL_LESS, writes off and 24 bits, this gives 1 + 8 + 16 = 25.
  return static_cast<int32_t>(record.depthFunction - GL_NEVER) + (ctx.depth->writeMask ? 0 : kDepthWithoutWrite) +
         (record.bits > kNarrowBits ? kDepthWideWords : 0);
}

int32_t SwPickDepthTestProc(GlContext& ctx) {
  // The procedures stay as they were when the test is off. The 0 returned is also a valid index,
  // so it does not show that the test is off.
  if (!ctx.pipeline->Has(RASTER_DEPTH_TEST)) return 0;
  SwDepthBufferRecord& record = ctx.buffers->depth;
  // The index is built from the record's copy of the function, so the copy must come first.
  SwSetSpanDepthFunc(ctx, record);

  const int32_t index = SwDepthTestIndex(ctx);
  record.SelectDepthTestProc(record, index);
  ctx.pipeline->DepthTestProc = SW_DEPTH_SPAN_COMPARE[index];
  return index;
}

}  // namespace zrv::gl
