/*
 * Keeps stencil values in the buffer, one byte per pixel, and runs the stencil stages of spans and
 * single fragments. SwBuildStencilTables works out beforehand, for every stored value and both
 * faces, the test's outcome and the result of each operation, so a fragment costs only lookups. A
 * span first goes through SwSpanStencilTest, which settles the failures; the survivors are then
 * updated by SwSpanStencilPass, or by SwSpanDepthStencilTest where depth is tested too. The tables
 * hold copies of the state, so they must be rebuilt when it changes.
 */
#include "opengl/swrast/buffers/stencil.h"

#include <GL/glext.h>

#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/stencil_buffer_record.h"
#include "opengl/state/stencil_state.h"
#include "opengl/swrast/buffers/addressing.h"
#include "opengl/swrast/buffers/compare.h"

namespace zrv::gl {
namespace {

constexpr auto kStencilAddress = &LayerSurfaceSlots::GetStencilAddress;

// Beside 24 bits of depth, the stencil value is the last byte of the word.
constexpr int32_t kSharingDepthBits = 24;
constexpr int32_t kSharedByteOffset = 3;

// The reference points into the pixel itself, so assigning to it changes the buffer, and only that
// byte.
uint8_t& ValueIn(const SwStencilBufferRecord& record, std::byte* pixel) {
  return *reinterpret_cast<uint8_t*>(pixel + record.byteOffset);
}

// With a mask of 0x0F, writing 0x3C over 0xA5 gives 0xAC: the high half is kept and the low half
// replaced.
uint8_t ThroughWriteMask(const StencilState& state, uint32_t stored, uint32_t value) {
  const auto mask = static_cast<uint32_t>(state.writeMask);
  return static_cast<uint8_t>((stored & ~mask) | (value & mask));
}

// With `largest` 255, GL_INCR keeps 255 while GL_INCR_WRAP_EXT takes it to 0, and GL_DECR_WRAP_EXT
// takes 0 to 255, as unsigned subtraction wraps before the mask. GL_KEEP falls to the default.
uint32_t Operate(GLenum op, uint32_t stored, uint32_t reference, uint32_t largest) {
  switch (op) {
    case GL_ZERO: return 0;
    case GL_REPLACE: return reference;
    case GL_INCR: return stored == largest ? largest : stored + 1;
    case GL_DECR: return stored == 0 ? 0 : stored - 1;
    case GL_INVERT: return ~stored & largest;
    case GL_INCR_WRAP_EXT: return (stored + 1) & largest;
    case GL_DECR_WRAP_EXT: return (stored - 1) & largest;
    default: return stored;
  }
}

uint32_t ReadStencil(const SwStencilBufferRecord& record, int32_t x, int32_t y) {
  std::byte* pixel = FindPixel(record, kStencilAddress, x, y);
  return pixel ? ValueIn(record, pixel) : 0;
}

void WriteStencilMasked(SwStencilBufferRecord& record, int32_t x, int32_t y, uint32_t value) {
  if (std::byte* pixel = FindPixel(record, kStencilAddress, x, y)) {
    uint8_t& stored = ValueIn(record, pixel);
    stored = ThroughWriteMask(*record.context->stencil, stored, value);
  }
}

void ClearStencil(SwStencilBufferRecord& record) {
  if (!record.buffer) return;
  ClearOwnedRects(record, SW_ACCESS_STENCIL, [&](const Rect& rect) {
    ForEachPixel(record, kStencilAddress, rect,
                 [&record, state = *record.context->stencil](std::byte* pixel, int32_t, int32_t) {
                   // Clearing obeys the write mask, so the old value has to be read for the bits
                   // that stay.
                   uint8_t& stored = ValueIn(record, pixel);
                   stored = ThroughWriteMask(state, stored, state.clearValue);
                 });
  });
}

// Calls `visit(index, stored value)` for the fragments of a mask.
template <typename Visitor>
void ForEachValue(GlContext& ctx, const FragmentMask& mask, Visitor visit) {
  const SwStencilBufferRecord& record = ctx.buffers->stencil;
  WithSpanAddresses(record, kStencilAddress, ctx.pipeline->span,
                    [&](auto addressOf) { mask.ForEach([&](int32_t i) { visit(i, ValueIn(record, addressOf(i))); }); });
}

}  // namespace

void SwInitStencilBuffer(SwStencilBufferRecord& record, GlContext& ctx) {
  SwInitBufferRecord(record);
  record.byteOffset = ctx.ancillaryFormat->depthBits == kSharingDepthBits ? kSharedByteOffset : 0;
  record.ClearBuffer = ClearStencil;
  record.ReadStencil = ReadStencil;
  record.WriteStencilMasked = WriteStencilMasked;
}

// The two faces share the reference and the masks.
void SwBuildStencilTables(GlContext& ctx) {
  SwStencilBufferRecord& record = ctx.buffers->stencil;
  const StencilState& state = *ctx.stencil;
  // Capped at a byte, since the stored byte indexes the tables.
  const uint32_t largest = LowBits(ctx.ancillaryFormat->stencilBits) & UINT8_MAX;
  const uint32_t valueMask = state.valueMask & largest;

  for (const Face side : {kFrontFace, kBackFace}) {
    const StencilFaceState& face = state.faces[side];
    SwStencilBufferRecord::FaceTables& tables = record.faceTables[side];
    for (uint32_t stored = 0; stored <= largest; ++stored) {
      const auto after = [&](GLenum op) {
        // The write mask is already applied in the tables, so their users store an entry as it is.
        return ThroughWriteMask(state, stored, Operate(op, stored, state.reference, largest));
      };
      // The reference stands on the left: with GL_LESS, a reference of 3 passes where 5 is stored.
      tables.stencilTestTable[stored] = SwCompare(face.function, state.reference & valueMask, stored & valueMask);
      tables.stencilFailTable[stored] = after(face.failOp);
      tables.depthFailTable[stored] = after(face.depthFailOp);
      tables.depthPassTable[stored] = after(face.depthPassOp);
    }
  }
}

// Selects a face for as long as the object lives. The destructor returns to the front face, not to
// the one selected before, so an inner object would end an outer one's choice.
SwStencilFace::SwStencilFace(GlContext& ctx, Face face) : record_(ctx.buffers->stencil) { record_.drawnFace = face; }
SwStencilFace::~SwStencilFace() { record_.drawnFace = kFrontFace; }

bool SwTestStencil(const SwStencilBufferRecord& record, int32_t x, int32_t y) {
  // Changes nothing, so the caller applies the fail operation with SwApplyStencilOp. A position
  // without a pixel is tested as a stored 0.
  return record.Tables().stencilTestTable[ReadStencil(record, x, y)] != 0;
}

void SwApplyStencilOp(SwStencilBufferRecord& record, const SwStencilBufferRecord::Table& op, int32_t x, int32_t y) {
  if (std::byte* pixel = FindPixel(record, kStencilAddress, x, y)) {
    uint8_t& stored = ValueIn(record, pixel);
    stored = op[stored];
  }
}

bool SwSpanStencilTest(GlContext& ctx) {
  const SwStencilBufferRecord& record = ctx.buffers->stencil;
  const SwStencilBufferRecord::FaceTables& tables = record.Tables();
  SwSpan& span = ctx.pipeline->span;
  return WithSpanAddresses(record, kStencilAddress, span, [&](auto addressOf) {
    return span.mask.KeepIf([&](int32_t i) {
      uint8_t& stored = ValueIn(record, addressOf(i));
      // Passing fragments keep their value for now, because their operation may depend on the
      // depth test still to come.
      if (tables.stencilTestTable[stored]) return true;
      stored = tables.stencilFailTable[stored];
      return false;
    });
  });
}

bool SwSpanStencilPass(GlContext& ctx) {
  const SwStencilBufferRecord::Table& op = ctx.buffers->stencil.Tables().depthPassTable;
  ForEachValue(ctx, ctx.pipeline->span.mask, [&](int32_t, uint8_t& stored) { stored = op[stored]; });
  // No fragment is dropped here, so the span goes on.
  return false;
}

bool SwSpanDepthStencilTest(GlContext& ctx) {
  const SwStencilBufferRecord::FaceTables& tables = ctx.buffers->stencil.Tables();
  const FragmentMask& survivors = ctx.pipeline->span.mask;
  // This must be a copy: the depth test removes fragments from the span's mask, and those it
  // removed still need their depth-fail operation. If 0, 1 and 2 were tested and 1 fell, 0 and 2
  // take depthPassTable and 1 takes depthFailTable.
  const FragmentMask tested = survivors;
  const bool noneLeft = ctx.pipeline->DepthTestProc(ctx);
  // Runs even when no fragment is left, for then every tested one has a depth failure to record.
  ForEachValue(ctx, tested, [&](int32_t i, uint8_t& stored) {
    stored = (survivors.IsAlive(i) ? tables.depthPassTable : tables.depthFailTable)[stored];
  });
  return noneLeft;
}

}  // namespace zrv::gl
