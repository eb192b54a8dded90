/*
 * Textures the live fragments of a span, or one fragment, with the units marked in texturedUnits,
 * along one of two paths. On the plain path each unit samples and combines at once, and the
 * colours pass from unit to unit in place. On the other, the texels of every textured unit are
 * gathered in a local array first and combined afterwards. Both rely on samplers and unit bits
 * that were picked beforehand. The stage handed out suits the state at that moment, so it has to
 * be picked again when the units' environments change.
 */
#include "opengl/swrast/texturing.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "opengl/context/context.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/state/texture_units.h"
#include "opengl/swrast/float4.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/texture/texel/environment.h"

namespace zrv::gl {
namespace {

using RunPoints = std::array<SamplePoint, FragmentMask::kWordBits>;

// Under perspective the scale factor is far from linear, so it is worked out afresh every few fragments.
void SetScaleFactors(const SwSpan& span, const TextureSampler& sampler, uint32_t unit, int32_t first,
                     std::span<SamplePoint> points) {
  constexpr size_t kStretch = 8;
  const Vec4& step = span.dTexCoordDx[unit];
  // `i` counts from the start of the run, while texCoord belongs to the start of the span, hence
  // `first + i`. A row passes its steps in both x and y; a line has only the step along itself, so
  // its direction goes with it.
  const auto scaleAt = [&](size_t i) {
    const Vec4 strq = ToVec4(ToFloat4(span.texCoord[unit]) + ToFloat4(step) * static_cast<float>(first + i));
    return span.isRow ? sampler.TexLodVertexProc(sampler, {step, span.dTexCoordDy[unit]}, strq)
                      : sampler.TexLodScaleProc(sampler, {span.lineStep[kX], span.lineStep[kY], step}, strq);
  };

  points[0].scaleSquared = scaleAt(0);
  // The factor is worked out at the ends of a stretch and is linear between. For 20 points the
  // stretches run 0 to 8, 8 to 16 and 16 to 19, the last dividing by 3. A single point has its
  // factor already and does not enter the loop.
  for (size_t from = 0; from + 1 < points.size(); from += kStretch) {
    const size_t to = std::min(from + kStretch, points.size() - 1);
    const float change = (scaleAt(to) - points[from].scaleSquared) / static_cast<float>(to - from);
    // Writing to i + 1 also fills points[to], from which the next stretch starts.
    for (size_t i = from; i < to; ++i) points[i + 1].scaleSquared = points[i].scaleSquared + change;
  }
}

// Where the unit samples for the fragments of a run.
std::span<SamplePoint> PointsOfRun(const SwSpan& span, const TextureSampler& sampler, uint32_t unit, int32_t first,
                                   int32_t count, RunPoints& batch) {
  // A run may hold at most kWordBits fragments, the size of the batch.
  const std::span points(batch.data(), count);
  const Float4 step = ToFloat4(span.dTexCoordDx[unit]);
  Float4 strq = ToFloat4(span.texCoord[unit]) + step * static_cast<float>(first);
  for (SamplePoint& point : points) {
    // Divides by q: (2, 4, 0, 2) becomes (1, 2, 0, 1). The cast fills the whole point,
    // scaleSquared included, so the scale factors can only be set after this loop.
    point = std::bit_cast<SamplePoint>(strq * ReciprocalOrZero(Lane(strq, kW)));
    strq += step;
  }
  if (sampler.needsScaleFactor) SetScaleFactors(span, sampler, unit, first, points);
  return points;
}

void TextureWithUnit(SwSpan& span, const TextureSampler& sampler, uint32_t unit, const Color* primaries) {
  RunPoints batch;
  span.mask.ForEachRun([&](int32_t first, int32_t count) {
    const std::span points = PointsOfRun(span, sampler, unit, first, count, batch);
    sampler.applySpanProc(sampler, std::span(&span.colors[first], count), points.data(),
                          primaries ? primaries + first : nullptr);
  });
}

bool Texture(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  // A later unit's combiner may read the colours that the rasteriser gave, as they were before the first unit.
  std::array<Color, SW_MAX_SPAN> primaries;
  // A lone unit finds the rasteriser's colours still in the span, so no copy is made and its
  // sampler gets null.
  const bool severalUnits = std::popcount(ctx.pipeline->texturedUnits) > 1;
  if (severalUnits) {
    // Entries outside the runs stay uninitialised; the units walk the same runs and so do not
    // reach them.
    span.mask.ForEachRun(
        [&](int32_t first, int32_t count) { std::copy_n(&span.colors[first], count, &primaries[first]); });
  }
  ForEachTexturedUnit(ctx, [&](uint32_t unit) {
    TextureWithUnit(span, ctx.swTexture->samplers[unit], unit, severalUnits ? primaries.data() : nullptr);
  });
  return false;
}

// Each unit combines with a copy of its sampler that can see what every unit sampled.
void CombineUnits(const GlContext& ctx, std::span<Color> fragments, const Color* texels, const Color* primaries) {
  UnitTexels units{};
  // The pointers are all set before any unit combines, since an early unit may name a later one.
  // Units without a texture keep null.
  ForEachTexturedUnit(ctx, [&](uint32_t unit) { units[unit] = texels + unit * FragmentMask::kWordBits; });
  ForEachTexturedUnit(ctx, [&](uint32_t unit) {
    // Setting the pointer in a copy keeps the address of the local `units` out of the context,
    // where it would outlive this call.
    TextureSampler sampler = ctx.swTexture->samplers[unit];
    sampler.unitTexels = &units;
    // `fragments` carries the result from one unit to the next, while the primaries stay as they
    // were.
    sampler.envProc(sampler, fragments, units[unit], primaries);
  });
}

using UnitRunTexels = std::array<Color, kTextureCoordSlots * FragmentMask::kWordBits>;

std::span<Color> TexelsOfUnit(UnitRunTexels& texels, uint32_t unit, size_t count) {
  return {&texels[unit * FragmentMask::kWordBits], count};
}

bool IsBumpUnit(const GlContext& ctx, uint32_t unit) { return TexIsBumpEnvironment(ctx.textureUnits->units[unit].env); }

// The textured unit whose coordinates a bump unit moves, if it is another.
std::optional<uint32_t> BumpTargetOf(const GlContext& ctx, uint32_t unit) {
  // The difference is unsigned, so a name below GL_TEXTURE0 wraps to a huge value and fails the
  // range test, which must come before the bit test.
  const uint32_t target = ctx.textureUnits->units[unit].env.bumpTarget - GL_TEXTURE0;
  if (target == unit || target >= kTextureCoordSlots || !HasBit(ctx.pipeline->texturedUnits, target)) return {};
  return target;
}

// The offsets (du, dv) of each bump unit that targets `unit`, turned by that unit's matrix, move its points.
void MovePoints(const GlContext& ctx, uint32_t unit, std::span<SamplePoint> points, UnitRunTexels& texels) {
  // Offsets add up when several bump units share a target. Their texels must have been sampled
  // already.
  ForEachTexturedUnit(ctx, [&](uint32_t bump) {
    if (!IsBumpUnit(ctx, bump) || BumpTargetOf(ctx, bump) != unit) return;
    // The matrix is read row by row: with (0.5, 0, 0, 0.5), the offsets (0.2, -0.4) add 0.1 to s
    // and take 0.2 from t. The scale factor stays that of the unmoved point.
    const auto [m0, m1, m2, m3] = ctx.textureUnits->units[bump].bumpRotMatrix;
    const Color* offsets = TexelsOfUnit(texels, bump, points.size()).data();
    for (SamplePoint& point : points) {
      const auto [du, dv, unused0, unused1] = *offsets++;
      point.s += m0 * du + m1 * dv;
      point.t += m2 * du + m3 * dv;
    }
  });
}

// Bump units sample first, at their own points, so that the units that they move sample where they are sent.
template <typename PointsOf>
void SampleEveryUnit(const GlContext& ctx, size_t count, UnitRunTexels& texels, PointsOf pointsOf) {
  const auto sample = [&](uint32_t unit, bool moved) {
    const TextureSampler& sampler = ctx.swTexture->samplers[unit];
    // Units may be handed the same storage in turn, so one unit's points must be finished with
    // before the next unit asks for its own.
    const std::span<SamplePoint> points = pointsOf(unit);
    if (moved) MovePoints(ctx, unit, points, texels);
    sampler.sampleSpanProc(sampler, TexelsOfUnit(texels, unit, count), points.data());
  };
  // A bump unit is not moved itself, even when another one targets it.
  ForEachTexturedUnit(ctx, [&](uint32_t unit) {
    if (IsBumpUnit(ctx, unit)) sample(unit, false);
  });
  ForEachTexturedUnit(ctx, [&](uint32_t unit) {
    if (!IsBumpUnit(ctx, unit)) sample(unit, true);
  });
}

bool TextureAcrossUnits(GlContext& ctx) {
  SwSpan& span = ctx.pipeline->span;
  span.mask.ForEachRun([&](int32_t first, int32_t count) {
    const std::span fragments(&span.colors[first], count);
    std::array<Color, FragmentMask::kWordBits> primaries;
    // CombineUnits overwrites the fragments in place, so the primaries need a copy of their own.
    std::ranges::copy(fragments, primaries.begin());
    UnitRunTexels texels;
    RunPoints batch;
    SampleEveryUnit(ctx, count, texels, [&](uint32_t unit) {
      return PointsOfRun(span, ctx.swTexture->samplers[unit], unit, first, count, batch);
    });
    CombineUnits(ctx, fragments, texels.data(), primaries.data());
  });
  return false;
}

bool MovesCoordinates(const GlContext& ctx) {
  bool moves = false;
  ForEachTexturedUnit(ctx, [&](uint32_t unit) { moves = moves || (IsBumpUnit(ctx, unit) && BumpTargetOf(ctx, unit)); });
  return moves;
}

// Whether the units must all sample before any combines.
bool SamplesAcrossUnits(const GlContext& ctx) { return SwReadsOtherUnits(ctx) || MovesCoordinates(ctx); }

// A unit may name its own texel too, which the units' texels hold as well.
bool ReadsUnitByName(const TextureEnvRecord& env) {
  // Sources left from an earlier GL_COMBINE do not count while another mode is set.
  if (env.mode != GL_COMBINE) return false;
  // GL_TEXTURE2 gives 2 and counts. GL_TEXTURE lies below GL_TEXTURE0, wraps round in unsigned
  // arithmetic and does not.
  const auto namesUnit = [](GLenum source) { return source - GL_TEXTURE0 < kTextureCoordSlots; };
  return std::ranges::any_of(env.sourceRgb, namesUnit) || std::ranges::any_of(env.sourceAlpha, namesUnit);
}

}  // namespace

SwStage SwPickTextureStage(const GlContext& ctx) { return SamplesAcrossUnits(ctx) ? TextureAcrossUnits : Texture; }

bool SwReadsOtherUnits(const GlContext& ctx) {
  bool reads = false;
  ForEachTexturedUnit(ctx, [&](uint32_t unit) { reads = reads || ReadsUnitByName(ctx.textureUnits->units[unit].env); });
  return reads;
}

void SwTextureFragment(const GlContext& ctx, Color& color, const Color& primary,
                       const std::array<SamplePoint, kTextureCoordSlots>& points) {
  if (!SamplesAcrossUnits(ctx)) {
    // `color` changes from unit to unit while `primary` must not, so the two may not be the same
    // object.
    return ForEachTexturedUnit(ctx, [&](uint32_t unit) {
      const TextureSampler& sampler = ctx.swTexture->samplers[unit];
      sampler.TexApplyProc(sampler, color, points[unit], &primary);
    });
  }
  UnitRunTexels texels;
  std::array<SamplePoint, kTextureCoordSlots> moved = points;
  // MovePoints writes to the points, hence the copy. Even for one fragment the units' texels lie
  // kWordBits apart, where CombineUnits looks for them.
  SampleEveryUnit(ctx, 1, texels, [&](uint32_t unit) { return std::span(&moved[unit], 1); });
  CombineUnits(ctx, {&color, 1}, texels.data(), &primary);
}

}  // namespace zrv::gl
