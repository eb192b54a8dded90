// Points that are wide, attenuated or sprites. Each becomes a quad, or a grid of single pixels, in window space.
#include <cmath>

#include "opengl/base/limits.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_words.h"
#include "opengl/layers/g1/software/primitives.h"
#include "opengl/layers/g1/software/window_packet.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/texture/combine.h"
#include "opengl/layers/g1/validate/raster_path.h"
#include "opengl/state/point_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/window_mapping.h"
#include "opengl/swrast/prim/assemble.h"
#include "opengl/swrast/raster/point.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/finish_vertex.h"

namespace zrv::gl {
namespace {

using g1::PrimitiveCode;

enum class PointSize { kFixed, kAttenuated, kSprite, kProgram };
enum class PointForm { kSquare, kCoverageGrid, kCoverageTexture };

constexpr std::array<Vec2, 4> kCorners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
constexpr std::array<float, 2> kSampleOffsets{0.25f, 0.75f};
// Of a pixel: less than a texel of the widest texture, which a sprite spans at the least.
constexpr float kSpriteMargin = 1.0f / 4096;

// The last unit filters the 8-bit disc, clamped at its edges and sampled by its own coordinates, and multiplies the
// fragment's alpha by it: an alpha texture under GL_MODULATE.
constexpr uint32_t kCoverageUnit = g1::kTextureUnits - 1;
constexpr uint32_t kCoverageFilter = texture_unit::texture_filter::Magnify::Encode(true) |
                                     texture_unit::texture_filter::Minify::Encode(texture_unit::MinifyCode::kLinear) |
                                     texture_unit::texture_filter::WrapS::Encode(texture_unit::WrapCode::kClampToEdge) |
                                     texture_unit::texture_filter::WrapT::Encode(texture_unit::WrapCode::kClampToEdge);
constexpr uint32_t kCoverageFormat =
    texture_unit::texture_format::Code::Encode(texture_unit::TextureCode::kIntensity8) |
    texture_unit::texture_format::HasAlpha::Encode(true) |
    texture_unit::texture_format::WidthLog2::Encode(texture_unit::CeilLog2(kSmoothPointTextureSize)) |
    texture_unit::texture_format::HeightLog2::Encode(texture_unit::CeilLog2(kSmoothPointTextureSize)) |
    texture_unit::texture_format::CoordinateSet::Encode(kCoverageUnit);
constexpr uint32_t kTextureAlignment = 32;

// While it lives, the engine takes window coordinates and culls nothing. The changes are made in the shadow, so a
// flush carries them over into the next stream.
class WindowSpaceFrame {
 public:
  WindowSpaceFrame(GlContext& ctx, bool ownCoordinates, bool coverageTexture)
      : ctx_(ctx), coverageTexture_(coverageTexture), saved_(Read(G1(ctx).shadow)) {
    using namespace g1;
    using namespace texture_unit;
    Words words = saved_;
    words.setupControl &= ~setup_control::OffsetFill::kMask;
    words.setupControl |= setup_control::ViewportTransform::kMask | setup_control::kBothFaces;
    words.coordinateMode &= ~coordinate_mode::ReciprocalOfW::kMask;
    words.coordinateMode |= coordinate_mode::Projected::kMask | coordinate_mode::Affine::Encode(ownCoordinates);
    words.enables &= ~enables::PolygonStipple::kMask;
    words.viewport = kIdentityViewport;
    if (coverageTexture) {
      words.enables &= ~enables::VolumeTexture::kMask;
      words.enables |= enables::Sampler(kCoverageUnit) | enables::Combiner(kCoverageUnit);
      const uint32_t address = AlignDown(Hw(ctx).smoothPointAddress, kTextureAlignment);
      words.sampler = {kCoverageFilter, kCoverageFormat, address};
      words.combine = G1EnvironmentWords(GL_MODULATE, GL_ALPHA, kCoverageUnit);
    }
    Write(words);
  }
  WindowSpaceFrame(const WindowSpaceFrame&) = delete;
  WindowSpaceFrame& operator=(const WindowSpaceFrame&) = delete;
  ~WindowSpaceFrame() { Write(saved_); }

 private:
  struct Words {
    uint32_t setupControl;
    uint32_t coordinateMode;
    uint32_t enables;
    g1::Viewport viewport;
    texture_unit::SamplerWords sampler;
    g1::CombineWords combine;
  };

  static Words Read(const g1::RegisterShadow& shadow) {
    const g1::TextureUnitShadow& unit = shadow.units[kCoverageUnit];
    return {shadow.setupControl, shadow.coordinateMode, shadow.enables, shadow.viewport, unit.sampler, unit.combine};
  }

  void Write(const Words& words) const {
    constexpr uint32_t kPackets = 4;
    PacketWriter out = ReservePackets(ctx_, kPackets + kWordsOf<Words>);
    g1::RegisterShadow& shadow = G1(ctx_).shadow;
    G1EmitViewportTransform(ctx_, out, shadow.viewport = words.viewport);
    out.Write(g1::setup_control::kRegister, shadow.setupControl = words.setupControl,
              shadow.coordinateMode = words.coordinateMode);
    out.Write(g1::enables::kRegister, shadow.enables = words.enables);
    if (!coverageTexture_) return;
    g1::TextureUnitShadow& unit = shadow.units[kCoverageUnit];
    out.Write(g1::kUnitRegisters[kCoverageUnit].filter, unit.sampler = words.sampler, unit.combine = words.combine);
  }

  GlContext& ctx_;
  const bool coverageTexture_;
  const Words saved_;
};

// A copy of the point's vertex, which is moved about the square that the point covers.
class PointStamp {
 public:
  // `window` is the centre in device coordinates, with the reciprocal of w.
  PointStamp(GlContext& ctx, const SwVertex& vertex, const Vec4& window, uint32_t spriteUnits)
      : ctx_(ctx),
        centre_{window[kX] - ctx.mapping->layerOrigin[kX], window[kY] - ctx.mapping->layerOrigin[kY]},
        spriteUnits_(spriteUnits),
        vertex_(vertex) {
    vertex_.clip = window;
  }

  void DrawSquare(float size, bool coverageTexture) {
    const G1WindowPacket::Suffix discCoordinates{g1::vertex_format::kSt[kCoverageUnit], kWordsOf<Vec2>};
    const G1WindowPacket packet(ctx_, PrimitiveCode::kTriangleFan, kCorners.size(),
                                coverageTexture ? discCoordinates : G1WindowPacket::Suffix{});
    // A square of whole pixels lies on the pixels that the software's rule gives it, its edges between pixel centres:
    // centred on the engine's own rule, an odd square at a whole coordinate would cover the pixels one to its left.
    const bool whole = !coverageTexture && std::trunc(size) == size && size <= kMaxViewportSize;
    const Vec2 start = whole ? PixelSquareStart(static_cast<int32_t>(size)) : Vec2{-size / 2, -size / 2};
    // The engine samples the coordinates at each pixel's centre, and the software gives a sprite's pixel those of
    // its low corner: the corners' coordinates start nearly half a pixel before the square. A pixel takes a little
    // more than its corner's value, so that one which the software puts on a texel's edge, as it puts the first,
    // is not pushed over it by the engine's rounding.
    const float spriteLead = whole ? 0.5f - kSpriteMargin : 0.0f;
    for (const Vec2& corner : kCorners) {
      MoveTo(start, {corner[kX] * size, corner[kY] * size}, size, spriteLead);
      packet.Add(vertex_);
      if (coverageTexture) StreamWriter(ctx_).Put(corner);
    }
  }

  void DrawCoverageGrid(uint32_t size) {
    float& alpha = vertex_.Primary(vertex_.colorSet)[kAlpha];
    const float pointAlpha = alpha;
    for (uint32_t row = 0; row < size; ++row) {
      const G1WindowPacket packet(ctx_, PrimitiveCode::kPoints, size);
      for (uint32_t column = 0; column < size; ++column) {
        const Vec2 pixel{static_cast<float>(column), static_cast<float>(row)};
        MoveTo({-static_cast<float>(size) / 2, -static_cast<float>(size) / 2}, pixel, static_cast<float>(size));
        alpha = pointAlpha * Coverage(pixel, size / 2.0f);
        packet.Add(vertex_);
      }
    }
  }

 private:
  static float Coverage(const Vec2& pixel, float radius) {
    float inside = 0;
    for (const float dy : kSampleOffsets) {
      for (const float dx : kSampleOffsets) {
        const float x = pixel[kX] + dx - radius, y = pixel[kY] + dy - radius;
        inside += x * x + y * y < radius * radius;
      }
    }
    return inside / (kSampleOffsets.size() * kSampleOffsets.size());
  }

  // Where an odd square starts from the pixel under the centre, an even one from the corner nearest it, as
  // an offset from the centre.
  Vec2 PixelSquareStart(int32_t size) const {
    Vec2 start{};
    for (const Axis axis : {kX, kY}) {
      const float middle = std::floor(centre_[axis] + (size % 2 ? 0.0f : 0.5f));
      start[axis] = middle - static_cast<float>(size / 2) - centre_[axis];
    }
    return start;
  }

  // `place` counts pixels from the square's first corner, which lies `start` from the centre; a sprite's coordinates
  // count from `spriteLead` pixels before it.
  void MoveTo(const Vec2& start, const Vec2& place, float size, float spriteLead = 0.0f) {
    for (const Axis axis : {kX, kY}) {
      vertex_.clip[axis] = centre_[axis] + start[axis] + place[axis];
      for (uint32_t unit = 0; unit < g1::kTextureUnits; ++unit) {
        if (HasBit(spriteUnits_, unit)) vertex_.texCoord[unit][axis] = (place[axis] - spriteLead) / size;
      }
    }
  }

  GlContext& ctx_;
  const Vec2 centre_;
  const uint32_t spriteUnits_;
  SwVertex vertex_;
};

uint32_t SpriteUnits(const GlContext& ctx) {
  return ctx.rasterEnables->Has(RasterEnable::kPointSprite) ? ctx.unitKeys->PointCoordReplaceMask : 0;
}

template <PointSize kSize>
float SizeOf(GlContext& ctx, SwVertex& vertex) {
  if constexpr (kSize == PointSize::kFixed) return static_cast<float>(ctx.point->aliasedSize);
  return kSize == PointSize::kProgram ? vertex.pointSize : SwComputePointSize(ctx, vertex);
}

// The sprite and texture forms are always a square. The others leave what is no wider than a pixel to the engine.
template <PointSize kSize, PointForm kForm>
void DrawPoint(GlContext& ctx, SwVertex& vertex) {
  constexpr bool kGrid = kForm == PointForm::kCoverageGrid, kTextured = kForm == PointForm::kCoverageTexture;
  constexpr bool kSprite = kSize == PointSize::kSprite;
  if constexpr (kTextured) {
    if (!Hw(ctx).SmoothPointTexture) return DrawPoint<kSize, PointForm::kCoverageGrid>(ctx, vertex);
  }
  const float given = SizeOf<kSize>(ctx, vertex);
  const float gridSize = std::trunc(given);
  if (kSize == PointSize::kAttenuated && !kTextured && (kGrid ? gridSize : given) <= 1.0f) {
    return G1DrawPoint(ctx, vertex);
  }
  // A square that is not smoothed covers whole pixels, as many as the whole part of a size that came from attenuation,
  // a sprite or a program, as the processor draws it; the fixed size is whole already.
  const float size = kTextured ? given : kGrid ? gridSize : std::max(gridSize, 1.0f);

  SwFinishVertex(ctx, vertex, SW_VTX_WINDOW);
  const WindowSpaceFrame frame(ctx, kSprite || kTextured, kTextured);
  PointStamp stamp(ctx, vertex, {vertex.win[kX], vertex.win[kY], vertex.win[kZ], vertex.invW},
                   kSprite ? SpriteUnits(ctx) : 0);
  kGrid ? stamp.DrawCoverageGrid(SaturatingCast<uint8_t>(size)) : stamp.DrawSquare(size, kTextured);
}

bool CanUseCoverageTexture(GlContext& ctx) {
  const auto& textures = ctx.unitTextures->unitTexture;
  const bool unitTaken = textures[kCoverageUnit] || (textures[0] && textures[0]->targetIndex == kTexture3D);
  return !unitTaken && HwCreateSmoothPointTexture(ctx);
}

template <PointSize kSize>
SwPointProc ChooseForm(GlContext& ctx) {
  if (!ctx.rasterEnables->Has(RasterEnable::kPointSmooth)) return DrawPoint<kSize, PointForm::kSquare>;
  const bool forbidden = kSize == PointSize::kFixed && ctx.rasterPathSettings->noTexturedWidePoints;
  return !forbidden && CanUseCoverageTexture(ctx) ? DrawPoint<kSize, PointForm::kCoverageTexture>
                                                  : DrawPoint<kSize, PointForm::kCoverageGrid>;
}

// The corners of a point's quad differ only in x and y, so those outside the viewport can be projected as well.
void DrawDiscOfQuad(GlContext& ctx, SwVertex& corner, const SwVertex& opposite) {
  constexpr float kSubPixel = 1.0f / (1 << kSubPixelBits);
  const WindowMapping& mapping = *ctx.mapping;
  const float invW = 1.0f / corner.clip[kW];
  Vec4 centre{0, 0, 0, invW};
  for (const Axis axis : {kX, kY, kZ}) {
    const float middle = (corner.clip[axis] + opposite.clip[axis]) / 2;
    centre[axis] = middle * invW * mapping.ViewportScale[axis] + mapping.ViewportCentre[axis];
  }
  const float size = std::abs((opposite.clip[kX] - corner.clip[kX]) * invW * mapping.ViewportScale[kX]);

  SwFinishVertex(ctx, corner, SwFrontNeeds(ctx));
  PointStamp(ctx, corner, centre, SpriteUnits(ctx)).DrawCoverageGrid(SaturatingCast<uint8_t>(size + kSubPixel));
}

}  // namespace

SwPointProc G1ChoosePointProc(GlContext& ctx) {
  if (G1ProgramSizesPoints(ctx)) return DrawPoint<PointSize::kProgram, PointForm::kSquare>;
  if (SpriteUnits(ctx) != 0) return ChooseForm<PointSize::kSprite>(ctx);
  if (ctx.point->attenuated) return ChooseForm<PointSize::kAttenuated>(ctx);
  return ctx.point->aliasedSize > 1 ? ChooseForm<PointSize::kFixed>(ctx) : G1DrawPoint;
}

void G1DrawSmoothPointQuads(GlContext& ctx, SwVertexBuffer& buffer) {
  std::span<SwVertex> rest(buffer.vertices + buffer.first, buffer.flushCount);
  if (rest.size() < kCorners.size()) return;

  const SwBatchScope scope(ctx);
  const WindowSpaceFrame frame(ctx, false, false);
  for (; rest.size() >= kCorners.size(); rest = rest.subspan(kCorners.size())) {
    const bool outside = (rest[0].flags & rest[1].flags & rest[2].flags & rest[3].flags & SW_CLIP_MASK) != 0;
    if (!outside) DrawDiscOfQuad(ctx, rest[0], rest[2]);
  }
}

}  // namespace zrv::gl
