#include "opengl/layers/g3/pixel/accum.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/pixel/rectangle_words.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/layers/g3/state/save.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/surface_copies.h"
#include "opengl/layers/g3/surface/tiled_address.h"
#include "opengl/services/drawable_services.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/accum_buffer_record.h"
#include "opengl/state/accum_state.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/window_mapping.h"

namespace zrv::gl {
namespace g3 {
namespace {

void Reg(PacketWriter& out, Register r, uint32_t value) { out.Write(r, value); }

// The destination read as unit 1, filtered to the nearest texel.
constexpr uint32_t kDestinationUnitFlags = blit_flags::kDestinationCoordinates | blit_flags::kSourceFormatBits;
constexpr uint32_t kUnitWords = 16;
// How far a wide or tall destination is moved back when it is re-based: one macro tile across, or down.
constexpr int32_t kRebaseColumns = 256;
constexpr int32_t kRebaseRows = 32;

uint32_t* EmitOne(const BlitTarget& target, uint32_t* position, const BlitRequest& request) {
  position = G3EmitSurfaceTextureUnit(position, request.destination, kDestinationUnitFlags, 1);
  return G3EmitBlit(target, position, request);
}

uint32_t BytesPerPixel(const SurfaceDescription& surface) {
  return surface.pitchPixels > 0 ? static_cast<uint32_t>(surface.pitchBytes / surface.pitchPixels) : 4;
}

// Moves the surface's first pixel to (x, y) of it.
void Rebase(SurfaceDescription& surface, int32_t x, int32_t y) {
  surface.address =
      G3ComputeTiledAddress(surface.address, BytesPerPixel(surface), static_cast<uint32_t>(surface.pitchPixels),
                            surface.tiling, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  surface.width -= x;
  surface.height -= y;
  surface.rect = surface.rect.Moved(-x, -y);
}

// A destination that is wider or taller than the engine addresses is taken at most that large, re-based near the
// rectangle when the rectangle passes the limit.
void FitDestination(SurfaceDescription& destination) {
  int32_t x = 0, y = 0;
  if (destination.width > kBlitMaxExtent && destination.rect.right > kBlitMaxExtent) {
    x = destination.rect.left / kRebaseColumns * kRebaseColumns;
  }
  if (destination.height > kBlitMaxExtent && destination.rect.bottom > kBlitMaxExtent) {
    y = destination.rect.top / kRebaseRows * kRebaseRows;
  }
  if (x != 0 || y != 0) Rebase(destination, x, y);
  destination.width = std::min(destination.width, kBlitMaxExtent);
  destination.height = std::min(destination.height, kBlitMaxExtent);
}

}  // namespace

uint32_t G3AccumBlitWords(const BlitRequest& request) {
  const SurfaceDescription& source = request.source;
  uint32_t tiles = 1;
  if (source.width > kBlitMaxExtent || source.height > kBlitMaxExtent) {
    tiles = static_cast<uint32_t>((source.width + kAccumTile - 1) / kAccumTile) *
            static_cast<uint32_t>((source.height + kAccumTile - 1) / kAccumTile);
  }
  return tiles * (kUnitWords + kMaxBlitWords);
}

uint32_t* G3EmitAccumBlit(const BlitTarget& target, uint32_t* position, const BlitRequest& request) {
  const SurfaceDescription& source = request.source;
  if (source.width <= kBlitMaxExtent && source.height <= kBlitMaxExtent) return EmitOne(target, position, request);

  const int32_t dx = request.destination.rect.left - source.rect.left;
  const int32_t dy = request.destination.rect.top - source.rect.top;
  for (int32_t top = 0; top < source.height; top += kAccumTile) {
    for (int32_t left = 0; left < source.width; left += kAccumTile) {
      const Rect tile{left, top, std::min(left + kAccumTile, source.width), std::min(top + kAccumTile, source.height)};
      const Rect part = tile.Intersection(source.rect);
      if (part.Empty()) continue;
      BlitRequest piece = request;
      piece.source.rect = part;
      Rebase(piece.source, left, top);
      piece.source.width = tile.Width();
      piece.source.height = tile.Height();
      piece.destination.rect = part.Moved(dx, dy);
      FitDestination(piece.destination);
      position = EmitOne(target, position, piece);
    }
  }
  return position;
}

}  // namespace g3

namespace {

using namespace g3;
using namespace g3::rectangle;

enum class Operation { kAccumulate, kLoad, kReturn, kMultiply, kAdd };

// The shader already loaded, the rows in order; unit 1 at the destination's coordinates.
constexpr uint32_t kLoadFlags =
    blit_flags::kOwnPixelShader | blit_flags::kOutputBit16 | blit_flags::kNoClipRects | blit_flags::kSameRowOrder;
constexpr uint32_t kAccumulateFlags = kLoadFlags | blit_flags::kDestinationCoordinates;
constexpr uint32_t kInPlaceFlags = kLoadFlags | blit_flags::kSourceFormatBits;
constexpr uint32_t kReturnFlags =
    blit_flags::kOwnPixelShader | blit_flags::kSourceFormatBits | blit_flags::kSameRowOrder;
constexpr uint32_t kAllDepthFunctions = 7;
constexpr uint32_t kStateWords = SingleRegisterWords(8);

uint32_t ShaderOf(Operation op) {
  switch (op) {
    case Operation::kAccumulate: return kAccumAccumulateShader;
    case Operation::kLoad: return kAccumLoadShader;
    case Operation::kReturn: return kAccumReturnShader;
    case Operation::kMultiply: return kAccumMultiplyShader;
    case Operation::kAdd: return kAccumAddShader;
  }
  return kAccumLoadShader;
}

// Colour output 0's format word, made to take all four channels of a 16-bit-a-channel buffer.
uint32_t AccumOutputFormat(const GlContext& ctx) {
  const uint32_t word = G3(ctx).pixelShaders->loaded.outputFormat[0];
  return output_format::Format::With(output_format::HighBits::With(word, output_format::HighBits::kMax),
                                     output_format::kFourShortChannels);
}

// The part of the window that the scissor box leaves, in the window's own coordinates.
Rect ScissoredWindow(const GlContext& ctx) {
  const Bounds<int32_t>& box = ctx.mapping->WindowScissorBounds;
  const Rect window{0, 0, ctx.drawable->width, ctx.drawable->height};
  return window.Intersection(Rect{box.left, box.top, box.right, box.bottom}.Moved(-kWindowOrigin, -kWindowOrigin));
}

SurfaceDescription Described(const Drawable& drawable, const DrawableBuffer& buffer, const Rect& rect) {
  SurfaceDescription surface = IcdDescribeBuffer(drawable, buffer);
  // The accumulation buffer holds its channels red first; the operations' flags read them as signed.
  if (&buffer == drawable.accum) surface.glFormat = GL_RGBA;
  surface.rect = rect;
  if (surface.screenAddressed) {
    const POINT offset = WindowOffsetIn(drawable, buffer);
    surface.rect = rect.Moved(offset.x, offset.y);
  }
  return surface;
}

// The colour buffer that ACCUM and LOAD read: resolved first when its samples lie side by side.
DrawableBuffer* ReadBuffer(GlContext& ctx) {
  const SwColorBufferRecord* record = ctx.surfaces->ReadSurface;
  if (record == nullptr || record->buffer == nullptr) return nullptr;
  Drawable& drawable = *ctx.drawable;
  if (drawable.supersample.Interleaved() && record->buffer->supersampled && drawable.resolve.HasMemory()) {
    IcdCopyBufferRect(drawable, *record->buffer, nullptr, ResolveDirection::kIntoResolveBuffer);
    return &drawable.resolve;
  }
  return record->buffer;
}

// The engine reaches only a buffer in video memory, and forcing software leaves the work to the processor.
bool OnProcessor(const SwAccumBufferRecord& record) {
  const GlContext& ctx = *record.context;
  return ctx.rasterPathSettings->forceSoftware || record.buffer == nullptr || !record.buffer->inVideoMemory;
}

// The return's copy writes one colour buffer; into several, as GL_FRONT_AND_BACK asks, the processor writes each.
bool ReturnsIntoOneBuffer(const GlContext& ctx, Operation op) {
  return op != Operation::kReturn || std::popcount(ctx.surfaces->DrawSurfaceMask) == 1;
}

// The processor's own operation, for what the card leaves to it.
void RunOnProcessor(SwAccumBufferRecord& record, Operation op, float value) {
  const G3ContextState::ProcessorAccum& cpu = G3(*record.context).processorAccum;
  SwAccumBufferRecord::Operation proc = nullptr;
  switch (op) {
    case Operation::kAccumulate: proc = cpu.accumulate; break;
    case Operation::kLoad: proc = cpu.load; break;
    case Operation::kReturn: proc = cpu.ret; break;
    case Operation::kMultiply: proc = cpu.multiply; break;
    case Operation::kAdd: proc = cpu.add; break;
  }
  if (proc != nullptr) proc(record, value);
}

// The blit of an operation over the rectangle: from the read buffer into the accumulation buffer, back into the draw
// buffer, or within the accumulation buffer; nothing where a buffer is missing.
std::optional<BlitRequest> RequestOf(SwAccumBufferRecord& record, Operation op, const Rect& rect) {
  GlContext& ctx = *record.context;
  Drawable& drawable = *ctx.drawable;
  DrawableBuffer* source = record.buffer;
  DrawableBuffer* destination = record.buffer;
  uint32_t flags = kInPlaceFlags;
  switch (op) {
    case Operation::kAccumulate:
    case Operation::kLoad:
      source = ReadBuffer(ctx);
      flags = op == Operation::kAccumulate ? kAccumulateFlags : kLoadFlags;
      break;
    case Operation::kReturn: {
      const SwColorBufferRecord* draw = ctx.surfaces->DrawSurfaces[0];
      destination = draw != nullptr ? draw->buffer : nullptr;
      flags = kReturnFlags;
      break;
    }
    case Operation::kMultiply:
    case Operation::kAdd: break;
  }
  if (source == nullptr || destination == nullptr || !source->HasMemory() || !destination->HasMemory()) {
    return std::nullopt;
  }
  return BlitRequest{Described(drawable, *source, rect), Described(drawable, *destination, rect), flags, 1};
}

// RETURN keeps the context's write mask and output format; the others write all four channels.
void WriteOperationState(GlContext& ctx, PacketWriter& out, Operation op) {
  if (op != Operation::kReturn) Reg(out, color_mask::kRegister, kWriteAllChannels);
  if (op != Operation::kReturn && op != Operation::kAccumulate) Reg(out, kOutputFormat, AccumOutputFormat(ctx));
  Reg(out, depth_stencil::kControl, 0);
  Reg(out, depth_stencil::kFunctions, kAllDepthFunctions);
  if (op == Operation::kAccumulate) Reg(out, kOutputFormat, AccumOutputFormat(ctx));
}

void Run(SwAccumBufferRecord& record, Operation op, float value) {
  GlContext& ctx = *record.context;
  // The engine cuts each sum towards zero as it stores it, where the processor cuts the addend first: a sum with a
  // negative part, and GL_ADD's, may come out an entry apart, which is within the buffer's own rounding step.
  if (OnProcessor(record) || !ReturnsIntoOneBuffer(ctx, op)) {
    return RunOnProcessor(record, op, value);
  }
  Drawable& drawable = *ctx.drawable;
  DrawableBuffer* accum = record.buffer;
  const Rect rect = ScissoredWindow(ctx);
  if (accum == nullptr || !accum->HasMemory() || rect.Empty()) return;
  const std::optional<BlitRequest> request = RequestOf(record, op, rect);
  if (!request) return;

  KifFlushCommandBuffer(ctx);
  ReservePackets(ctx, kG3ShaderSwitchWords);
  G3UseBuiltinPixelShader(ctx, ShaderOf(op), {value, 0, 0, 0});
  G3ForgetDrawState(ctx);
  const BlitTarget target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  PacketWriter out = ReservePackets(ctx, kStateWords + G3AccumBlitWords(*request));
  WriteOperationState(ctx, out, op);
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  position = op == Operation::kAccumulate ? G3EmitAccumBlit(target, position, *request)
                                          : G3EmitBlit(target, position, *request);
  G3VertexEngineOverwritten(ctx);
  G3EndBuiltinPixelShader(ctx);
  ProgReemitCurrentVertexProgram(ctx);
  KifFlushCommandBuffer(ctx);
}

// The accumulation buffer as the colour target of the point, and the output format that writes it.
void WriteAccumTarget(GlContext& ctx, PacketWriter& out, const SurfaceDescription& surface, bool windowRelative) {
  const RegisterShadow& shadow = G3(ctx).registerShadow;
  Reg(out, color_cache::kRegister, kCacheForAccumClear);
  uint32_t* address = out.Position();
  Reg(out, surface::kColorAddress, surface.address);
  if (windowRelative) Hw(ctx).patches->Add(PatchKind::kColorAddress, address + 1);
  Reg(out, surface::kColorWord, G3ColorPitchWord(surface));
  Reg(out, misc::kReg10A3, shadow[misc::kReg10A3] | misc::kAccumBits10A3);
  Reg(out, kOutputFormat, AccumOutputFormat(ctx));
  Reg(out, clip_rects::kMask, kClipNone);
}

// No samples, every sample covered, and no resolve on write while the point is drawn.
void WriteSingleSample(GlContext& ctx, PacketWriter& out) {
  RegisterShadow& shadow = G3(ctx).registerShadow;
  shadow[multisample::kControl] = 0;
  shadow[multisample::kPositionsA] = multisample::kCoarseA;
  shadow[multisample::kPositionsB] = multisample::kCoarseB;
  surface::ResolveOnWrite::Set(shadow[surface::kColorControl], false);
  surface::ResolveMode::Set(shadow[surface::kColorControl], false);
  shadow[multisample::kMask] = multisample::kAllSamples;
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  position = G3EmitColorControl(ctx, position, shadow[surface::kColorControl]);
  for (const Register r :
       {multisample::kControl, multisample::kPositionsA, multisample::kPositionsB, multisample::kMask}) {
    Reg(out, r, shadow[r]);
  }
}

// One point over the rectangle in the clear colour, and the point size back as it was.
void DrawClearPoint(GlContext& ctx, PacketWriter& out, const BlitTarget& target, const Rect& rect,
                    const SurfaceDescription& surface, const std::array<float, 4>& color, bool windowRelative) {
  const RegisterShadow& shadow = G3(ctx).registerShadow;
  const auto half = [&](int32_t extent) {
    return static_cast<uint32_t>(static_cast<float>(extent) * target.subPixelScale * 0.5f);
  };
  Reg(out, point::kSize, point::Low::Encode(half(rect.Height())) | point::High::Encode(half(rect.Width())));
  out.Put(DrawPacketHeader(9), kOnePoint);
  uint32_t* vertex = out.Position();
  const Rect& at = surface.rect;
  out.Put(static_cast<float>(at.left + at.right) * 0.5f, static_cast<float>(at.top + at.bottom) * 0.5f, 0.0f, 1.0f,
          color);
  if (windowRelative) Hw(ctx).patches->Add(PatchKind::kWindowVertex, vertex);
  Reg(out, point::kSize, shadow[point::kSize]);
  Reg(out, color_cache::kRegister, color_cache::kFlush);
}

}  // namespace

void G3AccumAccumulate(SwAccumBufferRecord& record, float value) { Run(record, Operation::kAccumulate, value); }
void G3AccumLoad(SwAccumBufferRecord& record, float value) { Run(record, Operation::kLoad, value); }
void G3AccumReturn(SwAccumBufferRecord& record, float value) { Run(record, Operation::kReturn, value); }
void G3AccumMultiply(SwAccumBufferRecord& record, float value) { Run(record, Operation::kMultiply, value); }
void G3AccumAdd(SwAccumBufferRecord& record, float value) { Run(record, Operation::kAdd, value); }

void G3ClearAccumBuffer(SwAccumBufferRecord& record) {
  GlContext& ctx = *record.context;
  if (OnProcessor(record)) {
    if (G3(ctx).processorAccum.clear != nullptr) G3(ctx).processorAccum.clear(record);
    return;
  }
  Drawable& drawable = *ctx.drawable;
  DrawableBuffer* accum = record.buffer;
  const Rect rect = ScissoredWindow(ctx);
  if (accum == nullptr || !accum->HasMemory() || rect.Empty()) return;
  const Color& clear = ctx.accum->clearValue;
  const std::array<float, 4> color{clear[0], clear[1], clear[2], clear[3]};
  const bool windowRelative = HwIsWindowRelative(drawable, *accum);

  KifFlushCommandBuffer(ctx);
  RenderStateSave save;
  G3SaveRenderState(ctx, {.keepColorMask = true, .windowRelative = windowRelative}, save);
  ReservePackets(ctx, kG3ShaderSwitchWords);
  G3UseBuiltinPixelShader(ctx, kG3FillShader, color, 1);
  G3ForgetDrawState(ctx);

  const SurfaceDescription surface = Described(drawable, *accum, rect);
  const BlitTarget target = G3DescribeBlitTarget(drawable, G3BoardWord(drawable));
  constexpr uint32_t kClearWords = kMaxFillStateWords + SingleRegisterWords(16) + PacketWords(9) + 8;
  PacketWriter out = ReservePackets(ctx, kClearWords);
  // The rectangles' streams and program, which bring the point's colour after its position.
  uint32_t*& position = ctx.cursor->CommandWritePointer;
  position = G3EmitFillPointState(target, position, surface);
  G3VertexEngineOverwritten(ctx);
  WriteAccumTarget(ctx, out, surface, windowRelative);
  WriteSingleSample(ctx, out);
  DrawClearPoint(ctx, out, target, rect, surface, color, windowRelative);

  ProgReemitCurrentVertexProgram(ctx);
  G3EndBuiltinPixelShader(ctx);
  G3RestoreRenderState(ctx, save);
  KifFlushCommandBuffer(ctx);
}

}  // namespace zrv::gl
