/*
 * Draws images and bitmaps, copies pixels and returns the accumulation buffer, with the engine
 * where the current state lets it. Images become a textured rectangle, bitmaps a stippled quad,
 * and copies a blit. The accumulation buffer is read by the CPU and its converted rows travel
 * inside the command stream. The drawing functions write registers directly and leave the shadow
 * as it was, so that the shadow can supply the values to put back.
 */
#include "opengl/layers/g1/pixel/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/engine_pixels.h"
#include "opengl/layers/common/generic_procs.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/read_pixels.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_words.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/layers/g1/pixel/quads.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/state/accum_state.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/object_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/unit_textures.h"
#include "opengl/swrast/bitmap/bitmap.h"
#include "opengl/texture/rect/draw_via_surface.h"
#include "opengl/texture/span/image_descriptor.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

using namespace g1;
using namespace texture_unit;

struct ImageVertex {
  static constexpr uint32_t kFormat = vertex_format::kZ | vertex_format::kSt[0];
  float x, y, z, s, t;
};

// Scales the window z from depth buffer units to the range from 0 to 1: a z equal to the depth
// maximum becomes 1.0.
float RasterZ(const GlContext& ctx) { return ctx.raster->RasterVertex.win[kZ] * ctx.limits->inverseDepthMaximum; }

// Bitmaps.

template <bool kFogged>
void WriteBitmapQuad(GlContext& ctx, PacketWriter out, const Bounds<float>& box, float z) {
  constexpr uint32_t kCorners = 4;
  // Three words of position, four of colour and one of fog if it is wanted: 7 or 8. With the two
  // words before the vertices, the packet carries 30 or 34.
  constexpr uint32_t kVertexWords = kWordsOf<Vec3, Color> + kFogged;
  using namespace vertex_format;
  const SwVertex& raster = ctx.raster->RasterVertex;
  out.Put(CommandHeader(Opcode::kDrawInline, 2 + kCorners * kVertexWords),
          vertex_format::kZ | kFloatColor | kFloatAlpha | (kFogged ? kFog : 0),
          primitive_control::Inline(PrimitiveCode::kTriangleStrip, kCorners) | primitive_control::RgbaOrder::kMask);
  const bool patching = HwPatchingApplies(ctx);
  PatchList& patches = *Hw(ctx).patches;
  // Goes left top, left bottom, right top, right bottom, the order that a strip needs to cover the
  // box.
  for (const float x : {box.left, box.right}) {
    for (const float y : {box.top, box.bottom}) {
      // Noted before the vertex is written, so that the position is that of its x.
      if (patching) patches.Add(PatchKind::kWindowVertex, out.Position());
      out.Put(x, y, z, raster.frontColor);
      if constexpr (kFogged) out.Put(raster.fogFactor);
    }
  }
}

// Serves both to borrow the three registers and to give them back, in three single writes each
// time.
void WriteBitmapState(PacketWriter out, uint32_t enables, uint32_t setupControl, uint32_t coordinateMode) {
  out.Write(enables::kRegister, enables);
  out.Write(setup_control::kRegister, setupControl);
  out.Write(coordinate_mode::kRegister, coordinateMode);
}

bool EngineDrawsBitmaps(const GlContext& ctx) {
  // The bitmap quad has no texture coordinates, so texturing has to be off.
  return !ctx.path->SoftwareRasterPath && HwEngineDrawsPixels(ctx) && !HwTexturesFragments(ctx, kTextureUnits);
}

// Copies.

bool FragmentsAreStoredAsTheyAre(const GlContext& ctx) {
  using enum FragmentEnable;
  // GL_COPY stores the source unchanged, so an enabled logic operation matters just with another
  // operator.
  const bool logicOp = ctx.fragmentEnables->Has(kColorLogicOp) && ctx.colorBuffer->logicOp != GL_COPY;
  // A blit skips the fragment pipeline. It gives the same picture only if no test, blending, fog,
  // texture or plane mask would have changed or dropped a fragment.
  return !logicOp && !ctx.fogEnables->Has(FogEnable::kFog) &&
         !ctx.fragmentEnables->flags.Any({kBlend, kAlphaTest, kDepthTest, kStencilTest}) &&
         !HwTexturesFragments(ctx, kTextureUnits) && G1(ctx).shadow.planeMask == ~0u;
}

// The accumulation buffer.

using AccumPixel = std::array<int16_t, 4>;

// Writes a row of a 16-bit or a 32-bit colour buffer.
template <typename Pixel>
void ReturnRow(const GlContext& ctx, std::span<const AccumPixel> row, float value, std::byte* to) {
  const ChannelFormat& format = *ctx.channelFormat;
  const std::array masks{format.redMask, format.greenMask, format.blueMask, format.alphaMask};
  // Stored values are signed 16-bit fractions, so 32767 stands for 1.0 before the factor of
  // glAccum is applied.
  const float scale = value / INT16_MAX;
  for (const AccumPixel& stored : row) {
    uint32_t pixel = 0;
    for (size_t channel = 0; channel < masks.size(); ++channel) {
      // The lowest bit of the mask, by which a level is shifted into place. For the mask 0xF800 it
      // is 0x0800, which leaves 31 levels; a stored 16384 with a factor of 1 rounds to level 16
      // and gives 0x8000.
      const uint32_t step = masks[channel] & -masks[channel];
      // A channel that the format lacks has a mask of 0, and dividing by its step would fail.
      if (step == 0) continue;
      const auto levels = static_cast<float>(masks[channel] / step);
      pixel |= static_cast<uint32_t>(ClampToUnit(stored[channel] * scale) * levels + 0.5f) * step;
    }
    StoreUnaligned(to, static_cast<Pixel>(pixel));
    to += sizeof(Pixel);
  }
}

// Everything in WriteReturnedRows apart from the pixel data; the last term is the header of the
// data packet.
constexpr uint32_t kReturnSetUpWords = SingleRegisterWords(1) + kBlitDestinationWords + PacketWords(2) + PacketWords(0);

void WriteReturnedRows(GlContext& ctx, const DrawableBuffer& color, const Rect& rows, float value) {
  const size_t rowBytes = static_cast<size_t>(rows.Width()) * color.bytesPerPixel;
  // Rows follow one another without padding and only the total is rounded up: three rows of three
  // 16-bit pixels are 18 bytes, so 5 words.
  const auto words = static_cast<uint32_t>(DivideRoundingUp<size_t>(rowBytes * rows.Height(), kWordBytes));
  const bool narrow = color.bytesPerPixel == sizeof(uint16_t);
  PacketWriter out = StreamWriter(ctx);
  out.Write(blit_control::kRegister,
            blit_control::kPixelUpload |
                blit_control::DataType::Encode(narrow ? BlitDataType::kRgb565 : BlitDataType::k32Bit));
  HwWriteDrawDestination(ctx, out, color);
  // One word further on, past the packet header, is the destination point, which is what gets
  // patched.
  if (HwPatchingApplies(ctx)) Hw(ctx).patches->Add(PatchKind::kHostDataPoint, out.Position() + 1);
  out.Write(blit::kHostRect, LowXPoint::Encode(rows.left, rows.top), LowXPoint::Encode(rows.Width(), rows.Height()));
  out.Put(PortHeader(blit::kHostData, words));

  uint32_t* data = out.Skip(words);
  // The rows may end inside the last word, and its remaining bytes would otherwise be whatever the
  // stream held before.
  data[words - 1] = 0;
  for (int32_t y = rows.top; y < rows.bottom; ++y) {
    // The address is asked for anew for each row, so nothing is assumed about the distance between
    // rows of the accumulation buffer.
    const auto* stored = reinterpret_cast<const AccumPixel*>(ctx.layerSurfaces->GetReadPixelAddress(
        ctx, *ctx.drawable->accum, rows.left + kWindowOrigin, y + kWindowOrigin));
    (narrow ? ReturnRow<uint16_t>
            : ReturnRow<uint32_t>)(ctx, std::span(stored, rows.Width()), value,
                                   reinterpret_cast<std::byte*>(data) + (y - rows.top) * rowBytes);
  }
}

}  // namespace

bool G1DrawPixels(GlContext& ctx, int width, int height, GLenum format, GLenum type, const void* pixels, bool packed) {
  return HwDrawPixelsThroughSurface(ctx, kTextureUnits, width, height, format, type, pixels, packed);
}

bool G1DrawTexturedRect(GlContext& ctx, ImageDescriptor& image, const SurfaceDescription& texture, int width,
                        int height, int, int) {
  constexpr uint32_t kNearestClamped =
      texture_filter::WrapS::Encode(WrapCode::kClampToEdge) | texture_filter::WrapT::Encode(WrapCode::kClampToEdge);
  // Comes before the reservation, so that the room is taken in a stream that can still be used.
  HwFlushUnusableStream(ctx);
  PacketWriter out = ReservePackets(
      ctx, SingleRegisterWords(3) + kG1SurfaceTextureWords + kG1ViewportWords + kG1InlineDrawWords<ImageVertex, 3>);
  const RegisterShadow& shadow = G1(ctx).shadow;
  // An image is not clipped to the view volume, so the scissor has to keep it inside the window.
  out.Write(enables::kRegister, (shadow.enables & enables::AlphaTest::kMask) | enables::Scissor::kMask |
                                    enables::Sampler(0) | enables::Combiner(0));
  out.Write(setup_control::kRegister, setup_control::OffsetFill::With(shadow.setupControl, false) |
                                          setup_control::ViewportTransform::kMask | setup_control::kBothFaces);
  out.Write(coordinate_mode::kRegister, coordinate_mode::kScreenSpace);
  G1WriteSurfaceTexture(out, texture, width, height, kNearestClamped);
  G1EmitViewportTransform(ctx, out, kIdentityViewport);

  // Width and height are those of the texture, which may be larger than the image. With a texture
  // 64 wide, an image 48 wide and a zoom of 2, the right edge lies 96 pixels from the raster
  // position and has s = 0.75.
  const auto vertex = [&](int32_t column, int32_t row) {
    const auto s = static_cast<float>(column), t = static_cast<float>(row);
    return ImageVertex{image.rasterX - kWindowOrigin + s * image.zoomX, image.rasterY - kWindowOrigin + t * image.zoomY,
                       RasterZ(ctx), s / static_cast<float>(width), t / static_cast<float>(height)};
  };
  // Three corners are enough; the engine completes the rectangle.
  G1WriteInlineDraw(out, PrimitiveCode::kRectangles,
                    std::array{vertex(0, 0), vertex(0, image.height), vertex(image.width, 0)});
  // The shadow still holds the application's values for these groups, but the engine does not.
  // Marking them dirty has them sent again.
  G1(ctx).dirty |= {RegisterGroup::kViewport, TextureGroup(0), RectangleGroup(0)};
  G1EmitDirtyState(ctx);
  return true;
}

bool G1CopyPixels(GlContext& ctx, ImageDescriptor& copy) {
  // If the state fails the test, no blit is tried and the caller gets false.
  return FragmentsAreStoredAsTheyAre(ctx) && HwCopyPixelsByBlit(ctx, copy);
}

void G1DrawImageRect(GlContext& ctx, float left, float right, float top, float bottom, float z, int rowCount,
                     const uint32_t* rows) {
  // The fourth word of the Vec4 makes room for the fog factor, so this fits both kinds of quad.
  constexpr uint32_t kLargestQuadWords = PacketWords(2 + 4 * kWordsOf<Vec4, Color>);
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(7) + kG1PolygonStippleWords + kLargestQuadWords);
  const RegisterShadow& shadow = G1(ctx).shadow;
  // Fog and the alpha test still apply to bitmap fragments, so these bits are carried over from
  // the application's state.
  const uint32_t kept = shadow.enables & (enables::Fog::kMask | enables::AlphaTest::kMask);
  const uint32_t unused = setup_control::ViewportTransform::kMask | setup_control::OffsetFill::kMask;
  WriteBitmapState(out, kept | enables::Scissor::kMask | enables::PolygonStipple::kMask,
                   (shadow.setupControl & ~unused) | setup_control::kBothFaces,
                   shadow.coordinateMode | coordinate_mode::Projected::kMask);

  // Lets earlier drawing finish before the pattern is replaced, as it may still be using the old
  // one.
  out.Write(wait_until::kRegister, wait_until::k3dIdle);
  if (HwPatchingApplies(ctx)) Hw(ctx).patches->Add(PatchKind::kBitmapAlignment, out.Position() + 1);
  // Shifts the pattern so that it begins at the quad's corner: a left edge at 37 gives -37.
  const auto toPatternStart = [](float edge) { return SaturatingCast<int32_t>(-edge); };
  out.Write(kStippleControl, StippleAlignment::Encode(toPatternStart(left), toPatternStart(top)),
            shadow.stippleControl[1]);
  // The reservation allows for 32 rows, so rowCount must not exceed that.
  out.Put(PortHeader(kStipplePattern, rowCount));
  out.PutWords(std::span(rows, rowCount));

  // The vertex layout has to agree with the fog bit kept above: with fog on, each vertex brings
  // its factor.
  const auto writeQuad = enables::Fog::Get(kept) ? WriteBitmapQuad<true> : WriteBitmapQuad<false>;
  writeQuad(ctx, out, {left, top, right, bottom}, z * ctx.limits->inverseDepthMaximum);
  WriteBitmapState(out, shadow.enables, shadow.setupControl, shadow.coordinateMode);
  // The engine's pattern now holds the bitmap. The application's own is sent again if polygon
  // stippling is on.
  if (ctx.rasterEnables->Has(RasterEnable::kPolygonStipple)) {
    G1(ctx).dirty |= RegisterGroup::kPolygonStipple;
    G1EmitDirtyState(ctx);
  }
}

void G1AccumulateRect(GlContext& ctx, float value) {
  const Drawable& drawable = *ctx.drawable;
  const DrawableBuffer& color = HwColorBuffer(ctx);
  // Cut to the scissor and to both buffers, so that neither the CPU's reads nor the engine's
  // writes leave them.
  Rect rest = HwScissorRect(ctx).Intersection(AreaOf(drawable, color)).Intersection(AreaOf(drawable, *drawable.accum));
  // The accumulation buffer itself may have been cleared by the engine.
  ctx.procs->FlushForCpuAccess(ctx);
  while (!rest.Empty()) {
    const size_t rowBytes = static_cast<size_t>(rest.Width()) * color.bytesPerPixel;
    // Asks for room for at least one row. The result is not needed, because WriteReturnedRows
    // takes its writer from the same stream.
    ReservePackets(ctx, kReturnSetUpWords + DivideRoundingUp<size_t>(rowBytes, kWordBytes));
    const size_t words = std::min<size_t>(ctx.cursor->FreeDwords() - kReturnSetUpWords, kMaxPacketDataWords);
    // Takes as many whole rows as fit: at 640 pixels of 4 bytes a row is 2560 bytes, so 2000 free
    // words hold 3 rows. One row must fit into a single packet, or the loop would not advance.
    const int32_t rows = std::min(static_cast<int32_t>(words * kWordBytes / rowBytes), rest.Height());
    WriteReturnedRows(ctx, color, {rest.left, rest.top, rest.right, rest.top + rows}, value);
    rest.top += rows;
  }
  ctx.commands->CommandBufferUsed = true;
}

void G1RasterizeBitmap(GlContext& ctx, GLsizei width, GLsizei height, float xOrigin, float yOrigin, float xMove,
                       float yMove, const GLubyte* bitmap) {
  // Both functions take the same arguments, so the state decides nothing but the path.
  const auto rasterize = EngineDrawsBitmaps(ctx) ? SwRasterizeBitmapTiled : SwRasterizeBitmap;
  rasterize(ctx, width, height, xOrigin, yOrigin, xMove, yMove, bitmap);
}

// The choice is made when the record is drawn, so it follows the state of that moment.
void G1DrawBitmap(GlContext& ctx, const BitmapRecord& record, const GLubyte* bits) {
  (EngineDrawsBitmaps(ctx) ? SwDrawBitmapRecordTiled : SwDrawBitmap)(ctx, record, bits);
}

}  // namespace zrv::gl
