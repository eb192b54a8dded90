/*
 * Averages a buffer's samples into single pixels by drawing one point as large as the source
 * rectangle, and keeps the engine's sample state in step with what the buffer holds. The buffer's
 * sampleState ties the steps together: the fast clear sets it to cleared and records the packed
 * colour, drawing marks it rendered, and a resolve leaves it resolved. The resolve-on-write bits
 * of the colour control follow that state. The two word builders write at a position that the
 * caller gives, while the context functions reserve their own room and flush where the order of
 * work needs it.
 */
#include "opengl/layers/g3/surface/resolve.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <optional>

#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/pixel/rectangle_words.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/multisample.h"
#include "opengl/layers/g3/surface/surface_copies.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/surface_selection.h"

namespace zrv::gl::g3 {
namespace {

using namespace rectangle;

struct Write {
  Register reg;
  uint32_t value;
};

void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }
// Writes in the order of the list, which matters where a cache flush stands before the state that
// follows it.
void Regs(PacketWriter& out, std::initializer_list<Write> writes) {
  for (const Write& w : writes) Reg(out, w.reg, w.value);
}

// A surface without samples has the positions of the coarse grid.
constexpr uint32_t kNoSamplesA = multisample::kCoarseA;
constexpr uint32_t kNoSamplesB = multisample::kCoarseB;
constexpr uint32_t kAllSamples = multisample::kAllSamples;
constexpr uint32_t kResolveOnWrite = surface::ResolveOnWrite::kMask;
constexpr uint32_t kResolveModeBit = surface::ResolveMode::kMask;
constexpr uint32_t kPitchBits = surface::ColorPitch::kMask;
// Clears the low five bits, so that an address becomes a multiple of 32: 0x1234 gives 0x1220.
constexpr uint32_t kAddressAlign = ~31u;
constexpr uint32_t kPointSubPixels = 6;  // a half side, in twelfths of a pixel
// The busy bit is set in this word; the resolve pass writes it before the point and writes the
// same word without that bit afterwards.
constexpr uint32_t kSampleFlushWord = surface::FlushBusy::kMask | surface::kSampleFlushRest;
// While misc::kReg13A2 holds this, a point writes the mean of each covered pixel's samples.
constexpr uint32_t kResolveSamples = 3;
// The resolve point's vertex program: output 0's x and y are input 0's, plus nothing.
constexpr uint32_t kPointPosition = ve_word::Operation(VE_ADD, kVeDstOutput, 0, ve_word::kWriteX | ve_word::kWriteY);
constexpr uint32_t kPointXy = ve_word::Operand(
    kVeSrcInput, 0, ve_word::Lanes(ve_word::kLaneX, ve_word::kLaneY, ve_word::kLaneX, ve_word::kLaneX));
constexpr uint32_t kPointZeros =
    ve_word::Operand(kVeSrcInput, 0, ve_word::Lanes(kVeSelectZero, kVeSelectZero, ve_word::kLaneX, ve_word::kLaneX));
// The point's one stream: its two floats into input 0, of which the engine takes x and y.
constexpr uint32_t kPointStream = Stream(kTwoFloats, 0, true);
constexpr uint32_t kPointSwizzle = StreamSwizzle(ve_word::kLaneX, ve_word::kLaneY, ve_word::kLaneX, ve_word::kLaneX,
                                                 ve_word::kWriteX | ve_word::kWriteY);
// What a resolve writes where the routing, the interpolators and the colour-buffer format are concerned.
constexpr uint32_t kResolveRouting = vertex_format::kRoutingResolve;
constexpr uint32_t kResolveInterpolator = interpolator::Routing::Encode(0b1010);
constexpr uint32_t kResolveColorFormat = kArgb8888ColorBuffer;

// A sample count without a layout gives mode 0, where G3BuildMultisampleState falls back to the
// layout for four samples instead.
uint32_t SampleMode(const BlitTarget& target) {
  const std::optional<G3SampleLayout> layout = G3SampleLayoutOf(target.samples);
  return layout ? layout->mode : 0;
}

// The mode bit goes along with resolve-on-write and is not set without it, whatever the target
// asks for.
uint32_t ResolveBits(const BlitTarget& target, bool onWrite) {
  if (!onWrite) return 0;
  return kResolveOnWrite | (target.resolveMode ? kResolveModeBit : 0);
}

}  // namespace

// A cleared source is resolved on write for these kinds alone. With another kind, such as 3, the
// pass leaves both colour control bits off and skips the sample flush.
bool G3ResolvesClearOnWrite(uint32_t resolveKind) { return resolveKind == 0 || resolveKind == 4 || resolveKind == 5; }

namespace {

// Both start at row 0 of addresses moved down to the destination's first row.
void MoveToFirstRow(ResolveRequest& request) {
  SampleBufferRecord& source = request.source;
  ResolveDestination& destination = request.destination;
  if (destination.rect.top == 0) return;
  // Each address moves by its own top and its own pitch, and the source takes the destination's
  // height. A destination of rows 8 to 24 with a pitch of 1024 bytes moves by 8192 bytes and
  // becomes rows 0 to 16. The columns stay as they were.
  const int32_t height = destination.rect.Height();
  destination.address += static_cast<uint32_t>(destination.rect.top * destination.pitchBytes);
  source.address += static_cast<uint32_t>(source.rect.top * source.pitchBytes);
  destination.rect.top = source.rect.top = 0;
  destination.rect.bottom = source.rect.bottom = height;
}

// The vertex engine's state for one point of the source's size, passed through untransformed.
void WritePointVertexState(PacketWriter& out, const BlitTarget& target, uint32_t width, uint32_t height) {
  // The point's size is given as half sides in twelfths of a pixel, height in the low field and
  // width in the high one. For 800 x 600 they are 3600 and 4800, which reach 300 and 400 pixels
  // from the centre.
  Regs(out,
       {{color_cache::kRegister, color_cache::kFlush},
        {kRasterXOffset, 0},
        {point::kSize, point::Low::Encode(height * kPointSubPixels) | point::High::Encode(width * kPointSubPixels)},
        {polygon_mode::kRegister, 0},
        {color_mask::kInterpolation, 0},
        {multisample::kControl, SampleMode(target)},
        {vertex_route::kRegister, 0},
        {multisample::kPositionsA, kNoSamplesA},
        {multisample::kPositionsB, kNoSamplesB},
        {board_config::kRegister, target.boardWord},
        {vertex_program::kReg08A1, 0},
        {vertex_format::kStreamLayout, 2},
        {vertex_format::kOutputA, vertex_outputs::Position::kMask | vertex_outputs::Color::kMask},
        {vertex_format::kOutputB, 0},
        {color_material_select::kRegister, 0},
        {streams::kControl, kPointStream},
        {streams::kSwizzle, kPointSwizzle}});
  out.Write(vertex_program::kControl, 0u, 0u, 0u);
  // The program is a single instruction at index 0: the operation and its three operands. The add
  // needs two of them, and the third is filled with zeros as well.
  Reg(out, vertex_constants::kIndex, 0);
  out.Write(vertex_constants::kData, kPointPosition, kPointXy, kPointZeros, kPointZeros);
}

// The rasteriser's and the pixel shader's state: one colour, passed to the first output.
void WritePassThroughShader(PacketWriter& out) {
  constexpr uint32_t kNoOutput = output_format::AbsentFormat::kMax;
  Regs(out, {{clip_control::kRegister, clip_control::Bypass::kMask},
             {vertex_format::kRouting, kResolveRouting},
             {vertex_format::kReg0850, 0},
             {polygon_offset::kEnables, 0},
             {cull::kRegister, 0},
             {pixel_counters::kSelect, pixel_counters::kAll},
             {vertex_format::kRasterInputs, raster_count::Colors::Encode(1)},
             {vertex_format::kInterpolatorRoutes, kResolveInterpolator},
             {kRasterInterpolation1, 0},
             {kRasterInstruction, rs_inst::ColorWrite::kMask},
             {kShaderConfig, 0}});
  // The second to fourth outputs get the absent format, so the shader's colour goes to the first
  // output alone.
  out.Write(kOutputFormat, output_format::kAsItStands, kNoOutput, kNoOutput, kNoOutput);
  Regs(out, {{kShaderNode3, kColorNode},
             {kShaderCodeRange, 0},
             {kRgbAddress, kRgbToOutput},
             {kRgbInstruction, kRgbPass},
             {kAlphaAddress, kAlphaToOutput},
             {kAlphaInstruction, kAlphaPass},
             {kTextureInstruction, 0},
             {kShaderStart, 0},
             {kOutputControl, 0}});
}

// The source's samples, the destination, and the colour path between them with every test off.
void WriteResolveSurfaces(PacketWriter& out, const BlitTarget& target, const ResolveRequest& request, bool onWrite) {
  // The tiling bits in the source's colour word are taken from the destination, so the two
  // surfaces have to be tiled alike. The clear colour is written from the source's record because
  // the engine has one register for it, while each buffer may have been cleared to a different
  // value.
  const SampleBufferRecord& source = request.source;
  const ResolveDestination& destination = request.destination;
  Regs(out, {{fog::kControl, 0},
             {alpha_test::kRegister, 0},
             {texture_slot::kEnables, 0},
             {depth_stencil::kControl, 0},
             {surface::kColorAddress, source.address & kAddressAlign},
             {surface::kColorWord, (static_cast<uint32_t>(source.pitchPixels) & kPitchBits) |
                                       pitch_word::MacroTiled::Encode((destination.tiling & kMacroTiled) != 0) |
                                       pitch_word::MicroTiled::Encode((destination.tiling & kMicroTiled) != 0) |
                                       surface::ColorFormat::Encode(kResolveColorFormat)},
             {surface::kSampleAddress, source.sampleAddress},
             {surface::kSampleWord, source.sampleWord},
             {misc::kReg13A2, kResolveSamples},
             {surface::kResolveAddress, destination.address & kAddressAlign},
             {surface::kResolvePitch, static_cast<uint32_t>(destination.pitchPixels) & kPitchBits},
             {surface::kColorControl, ResolveBits(target, onWrite)},
             {blend::kColor, blend::kColorInternal},
             {blend::kDither, 0},
             {blend::kLogicOp, 0},
             {color_mask::kRegister, color_mask::kAll},
             {surface::kSampleClearColor, source.clearValue}});
}

}  // namespace

uint32_t* G3WriteResolvePass(const BlitTarget& target, uint32_t* position, const ResolveRequest& original) {
  // Works on a copy, since moving to the first row changes both rectangles and addresses and the
  // caller's request must stay as it was.
  ResolveRequest request = original;
  MoveToFirstRow(request);
  const SampleBufferRecord& source = request.source;
  // Resolve-on-write needs both a kind that supports it and a source that is still in the cleared
  // state. The sample flush goes with it, except for a micro-tiled destination.
  const bool onWrite = G3ResolvesClearOnWrite(target.resolveKind) && source.state == kSamplesCleared;
  const bool sampleFlush = onWrite && !(request.destination.tiling & kMicroTiled);

  PacketWriter out(position);
  WritePointVertexState(out, target, static_cast<uint32_t>(source.rect.Width()),
                        static_cast<uint32_t>(source.rect.Height()));
  WritePassThroughShader(out);
  WriteResolveSurfaces(out, target, request, onWrite);
  if (sampleFlush) Reg(out, surface::kSampleFlush, kSampleFlushWord);
  // The scissor is opened to its full range and the clip rectangles and sample mask let everything
  // through, because the size of the point alone bounds what is written.
  Regs(out, {{scissor::kFirst, 0},
             {scissor::kLast, scissor::Corner::kMask},
             {clip_rects::kMask, kClipNone},
             {multisample::kMask, kAllSamples}});
  // The vertex is the centre of the rectangle, taken after the move to the first row. The halves
  // must be kept: columns 0 to 5 give x = 2.5, and a half side of 30 twelfths then covers exactly
  // 0 to 5.
  const float x = static_cast<float>(source.rect.left + source.rect.right) / 2.0f;
  const float y = static_cast<float>(source.rect.top + source.rect.bottom) / 2.0f;
  out.Put(DrawPacketHeader(3), kOnePoint, std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y));
  // Sample averaging is switched off again, or later drawing would still run with it. The other
  // registers keep the values of this pass, so the drawing state has to be sent again before the
  // next ordinary draw.
  Regs(out, {{color_cache::kRegister, color_cache::kFlush}, {misc::kReg13A2, 0}});
  if (sampleFlush) Reg(out, surface::kSampleFlush, surface::FlushBusy::With(kSampleFlushWord, false));
  return position;
}

uint32_t* G3BuildMultisampleState(const BlitTarget& target, uint32_t* position, const SampleBufferRecord* surface,
                                  uint32_t& colourControl) {
  // Starts from the state of a surface without samples and drops both resolve bits, so that
  // nothing is left over from an earlier surface. The caller gets the new bits through
  // colourControl and has to write that word itself, as it is not among the words built here.
  G3SampleLayout samples{0, kNoSamplesA, kNoSamplesB, false};
  colourControl &= ~(kResolveOnWrite | kResolveModeBit);
  if (target.antialiased && surface != nullptr) {
    constexpr int32_t kUsualSamples = 4;
    // The fallback is evaluated and dereferenced even when the count is known, so G3SampleLayoutOf
    // must go on accepting 4.
    samples = G3SampleLayoutOf(target.samples).value_or(*G3SampleLayoutOf(kUsualSamples));
    colourControl |= ResolveBits(target, surface->state == kSamplesCleared);
  }
  PacketWriter out(position);
  Regs(out, {{multisample::kControl, samples.mode},
             {multisample::kPositionsA, samples.positionsA},
             {multisample::kPositionsB, samples.positionsB},
             {misc::kReg13A2, 0},
             {surface::kSampleAddress, surface != nullptr ? surface->sampleAddress : 0},
             {surface::kSampleWord, surface != nullptr ? surface->sampleWord : 0},
             {multisample::kMask, kAllSamples}});
  return position;
}

}  // namespace zrv::gl::g3

namespace zrv::gl {
namespace {

using namespace g3;

// The count of 3 matches the words after the header: address, size and a zero.
constexpr uint32_t kSampleClearHeader = CommandHeader(kClearSamples, 3);
constexpr uint32_t kSampleClearUnit = 16;  // bytes a unit of the size

// Guards the clear, the resolve and the swap hook: the drawable must keep its samples interleaved
// and this buffer must itself be supersampled. Without a current drawable the answer is no.
bool HasSamples(const GlContext& ctx, const DrawableBuffer& buffer) {
  return ctx.drawable != nullptr && ctx.drawable->supersample.Interleaved() && buffer.supersampled;
}

bool IsCurrentDrawBuffer(const GlContext& ctx, const DrawableBuffer& buffer) {
  const SwColorBufferRecord* record = ctx.surfaces->DrawSurfaces[0];
  return record != nullptr && record->buffer == &buffer;
}

// The colour control word with resolve-on-write on or off, written after the cache flush that goes before it.
void WriteResolveOnWrite(GlContext& ctx, bool on) {
  // Begins with a copy of the shadowed word, so the other fields of the colour control are kept.
  // The target is described only when switching on, and that needs a current drawable.
  auto control = G3(ctx).registerShadow[surface::kColorControl];
  surface::ResolveOnWrite::Set(control, on);
  surface::ResolveMode::Set(control, on && G3DescribeBlitTarget(*ctx.drawable, 0).resolveMode);
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(1) + SingleRegisterWords(2));
  out.Write(color_cache::kRegister, color_cache::kFlush);
  // G3EmitColorControl writes straight into the reserved room and returns its end; the writer then
  // skips as many words, so that its position agrees with what was written.
  out.Skip(static_cast<size_t>(G3EmitColorControl(ctx, out.Position(), control) - out.Position()));
}

uint32_t PackedClearColour(const GlContext& ctx) {
  const Color& clear = ctx.colorBuffer->clearColor;
  const Color& scale = ctx.scaling->bufferScale;
  // Rounded to the nearest, as every other clear of the buffer is.
  const auto channel = [&](int c) {
    // The mask keeps a channel within its own byte. With a scale of 255, red 1, green 0.5, blue 0
    // and alpha 1 become 255, 128, 0 and 255, packed as 0xFFFF8000.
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
  // Two register writes of two words and a packet of four fill the eight words. The colour must be
  // in its register before the packet starts the clear.
  PacketWriter out = ReservePackets(ctx, 8);
  out.Write(color_cache::kRegister, color_cache::kFlush);
  out.Write(surface::kSampleClearColor, packed);
  // The size counts 16-byte units for one pipe: a block of 1 MiB is 65536 units, or 32768 with two
  // pipes. No rectangle is passed, so this suits a clear of the whole buffer and not of a part.
  out.Put(kSampleClearHeader, buffer.gpuAddress, static_cast<uint32_t>(buffer.blockBytes / kSampleClearUnit) / pipes,
          0u);
  KifFlushCommandBuffer(ctx);
  // The state and the packed colour are recorded together, since a later resolve of a cleared
  // buffer needs both.
  buffer.sampleState = kSamplesCleared;
  buffer.sampleClearValue = packed;
}

void G3ResolveAntialiasBuffer(GlContext& ctx, DrawableBuffer& buffer) {
  if (!HasSamples(ctx, buffer) || buffer.sampleState == kSamplesResolved) return;
  Drawable& drawable = *ctx.drawable;
  // Submits the drawing queued so far, so that it comes before the copies that read the samples.
  KifFlushCommandBuffer(ctx);
  if (buffer.sampleState == kSamplesCleared) {
    // The state changes between the two copies: the first still finds the buffer cleared, and the
    // copy back finds it resolved. A buffer that has been rendered needs just the first copy.
    IcdCopyBufferRect(drawable, buffer, nullptr, ResolveDirection::kIntoResolveBuffer);
    buffer.sampleState = kSamplesResolved;
    IcdCopyBufferRect(drawable, buffer, nullptr, ResolveDirection::kFromResolveBuffer);
  } else {
    IcdCopyBufferRect(drawable, buffer, nullptr, ResolveDirection::kIntoResolveBuffer);
    buffer.sampleState = kSamplesResolved;
  }
  // The buffer is no longer cleared, so drawing into it must not go on with resolve-on-write. For
  // a buffer that is not the first draw surface the engine's word is left alone.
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
  // Only a back buffer that is the draw target and has been rendered since its last clear or
  // resolve is prepared here; one already cleared or resolved is left as it is.
  if (ctx.drawBuffers->resolved[0] != GL_BACK || back == nullptr || !HasSamples(ctx, *back) ||
      back->sampleState != kSamplesRendered) {
    return;
  }
  // The contents of a back buffer are undefined after a swap, so it may be cleared for the next
  // frame. The control word is queued first, and the flush that ends the clear sees both
  // submitted.
  WriteResolveOnWrite(ctx, true);
  G3ClearAntialiasBuffer(ctx, *back);
}

}  // namespace zrv::gl
