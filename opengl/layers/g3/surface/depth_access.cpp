/*
 * Tests, reads and writes single depth and stencil pixels for the software rasteriser. The install
 * function puts the procedures into the context's records; the selector then picks a depth test
 * from a table holding one template instance for each word width, depth function and write
 * setting. Pixels are found through the context's address slots, and where none is found, reads
 * give 0 and stencil writes do nothing. With 24-bit depth, each word also holds the stencil byte,
 * so a write to either must keep the other's bits.
 */
#include "opengl/layers/g3/surface/depth_access.h"

#include <utility>

#include "common/numeric.h"
#include "opengl/context/context.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/stencil_state.h"
#include "opengl/swrast/buffers/addressing.h"

namespace zrv::gl {
namespace {

constexpr auto kDepthAddress = &LayerSurfaceSlots::GetDepthAddress;
constexpr auto kStencilAddress = &LayerSurfaceSlots::GetStencilAddress;

constexpr int32_t kNarrowBits = 16;
constexpr int32_t kSharedDepthSize = 24;  // Beside the stencil byte, which is the first of the word.
constexpr uint32_t kStencilBits = 8;
constexpr uint32_t kStencilMask = 0xFF;
constexpr int32_t kWithoutWrite = 8;
constexpr int32_t kWideWords = 16;
constexpr int32_t kFunctions = 8;

bool SharesWithStencil(const GlContext& ctx) { return ctx.ancillaryFormat->depthBits == kSharedDepthSize; }

template <typename Word>
void CallWriteHook(GlContext& ctx, int32_t x, int32_t y, std::byte* pixel) {
  const G3ContextState& state = G3(ctx);
  // The word size picks the hook, and an empty hook means that nothing follows the write.
  const G3DepthWriteHook hook = sizeof(Word) == sizeof(uint16_t) ? state.DepthWriteHook16 : state.DepthWriteHook32;
  if (hook) hook(ctx, x, y, pixel);
}

constexpr bool Passes(GLenum function, uint32_t incoming, uint32_t stored) {
  switch (function) {
    case GL_LESS: return incoming < stored;
    case GL_EQUAL: return incoming == stored;
    case GL_LEQUAL: return incoming <= stored;
    case GL_GREATER: return incoming > stored;
    case GL_NOTEQUAL: return incoming != stored;
    case GL_GEQUAL: return incoming >= stored;
    case GL_ALWAYS: return true;
    default: return false;
  }
}

// One pixel's test of a 16-bit buffer, or of a 32-bit one, whose depth lies above the stencil byte when the pixel
// format has 24 bits of it.
template <typename Word, GLenum kFunction, bool kWrite>
bool TestDepth(SwDepthBufferRecord& record, int32_t x, int32_t y, uint32_t z) {
  // These two cases are settled without looking for the pixel, so GL_ALWAYS without writes passes
  // even where FindPixel would answer null. The other functions fail there.
  if constexpr (kFunction == GL_NEVER) return false;
  if constexpr (kFunction == GL_ALWAYS && !kWrite) return true;
  // The mask keeps the shift count within 0 to 31, since shifting a 32-bit value by 32 or more is
  // undefined.
  const uint32_t incoming = z >> (record.shift & 31);
  std::byte* pixel = FindPixel(record, kDepthAddress, x, y);
  if (pixel == nullptr) return false;
  GlContext& ctx = *record.context;

  const uint32_t word = LoadUnaligned<Word>(pixel);
  uint32_t stored = word;
  uint32_t compared = incoming;
  bool shared = false;
  if constexpr (sizeof(Word) == sizeof(uint16_t)) {
    // Compares just the bits that a 16-bit word can store.
    compared = incoming & 0xFFFF;
  } else {
    shared = SharesWithStencil(ctx);
    // The incoming value is not cut to 24 bits here, so the record's shift must already have
    // brought it to that range.
    if (shared) stored = word >> kStencilBits;
  }
  if (!Passes(kFunction, compared, stored)) return false;
  if constexpr (kWrite) {
    // The stencil byte is carried over from the word read above. With 0x12345678 stored, the depth
    // is 0x123456 and the stencil 0x78; an incoming 0x100000 passes GL_LESS and leaves 0x10000078.
    const uint32_t value = shared ? (word & kStencilMask) | (incoming << kStencilBits) : compared;
    StoreUnaligned(pixel, static_cast<Word>(value));
    CallWriteHook<Word>(ctx, x, y, pixel);
  }
  return true;
}

// Decodes a table index at compile time, relying on the eight GL depth functions having
// consecutive values from GL_NEVER. Index 11 is 8 + 3: 16-bit words, no write, GL_LEQUAL. Index 17
// is 16 + 1: 32-bit words, written, GL_LESS.
template <int32_t kIndex>
constexpr SwDepthBufferRecord::PixelTest kTest =
    &TestDepth<std::conditional_t<(kIndex & kWideWords) != 0, uint32_t, uint16_t>, GL_NEVER + kIndex % kFunctions,
               (kIndex & kWithoutWrite) == 0>;

}  // namespace

// Expands kTest for 0 to 31 in order, so an entry's position is the index it was decoded from.
const std::array<SwDepthBufferRecord::PixelTest, 32> G3_DEPTH_TEST_TABLE =
    []<int32_t... kIndex>(std::integer_sequence<int32_t, kIndex...>) {
  return std::array<SwDepthBufferRecord::PixelTest, 32>{kTest<kIndex>...};
}
(std::make_integer_sequence<int32_t, 32>{});

// The remainder keeps an out-of-range index inside the table: 35 selects entry 3.
void G3SelectDepthTestProc(SwDepthBufferRecord& record, int32_t index) {
  record.DepthPixelTest = G3_DEPTH_TEST_TABLE[static_cast<size_t>(index) % G3_DEPTH_TEST_TABLE.size()];
}

uint32_t G3ReadDepth16(const SwDepthBufferRecord& record, int32_t x, int32_t y) {
  const std::byte* pixel = FindPixel(record, kDepthAddress, x, y);
  return pixel ? LoadUnaligned<uint16_t>(pixel) : 0;
}

// Only a 24-bit depth shares its word; a 32-bit one is the whole word, as the tests compare it.
uint32_t G3ReadDepth24(const SwDepthBufferRecord& record, int32_t x, int32_t y) {
  const std::byte* pixel = FindPixel(record, kDepthAddress, x, y);
  if (pixel == nullptr) return 0;
  const uint32_t word = LoadUnaligned<uint32_t>(pixel);
  return SharesWithStencil(*record.context) ? word >> kStencilBits : word;
}

// The stencil is the first byte at the pixel's address, the low 8 bits of the little-endian word
// whose upper 24 hold the depth.
uint32_t G3ReadStencil(const SwStencilBufferRecord& record, int32_t x, int32_t y) {
  const std::byte* pixel = FindPixel(record, kStencilAddress, x, y);
  return pixel ? std::to_integer<uint32_t>(*pixel) : 0;
}

void G3WriteStencilMasked(SwStencilBufferRecord& record, int32_t x, int32_t y, uint32_t value) {
  std::byte* pixel = FindPixel(record, kStencilAddress, x, y);
  if (pixel == nullptr) return;
  // Cutting the write mask to 8 bits also drops higher bits of the value. With 0xA5 stored, mask
  // 0x0F and value 0x3C, the result is 0xA0 | 0x0C = 0xAC.
  const uint32_t mask = static_cast<uint32_t>(record.context->stencil->writeMask) & kStencilMask;
  const uint32_t stored = std::to_integer<uint32_t>(*pixel);
  *pixel = static_cast<std::byte>((stored & ~mask) | (value & mask));
}

// A record is touched only if the pixel format has that buffer. DepthPixelTest is not set here but
// by the installed selector, when it is called.
void G3InstallDepthStencilAccess(GlContext& ctx) {
  const bool shared = SharesWithStencil(ctx);
  if (ctx.ancillaryFormat->hasDepth) {
    SwDepthBufferRecord& depth = ctx.buffers->depth;
    // The generic span tests and clears find the depth where the chip keeps it.
    depth.fieldShift = shared ? kStencilBits : 0;
    depth.SelectDepthTestProc = G3SelectDepthTestProc;
    // The reader goes by the record's own bits, while the word width of a test comes from the
    // index given to the selector.
    depth.ReadDepth = depth.bits <= kNarrowBits ? G3ReadDepth16 : G3ReadDepth24;
  }
  if (ctx.ancillaryFormat->hasStencil) {
    SwStencilBufferRecord& stencil = ctx.buffers->stencil;
    stencil.byteOffset = 0;
    stencil.ReadStencil = G3ReadStencil;
    stencil.WriteStencilMasked = G3WriteStencilMasked;
  }
}

}  // namespace zrv::gl
