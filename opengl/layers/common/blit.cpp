/*
 * Writes the packets for rectangle copies, fills and page flips. The G1Write functions put packets
 * at a position they are given and return the position behind them, so the same code serves a
 * one-shot command buffer and a context's own stream. The context versions reserve their words
 * first, and a reservation has to cover the longest sequence its writer can produce. Fills also
 * record patches, so that words which depend on the pass or on the window can be found again in
 * the stream.
 */
#include "opengl/layers/common/blit.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/flags.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/submit.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kCopyPacketWords = PacketWords(3);
// The write mask, the control word and the two surfaces.
constexpr uint32_t kCopySetUpWords = SingleRegisterWords(2) + 2 * kBlitDestinationWords;

// The first flip of a process that changes the retrace rule also sets the scan-line trigger up.
constinit bool scanLineTriggerUnset = true;

// The 16-bit formats share one type, since a copy between surfaces of the same format only moves
// bits and the layout of the channels does not matter.
BlitDataType BlitDataTypeOf(SurfaceFormat format) {
  switch (format) {
    case kSurfaceArgb1555:
    case kSurfaceRgb565:
    case kSurfaceArgb4444: return BlitDataType::kRgb565;
    case kSurfaceRgb332: return BlitDataType::kRgb332;
    case kSurfaceIndex8: return BlitDataType::k8Bit;
    default: return BlitDataType::k32Bit;
  }
}

// Unlike BlitDataTypeOf, this tells 1555 from the other 16-bit formats, and it has no type for
// 8-bit destinations.
BlitDataType CopyDataTypeOf(SurfaceFormat format) {
  switch (format) {
    case kSurfaceArgb1555: return BlitDataType::kArgb1555;
    case kSurfaceRgb565:
    case kSurfaceArgb4444: return BlitDataType::kRgb565;
    case kSurfaceArgb8888: return BlitDataType::k32Bit;
    default: return BlitDataType::kNone;
  }
}

void WriteCopySetUp(PacketWriter out, const SurfaceCopyRequest& request, uint32_t control) {
  const SurfaceDescription& source = request.source;
  const SurfaceDescription& destination = request.destination;
  // Without a mask of its own the destination leaves the register as it was. Callers then set
  // Unmasked in the control word, so an old mask is not applied.
  if (destination.hasWriteMask) out.Write(blit::kWriteMask, destination.writeMask);
  out.Write(blit_control::kRegister, control);
  out.Write(blit::kSource, source.address, blit::Pitch::Encode(source.pitchBytes));
  out.Write(blit::kSourceTiling, blit::Tiling::Encode(source.tiling));
  out.Write(blit::kDestination, destination.address, blit::Pitch::Encode(destination.pitchBytes));
  out.Write(blit::kDestinationTiling, blit::Tiling::Encode(destination.tiling));
}

// Only the source rectangle gives a size; the destination is just a corner, so nothing is scaled.
void WriteCopy(PacketWriter out, const Rect& source, int32_t x, int32_t y) {
  out.Command(Opcode::kCopyRect, CopyPoint::Encode(source.left, source.top), CopyPoint::Encode(x, y),
              CopyPoint::Encode(source.Width(), source.Height()));
}

// The engine cannot turn a rectangle over, so it is given one row at a time.
void WriteFlippedCopy(PacketWriter out, const SurfaceCopyRequest& request) {
  const Rect& from = request.source.rect;
  const Rect& to = request.destination.rect;
  for (int32_t row = 0; row < from.Height(); ++row) {
    const int32_t y = request.source.height - 1 - (from.top + row);
    WriteCopy(out, {from.left, y, from.right, y + 1}, to.left, to.top + row);
  }
}

// Decides whether the engine may ignore the write mask. A depth buffer needs all 32 bits and an
// index buffer only the low 8. For colour, a masked alpha does no harm when the format has no
// alpha bits.
bool FillWritesEveryBit(const GlContext& ctx, const DrawableBuffer& buffer) {
  if (buffer.isDepth) return buffer.fillMask == ~0u;
  if (buffer.format == kSurfaceIndex8) return HasAllBits(buffer.fillMask, UINT8_MAX);
  const ColorMask& mask = ctx.colorBuffer->colorMask;
  return mask[kRed] && mask[kGreen] && mask[kBlue] && (mask[kAlpha] || ctx.channelFormat->alphaBits == 0);
}

uint32_t FillControl(const GlContext& ctx, const DrawableBuffer& buffer) {
  using namespace blit_control;
  // Apart from 8-bit indices, the number of the surface format is used as the data type unchanged,
  // so the two enumerations have to agree for each format that is filled.
  const auto type = buffer.format == kSurfaceIndex8 ? BlitDataType::k8Bit : static_cast<BlitDataType>(buffer.format);
  return kFill | DataType::Encode(type) | Unmasked::Encode(FillWritesEveryBit(ctx, buffer));
}

void WriteRetraceRule(PacketWriter out, const Drawable& drawable, bool first, bool second) {
  using namespace display_controller;
  // The exchange clears the flag at once, so later calls skip this block, whichever drawable they
  // come from. The trigger is the last visible line: 767 on a screen 768 high.
  if (std::exchange(scanLineTriggerUnset, false)) {
    out.Write(kScanLineTrigger, TriggerLine::Encode(drawable.screenHeight - 1));
    // With both controllers in use the wait is on the first one; the second is taken only when it
    // is alone.
    out.Write(wait_until::kRegister, wait_until::kScanLineReached | (first ? 0 : wait_until::kOnSecondController));
  }
  if (first) out.Write(kFirst.startControl, drawable.flip.offsetControl[0] | kLatchAtRetrace);
  if (second) out.Write(kSecond.startControl, drawable.flip.offsetControl[1] | kLatchAtRetrace);
}

}  // namespace

// The position is a copy of the caller's and advances through the writer, so the caller has to
// keep the returned value.
uint32_t* G1WriteBlitPackets(Drawable&, uint32_t* position, const SurfaceCopyRequest& request) {
  using namespace blit_control;
  const SurfaceDescription& destination = request.destination;
  const PacketWriter out(position);
  WriteCopySetUp(out, request,
                 kCopy | DataType::Encode(BlitDataTypeOf(destination.format)) |
                     Unmasked::Encode(!destination.hasWriteMask) |
                     ClipDestination::Encode(destination.screenAddressed));
  if (request.flags & kCopyFlipRows) {
    WriteFlippedCopy(out, request);
  } else {
    WriteCopy(out, request.source.rect, destination.rect.left, destination.rect.top);
  }
  return position;
}

uint32_t* G1WriteCopyPackets(Drawable&, uint32_t* position, const SurfaceCopyRequest& request) {
  using namespace blit_control;
  const SurfaceDescription& destination = request.destination;
  const uint32_t control =
      kOverlayCopy | DataType::Encode(CopyDataTypeOf(destination.format)) | Unmasked::Encode(!destination.hasWriteMask);
  PacketWriter out(position);
  // The flush and the wait go in front of the copy, so that earlier drawing has reached memory
  // before the copy reads its source.
  out.Write(destination_cache::kHostRegister, destination_cache::kFlushAndFree);
  out.Write(wait_until::kRegister, wait_until::kBothClean);
  WriteCopySetUp(out, request, request.source.format == kSurfaceIndex8 ? control : 0);
  WriteCopy(out, request.source.rect, destination.rect.left, destination.rect.top);
  return position;
}

uint32_t* G1WriteFlipPackets(Drawable& drawable, uint32_t* position) {
  const PageFlipState& flip = drawable.flip;
  const bool first = (flip.viewControllers & kFirstController) != 0;
  const bool second = (flip.viewControllers & kSecondController) != 0;
  PacketWriter out(position);
  // The new front buffer has to be complete in memory before the display is pointed at it, so the
  // flush and the wait come before the writes of the start address.
  out.Write(Register{drawable.layer->cacheControlRegister}, destination_cache::kFlush);
  out.Write(wait_until::kRegister, wait_until::kBothClean);
  // The latch rule has to be in force before the start addresses below are written, as it governs
  // when they take effect.
  if (flip.retraceWordsChanged) WriteRetraceRule(out, drawable, first, second);
  if (first) out.Write(display_controller::kFirst.start, flip.displayStart);
  if (second) out.Write(display_controller::kSecond.start, flip.displayStart);

  // Nothing may be drawn into the old front buffer while it is still being shown.
  if (first && second) {
    out.Write(wait_until::kRegister, wait_until::kBothFlipsTaken);
  } else {
    const uint32_t controller = second ? wait_until::kOnSecondController : 0;
    out.Write(wait_until::kRegister, controller);
    out.Write(wait_until::kRegister, controller | wait_until::kFlipTaken);
  }
  return position;
}

bool G1BlitRectOneShot(Drawable& drawable, const SurfaceCopyRequest& request) {
  return OneShotAnswer(KifRunOneShotCommandBuffer(drawable, G1WriteBlitPackets, request), request);
}

bool G1CopyRectOneShot(Drawable& drawable, const SurfaceCopyRequest& request) {
  return OneShotAnswer(KifRunOneShotCommandBuffer(drawable, G1WriteCopyPackets, request), request);
}

void G1EmitBlit(GlContext& ctx, const SurfaceCopyRequest& request) {
  const uint32_t copies = request.flags & kCopyFlipRows ? request.source.rect.Height() : 1;
  // A flipped copy takes one packet for each row, so 100 rows reserve 100 copy packets; an
  // unflipped one takes a single packet. The set-up counts the write mask even when none is
  // written.
  const PacketWriter out = ReservePackets(ctx, kCopySetUpWords + copies * kCopyPacketWords + kEngineHandOverWords);
  // G1WriteBlitPackets advances only its own copy of the position, so the result is stored before
  // the hand-over is written behind it.
  ctx.cursor->CommandWritePointer = G1WriteBlitPackets(*ctx.drawable, out.Position(), request);
  HwWriteEngineHandOver(out);
}

void G1CopyRect(GlContext& ctx, const SurfaceCopyRequest& request) {
  // The first two registers are the flush and the wait with which G1WriteCopyPackets starts.
  const PacketWriter out = ReservePackets(ctx, SingleRegisterWords(2) + kCopySetUpWords + kCopyPacketWords);
  ctx.cursor->CommandWritePointer = G1WriteCopyPackets(*ctx.drawable, out.Position(), request);
}

void G1FillBufferRect(GlContext& ctx, DrawableBuffer& buffer, Drawable& drawable, const Rect& rect, uint32_t value) {
  HwFlushUnusableStream(ctx);
  // Three single registers for the mask, the colour and the control word, then the destination,
  // then a fill packet with two corners. Another write below needs its words added here.
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(3) + kBlitDestinationWords + PacketWords(2));
  out.Write(blit::kWriteMask, buffer.fillMask);
  HwWriteDrawDestination(ctx, out, buffer);
  out.Write(blit::kFillColor, value);
  out.Write(blit_control::kRegister, FillControl(ctx, buffer));
  if (HwRepeatsPass(ctx) || HwIsWindowRelative(drawable, buffer)) {
    // Must come before the packet is written: the position is then that of its header, and one
    // word on is the first corner.
    Hw(ctx).patches->Add(PatchKind::kFillRect, out.Position() + 1);
  }
  out.Command(Opcode::kFillRect, FillPoint::Encode(rect.left, rect.top), FillPoint::Encode(rect.right, rect.bottom));
  ctx.commands->CommandBufferFresh = false;
}

void HwWriteDrawDestination(GlContext& ctx, PacketWriter out, const DrawableBuffer& buffer) {
  // One word past the header lies the buffer's address, which is the word to redirect. The patch
  // is recorded first, while the position still points at the header.
  if (HwRepeatsPass(ctx)) Hw(ctx).patches->Add(PatchKind::kBlitDestination, out.Position() + 1);
  out.Write(blit::kDestination, buffer.gpuAddress, blit::Pitch::Encode(buffer.pitchBytes));
  out.Write(blit::kDestinationTiling, blit::Tiling::Encode(buffer.tiling));
}

void HwWriteEngineHandOver(PacketWriter out) {
  out.Write(destination_cache::kRegister, destination_cache::kFlush);
  out.Write(wait_until::kRegister, wait_until::kBothClean);
}

// Waits for a command buffer if need be, copies the packets into it and submits it. A refused
// submission counts as done, so callers do not treat it as an error. After another failure the
// buffer is released here, since nobody else has its handle.
bool HwRunShortOneShot(Drawable& drawable, std::span<const uint32_t> packets) {
  SubmissionRecord buffer{.bytes = static_cast<uint32_t>(packets.size_bytes())};
  if (KifAcquireCommandBufferWaiting(*drawable.device, buffer) != KIF_STATUS_OK) return false;
  // The end of the copy tells the record how much of the buffer was filled.
  SubmissionRecord record = SubmissionOf(buffer, std::ranges::copy(packets, buffer.cpuAddress.Get()).out);
  const QbxStatus status = KifSubmitCommandBuffer(*drawable.device, record);
  if (status == KIF_STATUS_OK || IsRefusal(status)) return true;
  SubmissionRecord release{.handle = buffer.grantedHandle};
  KifReleaseCommandBuffer(*drawable.device, release);
  return false;
}

bool G1FlushDestCacheOneShot(Drawable& drawable) {
  using namespace destination_cache;
  // Two words: a header for a single register, and its value.
  return HwRunShortOneShot(drawable, std::array{RegistersHeader(kRegister, 1), kFlushAndFree});
}

}  // namespace zrv::gl
