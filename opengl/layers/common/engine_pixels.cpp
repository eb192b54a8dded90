/*
 * Decides whether a pixel rectangle can be left to the engine, and if so hands it over. Drawing
 * goes through an image descriptor to a surface that is drawn as a texture; copying goes to the 2D
 * engine as one rectangle packet. Both begin with HwEngineDrawsPixels and then rule out the state
 * that their route cannot reproduce. The tests come before any packet is written, so that the
 * software path can start from an untouched drawable after a false.
 */
#include "opengl/layers/common/engine_pixels.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>

#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/tiling.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/object_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/rect/draw_via_surface.h"
#include "opengl/texture/span/image_descriptor.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

std::optional<uint32_t> PackedSurfaceOf(const DrawableBuffer& buffer) {
  using namespace packed_surface;
  // The packed word counts the address in units of 1024 bytes and the pitch in units of 64, so a
  // pitch of 2560 bytes is stored as 40. Remainders, a pitch too large for its field and tiling
  // other than macro tiling have no encoding.
  const bool fits = buffer.gpuAddress % kAddressUnit == 0 && buffer.pitchBytes % kPitchUnit == 0 &&
                    buffer.pitchBytes / kPitchUnit <= Pitch::kMax && (buffer.tiling & ~kMacroTiled) == 0;
  if (!buffer.inVideoMemory || !fits) return std::nullopt;
  return Address::Encode(buffer.gpuAddress / kAddressUnit) | Pitch::Encode(buffer.pitchBytes / kPitchUnit) |
         MacroTiled::Encode(buffer.tiling != 0);
}

bool Covers(const Drawable& drawable, const DrawableBuffer& buffer, const Rect& rect) {
  return rect.Intersection(AreaOf(drawable, buffer)) == rect;
}

// Both rectangles are in window coordinates.
bool CopyPixelsBlit(GlContext& ctx, const DrawableBuffer& source, const Rect& from, const Rect& to) {
  const Drawable& drawable = *ctx.drawable;
  const DrawableBuffer& destination = HwColorBuffer(ctx);
  const std::optional<uint32_t> packedSource = PackedSurfaceOf(source);
  const std::optional<uint32_t> packedDestination = PackedSurfaceOf(destination);
  // One data type serves for both surfaces, so the copy cannot convert between formats.
  if (!packedSource || !packedDestination || source.format != destination.format) return false;
  // The packet sets no clip, so a rectangle that reaches past its buffer is turned down.
  if (!Covers(drawable, source, from) || !Covers(drawable, destination, to)) return false;

  // The reservation has to match what follows: three register writes, a packet of three words and
  // the hand-over.
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(3) + PacketWords(3) + kEngineHandOverWords);
  // The buffer's format number is used directly as the engine's data type, so the two numberings
  // have to agree.
  out.Write(blit_control::kRegister,
            blit_control::kPixelCopy | blit_control::DataType::Encode(static_cast<BlitDataType>(source.format)));
  out.Write(blit::kPackedSource, *packedSource);
  out.Write(blit::kPackedDestination, *packedDestination);
  // Taken before the packet moves the position on. Skipping the header word leaves points[0] as
  // the source and points[1] as the destination.
  uint32_t* points = out.Position() + 1;
  out.Command(Opcode::kCopyRect, CopyPoint::Encode(from.left, from.top), CopyPoint::Encode(to.left, to.top),
              CopyPoint::Encode(to.Width(), to.Height()));
  // The points are in window coordinates. Each end is listed for patching by itself, since only
  // one of the two buffers may be window-relative.
  if (HwIsWindowRelative(drawable, source)) Hw(ctx).patches->Add(PatchKind::kCopyPoint, &points[0]);
  if (HwIsWindowRelative(drawable, destination)) Hw(ctx).patches->Add(PatchKind::kCopyPoint, &points[1]);
  HwWriteEngineHandOver(out);
  return true;
}

}  // namespace

bool HwEngineDrawsPixels(const GlContext& ctx) {
  // In selection and feedback mode OpenGL sends no pixels to the frame buffer, so only GL_RENDER
  // qualifies.
  return !ctx.rasterPathSettings->forceSoftware && ctx.feedback->RenderMode == GL_RENDER && ctx.colorModeFormat->rgba &&
         ctx.drawable->yInverted && !ctx.drawable->supersample.Active() && HwCanReachDrawBuffers(ctx);
}

bool HwTexturesFragments(const GlContext& ctx, uint32_t units) {
  // A unit counts when its entry is not null. `units` must not exceed the array's size, which
  // first() does not check.
  return std::ranges::any_of(std::span(ctx.unitTextures->unitTexture).first(units), std::identity{});
}

bool HwDrawPixelsThroughSurface(GlContext& ctx, uint32_t units, int width, int height, GLenum format, GLenum type,
                                const void* pixels, bool packed) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  if (!HwEngineDrawsPixels(ctx) || HwTexturesFragments(ctx, units) || std::max(width, height) > kMaxViewportSize)
    return false;
  if (ctx.fogEnables->Has(FogEnable::kFog) || ctx.rasterEnables->Has(RasterEnable::kPolygonStipple)) return false;
  // Colour maps and zoom are refused here, but scale, bias and the colour matrix are not: they
  // take part in the choice of format below.
  if (transfer.mapColor || transfer.zoomX != 1.0f || transfer.zoomY != 1.0f) return false;

  ImageDescriptor image;
  PixSetupDrawSpans(ctx, image, width, height, format, type, pixels);
  PixLoadUnpackState(ctx, image, packed);
  PixInitImageDescriptor(image);
  return PixDrawPixelsViaSurface(
      ctx, image,
      PixFindDrawPixelsFormat(DrawPixelsFormatTable, image, PixScaleBiasActive(ctx), PixColorMatrixActive(ctx)));
}

bool HwCopyPixelsByBlit(GlContext& ctx, ImageDescriptor& copy) {
  if (!HwEngineDrawsPixels(ctx) || copy.destination.format != GL_RGBA) return false;
  // The copy's fragments count, and the 2D engine's pixels pass no counter.
  if (ctx.objects->activeQuery != 0 || ctx.features->occlusionTestActive) return false;
  // Rows grow downwards here, so an upright copy steps by -1.
  if (copy.zoomX != 1.0f || copy.zoomY != -1.0f) return false;
  // A stream may run more than once: for both buffers, or for each visible part of the window.
  const bool clipped = HwIsWindowRelative(ctx) && ctx.drawable->clipRects.size() > 1;
  // On a second run an overlapping copy would read pixels that the first run had already replaced.
  if (HwRepeatsPass(ctx) || (clipped && copy.overlapMode)) return false;

  // The copy starts at its lowest row on the screen and works upwards, so the rectangle is built
  // from its bottom. Once the window origin is taken off, last row 109 and height 10 give top 100
  // and an exclusive bottom of 110.
  const auto rectAbove = [&](int64_t left, int64_t lastRow) {
    const auto x = static_cast<int32_t>(left - kWindowOrigin),
               bottom = static_cast<int32_t>(lastRow - kWindowOrigin) + 1;
    return Rect{x, bottom - copy.height, x + copy.width, bottom};
  };
  // Done only after the tests above have passed. CopyPixelsBlit can still answer false afterwards,
  // but then it has written no packets.
  HwFlushUnusableStream(ctx);
  return CopyPixelsBlit(ctx, *ctx.surfaces->ReadSurface->buffer, rectAbove(copy.readX, copy.readY),
                        rectAbove(copy.firstColumn, copy.currentRow));
}

}  // namespace zrv::gl
