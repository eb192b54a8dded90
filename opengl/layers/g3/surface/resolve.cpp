#include "opengl/layers/g3/surface/resolve.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <optional>

#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/frontend/services/drawable_services.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_regs.h"
#include "opengl/layers/g3/pixel/blit.h"
#include "opengl/layers/g3/pixel/surface_copies.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/layers/g3/surface/multisample.h"
#include "opengl/state/buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/dirty_bits.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/surface_selection.h"

namespace zrv::gl::g3 {
namespace {

struct Write {
  uint32_t reg;
  uint32_t value;
};

void Reg(PacketWriter& out, uint32_t r, uint32_t value) { out.Write(Register{r}, value); }
void Regs(PacketWriter& out, std::initializer_list<Write> writes) {
  for (const Write& w : writes) Reg(out, w.reg, w.value);
}

constexpr uint32_t kNoSamplesA = 0x66666666;
constexpr uint32_t kNoSamplesB = 0x06666666;
constexpr uint32_t kAllSamples = 0xFFFFFF;
constexpr uint32_t kResolveOnWrite = 1u << 10;
constexpr uint32_t kResolveModeBit = 1u << 9;
constexpr uint32_t kPitchBits = 0x3FFE;
constexpr uint32_t kAddressAlign = ~31u;
constexpr uint32_t kPointSubPixels = 6;  // a half side, in twelfths of a pixel
constexpr uint32_t kSampleFlushWord = 0x400300;
constexpr uint32_t kSampleFlushBusy = 1u << 22;
constexpr uint32_t kOnePoint = 0x10031;

uint32_t SampleMode(const BlitTarget& target) {
  const std::optional<G3SampleLayout> layout = G3SampleLayoutOf(target.samples);
  return layout ? layout->mode : 0;
}

uint32_t ResolveBits(const BlitTarget& target, bool onWrite) {
  if (!onWrite) return 0;
  return kResolveOnWrite | (target.resolveMode ? kResolveModeBit : 0);
}

}  // namespace

bool G3ResolvesClearOnWrite(uint32_t resolveKind) { return resolveKind == 0 || resolveKind == 4 || resolveKind == 5; }

uint32_t* G3WriteResolvePass(const BlitTarget& target, uint32_t* position, const ResolveRequest& original) {
  ResolveRequest request = original;
  SampleBufferRecord& source = request.source;
  ResolveDestination& destination = request.destination;
  // Both start at row 0 of addresses moved down to the destination's first row.
  if (destination.rect.top != 0) {
    const int32_t height = destination.rect.Height();
    destination.address += static_cast<uint32_t>(destination.rect.top * destination.pitchBytes);
    source.address += static_cast<uint32_t>(source.rect.top * source.pitchBytes);
    destination.rect.top = source.rect.top = 0;
    destination.rect.bottom = source.rect.bottom = height;
  }
  const auto width = static_cast<uint32_t>(source.rect.Width());
  const auto height = static_cast<uint32_t>(source.rect.Height());
  const bool secondTiling = destination.tiling & kMicroTiled;
  const bool onWrite = G3ResolvesClearOnWrite(target.resolveKind) && source.state == kSamplesCleared;
  const bool sampleFlush = onWrite && !secondTiling;

  PacketWriter out(position);
  Regs(out, {{0x1393, 0xA},
             {0x10A4, 0},
             {0x1087, ((height * kPointSubPixels) & 0xFFFF) | (width * kPointSubPixels) << 16},
             {0x10A2, 0},
             {0x109E, 0},
             {0x1008, SampleMode(target)},
             {0x1002, 0},
             {0x1004, kNoSamplesA},
             {0x1005, kNoSamplesB},
             {0x1006, target.boardWord},
             {0x8A1, 0},
             {0x82D, 2},
             {0x824, 3},
             {0x825, 0},
             {0x860, 0},
             {0x854, 0x2001},
             {0x878, 0x3008}});
  out.Write(Register{0x8B4}, 0u, 0u, 0u);
  Reg(out, 0x880, 0);
  out.Write(Register{0x882}, 0x300203u, 0x10001u, 0x48001u, 0x48001u);
  Regs(out, {{0x887, 0x10000},
             {0x82C, 0x300},
             {0x850, 0},
             {0x10AD, 0},
             {0x10AE, 0},
             {0x10B2, 0xF},
             {0x10C0, 0x80},
             {0x10C4, 0x1400},
             {0x10C1, 0},
             {0x10CC, 0x4000},
             {0x1180, 0}});
  out.Write(Register{0x11A9}, 0x1B00u, 0xFu, 0xFu, 0xFu);
  Regs(out,
       {{0x1187, 0x400000},
        {0x1182, 0},
        {0x11B0, 0x1C000000},
        {0x1230, 0x50A80},
        {0x11F0, 0x1000000},
        {0x1270, 0x40889},
        {0x1188, 0},
        {0x1181, 0},
        {0x11AD, 0},
        {0x12F0, 0},
        {0x12F5, 0},
        {0x1041, 0},
        {0x13C0, 0},
        {0x138A, source.address & kAddressAlign},
        {0x138E, (static_cast<uint32_t>(source.pitchPixels) & kPitchBits) |
                     ((destination.tiling & kMacroTiled) ? 1u << 16 : 0) | (secondTiling ? 1u << 17 : 0) | 0xC00000},
        {0x1395, source.sampleAddress},
        {0x1399, source.sampleWord},
        {0x13A2, 3},
        {0x13A0, destination.address & kAddressAlign},
        {0x13A1, static_cast<uint32_t>(destination.pitchPixels) & kPitchBits},
        {0x1380, ResolveBits(target, onWrite)},
        {0x1381, 0x20200000},
        {0x1394, 0},
        {0x1386, 0},
        {0x1383, 0xF},
        {0x1385, source.clearValue}});
  if (sampleFlush) Reg(out, 0x1392, kSampleFlushWord);
  Regs(out, {{0x10F8, 0}, {0x10F9, 0x3FFFFFF}, {0x10F4, 0xFFFFFFFF}, {0x10FA, kAllSamples}});
  const float x = static_cast<float>(source.rect.left + source.rect.right) / 2.0f;
  const float y = static_cast<float>(source.rect.top + source.rect.bottom) / 2.0f;
  out.Put(rectangle::DrawPacketHeader(3), kOnePoint, std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y));
  Regs(out, {{0x1393, 0xA}, {0x13A2, 0}});
  if (sampleFlush) Reg(out, 0x1392, kSampleFlushWord & ~kSampleFlushBusy);
  return position;
}

uint32_t* G3BuildMultisampleState(const BlitTarget& target, uint32_t* position, const SampleBufferRecord* surface,
                                  uint32_t& colourControl) {
  G3SampleLayout samples{0, kNoSamplesA, kNoSamplesB, false};
  colourControl &= ~(kResolveOnWrite | kResolveModeBit);
  if (target.antialiased && surface != nullptr) {
    constexpr int32_t kUsualSamples = 4;
    samples = G3SampleLayoutOf(target.samples).value_or(*G3SampleLayoutOf(kUsualSamples));
    colourControl |= ResolveBits(target, surface->state == kSamplesCleared);
  }
  PacketWriter out(position);
  Regs(out, {{0x1008, samples.mode},
             {0x1004, samples.positionsA},
             {0x1005, samples.positionsB},
             {0x13A2, 0},
             {0x1395, surface != nullptr ? surface->sampleAddress : 0},
             {0x1399, surface != nullptr ? surface->sampleWord : 0},
             {0x10FA, kAllSamples}});
  return position;
}

}  // namespace zrv::gl::g3

namespace zrv::gl {
namespace {

using namespace g3;

constexpr Register kSampleClearColour{0x1385};
constexpr uint32_t kSampleClearHeader = 0xC0023800;  // the sample buffer's address, its size, and 0
constexpr uint32_t kSampleClearUnit = 16;            // bytes a unit of the size

bool HasSamples(const GlContext& ctx, const DrawableBuffer& buffer) {
  return ctx.drawable != nullptr && ctx.drawable->supersample.Interleaved() && buffer.supersampled;
}

bool IsCurrentDrawBuffer(const GlContext& ctx, const DrawableBuffer& buffer) {
  const SwColorBufferRecord* record = ctx.surfaces->DrawSurfaces[0];
  return record != nullptr && record->buffer == &buffer;
}

// The colour control word with resolve-on-write on or off, written after the cache flush that goes before it.
void WriteResolveOnWrite(GlContext& ctx, bool on) {
  uint32_t& control = G3(ctx).registerShadow[surface::kColorControl];
  surface::ResolveOnWrite::Set(control, on);
  surface::ResolveMode::Set(control, on && G3DescribeBlitTarget(*ctx.drawable, 0).resolveMode);
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(1) + SingleRegisterWords(2));
  out.Write(color_cache::kRegister, color_cache::kFlush);
  out.Skip(static_cast<size_t>(G3EmitColorControl(ctx, out.Position(), control) - out.Position()));
}

uint32_t PackedClearColour(const GlContext& ctx) {
  const Color& clear = ctx.colorBuffer->clearColor;
  const Color& scale = ctx.scaling->bufferScale;
  // Rounded to the nearest, as every other clear of the buffer is.
  const auto channel = [&](int c) {
    return static_cast<uint32_t>(std::clamp(clear[c], 0.0f, 1.0f) * scale[c] + 0.5f) & 0xFF;
  };
  return channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
}

}  // namespace

void G3ClearAntialiasBuffer(GlContext& ctx, DrawableBuffer& buffer) {
  if (!HasSamples(ctx, buffer)) return;
  const G3ContextState& state = G3(ctx);
  // A board whose layout word names no known layout is taken as one pipe.
  const uint32_t pipes = state.boardConfig == 0 ? 1 : state.boardConfig;
  const uint32_t packed = PackedClearColour(ctx);
  PacketWriter out = ReservePackets(ctx, 8);
  out.Write(color_cache::kRegister, color_cache::kFlush);
  out.Write(kSampleClearColour, packed);
  out.Put(kSampleClearHeader, buffer.gpuAddress, static_cast<uint32_t>(buffer.blockBytes / kSampleClearUnit) / pipes,
          0u);
  KifFlushCommandBuffer(ctx);
  buffer.sampleState = kSamplesCleared;
  buffer.sampleClearValue = packed;
}

void G3ResolveAntialiasBuffer(GlContext& ctx, DrawableBuffer& buffer) {
  if (!HasSamples(ctx, buffer) || buffer.sampleState == kSamplesResolved) return;
  Drawable& drawable = *ctx.drawable;
  KifFlushCommandBuffer(ctx);
  if (buffer.sampleState == kSamplesCleared) {
    IcdCopyBufferRect(drawable, buffer, nullptr, ResolveDirection::kIntoResolveBuffer);
    buffer.sampleState = kSamplesResolved;
    IcdCopyBufferRect(drawable, buffer, nullptr, ResolveDirection::kFromResolveBuffer);
  } else {
    IcdCopyBufferRect(drawable, buffer, nullptr, ResolveDirection::kIntoResolveBuffer);
    buffer.sampleState = kSamplesResolved;
  }
  if (IsCurrentDrawBuffer(ctx, buffer)) WriteResolveOnWrite(ctx, false);
  // The next draw's validation marks the buffers it renders into as drawn again.
  CoreMarkDirty(ctx, DirtyBitB::kMultisample);
}

void G3UpdateSwapState(GlContext& ctx) {
  Drawable* drawable = ctx.drawable;
  if (drawable == nullptr) return;
  // Queued by a swap, and run even when a clear of the back buffer has since dropped the request.
  if (drawable->supersample.Interleaved()) G3ReloadEngineStateAfterCopies(ctx);
  if (!ctx.dirty->DirtyB.Has(DirtyBitB::kSwap)) return;
  DrawableBuffer* back = drawable->backLeft;
  if (ctx.drawBuffers->resolved[0] != GL_BACK || back == nullptr || !HasSamples(ctx, *back) ||
      back->sampleState != kSamplesRendered) {
    return;
  }
  WriteResolveOnWrite(ctx, true);
  G3ClearAntialiasBuffer(ctx, *back);
}

}  // namespace zrv::gl
