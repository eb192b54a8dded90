// Copying a rectangle by drawing it as a texture.
#include <algorithm>
#include <bit>

#include "opengl/kernel/device/submit.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_words.h"
#include "opengl/layers/g1/pixel/quads.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/texture/combine.h"
#include "opengl/state/command_cursor.h"

namespace zrv::gl {
namespace {

using namespace g1;
using namespace texture_unit;

// Positions and texture coordinates are both counted in pixels, since WriteCorners fills them
// straight from the two rectangles. The order of the floats must agree with kFormat.
struct TexturedVertex {
  static constexpr uint32_t kFormat = vertex_format::kSt[0];
  float x, y, s, t;
};

// Covers the longest output of WriteTarget: a run of seven registers, then the first scissor
// corner and the plane mask on their own. A register added there has to be added here.
constexpr uint32_t kTargetWords = PacketWords(7) + SingleRegisterWords(2);
// The sum of what G1WriteStretchBlitPackets writes, part by part. G1EmitSurfaceCopy reserves room
// by it, so it must never fall short.
constexpr uint32_t kStretchWords =
    kEngineHandOverWords + kTargetWords + kG1SurfaceTextureWords + kG1InlineDrawWords<TexturedVertex, 4>;

TextureCode TextureCodeOf(SurfaceFormat format) {
  switch (format) {
    case kSurfaceArgb1555: return TextureCode::kArgb1555;
    case kSurfaceRgb565: return TextureCode::kRgb565;
    case kSurfaceArgb8888: return TextureCode::kArgb8888;
    case kSurfaceRgb332: return TextureCode::kRgb332;
    case kSurfaceArgb4444: return TextureCode::kArgb4444;
    // Any format not listed is read as single-component intensity rather than refused.
    default: return TextureCode::kIntensity8;
  }
}

// Whether the engine, given no more than the size, would assume the pitch that the surface has.
bool HasImpliedPitch(const SurfaceDescription& surface, uint32_t width, uint32_t height) {
  // A size that is not a power of two, zero included, never has an implied pitch.
  if (!std::has_single_bit(width) || !std::has_single_bit(height)) return false;
  // With 1024 bytes for 256 pixels a pixel takes 4 bytes, so a 256 wide surface matches if the
  // tiling's minimum is no larger. Padded to 320 pixels, or 1280 bytes, it does not. pitchPixels
  // must not be zero.
  const uint32_t rowBytes = width * (surface.pitchBytes / surface.pitchPixels);
  return std::cmp_equal(surface.pitchBytes, std::max(rowBytes, SmallestTexturePitch(surface.tiling)));
}

// Moves the filter's footprint so that it takes in the samples of each pixel evenly.
Vec2 ResolveOffset(const Drawable& drawable, const SurfaceCopyRequest& request) {
  constexpr uint32_t kQualityMode = 1;
  // Copies that are not resolves, and other supersampling modes, keep their coordinates unmoved.
  if (!(request.flags & kCopyResolve) || drawable.supersample.mode != kQualityMode) return {};
  switch (drawable.supersample.samples) {
    case 3: return {0.375f, 0.375f};
    case 4: return {0.5f, 0.0f};
    default: return {};
  }
}

void WriteTarget(PacketWriter out, const SurfaceDescription& target) {
  using namespace color_control;
  const auto corner = [](int32_t x, int32_t y) {
    return ScissorPoint::Encode(std::min(x, kMaxViewportSize - 1), std::min(y, kMaxViewportSize - 1));
  };
  // The seven values land in consecutive registers from the enables on, so their order is the
  // register order. They bypass the shadow registers.
  out.Write(enables::kRegister, enables::Sampler(0) | enables::Combiner(0),
            Format::Encode(target.format) | NarrowColor::Encode(target.format != kSurfaceArgb8888) |
                PlaneMask::Encode(target.hasWriteMask),
            target.address, corner(target.rect.right, target.rect.bottom),
            render_surface::Layout(target.pitchPixels, target.tiling), setup_control::kScreenSpace,
            coordinate_mode::kScreenSpace | coordinate_mode::Rectangles::Encode(1));
  out.Write(kScissorFirst, corner(target.rect.left, target.rect.top));
  // Without a write mask the PlaneMask bit above is off, so whatever the register still holds does
  // not matter.
  if (target.hasWriteMask) out.Write(kPlaneMask, target.writeMask);
}

void WriteCorners(PacketWriter out, const SurfaceCopyRequest& request, Vec2 offset) {
  const Rect& from = request.source.rect;
  const Rect& to = request.destination.rect;
  const auto vertex = [&](bool right, bool bottom) {
    const int32_t row = bottom ? from.bottom : from.top;
    // Flipping counts rows from the other end of the whole surface, not of the rectangle: with a
    // height of 100, rows 10 to 30 become t 90 to 70.
    const int32_t t = request.flags & kCopyFlipRows ? request.source.height - row : row;
    return TexturedVertex{
        static_cast<float>(right ? to.right : to.left), static_cast<float>(bottom ? to.bottom : to.top),
        static_cast<float>(right ? from.right : from.left) + offset[kX], static_cast<float>(t) + offset[kY]};
  };
  G1WriteInlineDraw(out, PrimitiveCode::kTriangleStrip, StripCorners(false, false, true, true, vertex));
}

}  // namespace

void G1WriteSurfaceTexture(PacketWriter out, const SurfaceDescription& surface, int width, int height,
                           uint32_t filter) {
  using namespace texture_format;
  // The size fields hold rounded-up logarithms, so a width of 100 is stored as 7, for 128. The
  // exact size and pitch follow in the rectangle registers.
  const SamplerWords sampler{
      .filter = filter,
      .format = Code::Encode(TextureCodeOf(surface.format)) | HasAlpha::kMask |
                Rectangle::Encode(!HasImpliedPitch(surface, width, height)) | WidthLog2::Encode(CeilLog2(width)) |
                HeightLog2::Encode(CeilLog2(height)),
      .address = surface.address | texture_address::Tiling::Encode(surface.tiling),
  };
  // Replacing with an RGBA base format makes both combiner words pass the texture through, with no
  // part of the incoming colour.
  out.Write(kUnitRegisters[0].filter, sampler, G1EnvironmentWords(GL_REPLACE, GL_RGBA, 0));
  out.Write(kUnitRegisters[0].rectangle, RectangleWordsOf(width, height, surface.pitchBytes, surface.tiling));
}

uint32_t* G1WriteStretchBlitPackets(Drawable& drawable, uint32_t* position, const SurfaceCopyRequest& request) {
  using namespace texture_filter;
  const WrapCode wrapT = request.flags & kCopyFlipRows ? WrapCode::kMirrorClampToEdge : WrapCode::kClampToEdge;
  const uint32_t filter = Magnify::kMask | Minify::Encode(MinifyCode::kLinear) | WrapS::Encode(WrapCode::kClampToEdge) |
                          WrapT::Encode(wrapT);
  // The writer moves `position` itself as it writes, and the copies handed to the helpers share
  // it, which is why the returned pointer is the end of the packets.
  const PacketWriter out(position);
  HwWriteEngineHandOver(out);
  WriteTarget(out, request.destination);
  G1WriteSurfaceTexture(out, request.source, request.source.width, request.source.height, filter);
  WriteCorners(out, request, ResolveOffset(drawable, request));
  return position;
}

bool G1StretchBlitRectOneShot(Drawable& drawable, const SurfaceCopyRequest& request) {
  return OneShotAnswer(KifRunOneShotCommandBuffer(drawable, G1WriteStretchBlitPackets, request), request);
}

bool G1EmitSurfaceCopy(GlContext& ctx, Drawable& drawable, const SurfaceCopyRequest& request) {
  // Room for the optional window clip write, the blit and the closing hand-over is taken in one
  // go, because the blit writes through a bare pointer and checks nothing.
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(1) + kStretchWords + kEngineHandOverWords);
  if (!request.destination.screenAddressed) out.Write(kWindowClipControl, 0u);
  // The cursor has to move past the blit before the closing hand-over is written, or that would
  // overwrite the blit's packets.
  ctx.cursor->CommandWritePointer = G1WriteStretchBlitPackets(drawable, out.Position(), request);
  HwWriteEngineHandOver(out);
  if (request.flags & kCopyRestoreState) {
    using enum RegisterGroup;
    // These groups cover registers the blit wrote behind the shadow's back. Marking them sends the
    // context's own values again; without kCopyRestoreState the blit's values stay in place.
    G1(ctx).dirty |= {kSurfaces, kScissor, kPlaneMask, TextureGroup(0), RectangleGroup(0)};
    G1EmitDirtyState(ctx);
  }
  return true;
}

}  // namespace zrv::gl
