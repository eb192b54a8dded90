/*
 * Samples textures in software through procedures chosen ahead of time from the state.
 * TexPickSampler rebuilds one unit's TextureSampler, and its helpers fill in the level range, the
 * filters and the entry points, each relying on fields set before it. A fragment then passes
 * through SampleAt, sampleProc, magProc or minProc, and a per-level procedure that fetches texels,
 * before the depth and environment procedures see the result. Spans take the same stages in
 * batches, with a shorter path for plain bilinear textures. Scale factors are kept squared until
 * LevelOfDetail turns them into a level.
 */
#include "opengl/texture/texel/sampler.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "opengl/base/empty_proc.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/path_state.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/object/render_texture.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/texel/depth_texels.h"
#include "opengl/texture/texel/environment.h"
#include "opengl/texture/texel/wrap.h"

namespace zrv::gl {
namespace {

using LevelProcSlot = TextureSampler::LevelProc TextureSampler::*;
// The filters are templates on which member to call, not on a procedure, because the procedure
// also depends on the number of dimensions, which is known only when PickFilters fills these
// members.
constexpr LevelProcSlot kNearest = &TextureSampler::nearestProc;
// Despite its name this member holds the linear procedure for every filter, including those that
// read the base level alone.
constexpr LevelProcSlot kLinear = &TextureSampler::mipFilterProc;

const TextureLevel& LevelOf(const TextureSampler& sampler, int face, int level) {
  return *sampler.texture->faceLevels[face][level];
}

const TextureLevel& BaseLevelOf(const TextureSampler& sampler) {
  return LevelOf(sampler, sampler.texture->FirstFace(), sampler.baseLevel);
}

Vec3 SizeOf(const TextureLevel& level) { return {level.innerWidthF, level.innerHeightF, level.innerDepthF}; }

// The texels of the base level in one unit of each coordinate.
Vec3 TexelsPerUnit(const TextureSampler& sampler) {
  return sampler.texelCoordinates ? Vec3{1.0f, 1.0f, 1.0f} : SizeOf(BaseLevelOf(sampler));
}

// Scale factors.

float Reciprocal(float value) { return value == 0.0f ? 0.0f : 1.0f / value; }

// A cube map is sampled at the place on the face that the direction points at, (sc / |ma| + 1) / 2 and
// (tc / |ma| + 1) / 2: its level of detail follows how fast that place moves. The face is the one of the direction at
// the fragment, so that both ends of a difference are measured on one face.
struct CubeAxes {
  int major;
  int across;
  int down;
};

// Ties go to z, then to x, as in ProjectOntoCube. The two must agree, or the level of detail would
// be measured on another face than the one sampled. Signs are left out because only squared
// differences are formed from these axes.
CubeAxes CubeAxesOf(const Vec4& strq) {
  const float x = std::fabs(strq[kX]), y = std::fabs(strq[kY]), z = std::fabs(strq[kZ]);
  if (z >= x && z >= y) return {kZ, kX, kY};
  if (x >= y) return {kX, kZ, kY};
  return {kY, kX, kZ};
}

// The place on the face of a direction, less the half that every place has.
std::array<float, 2> OnFace(const CubeAxes& axes, const Vec3& direction) {
  const float major = 2.0f * direction[axes.major];
  return {direction[axes.across] * Reciprocal(major), direction[axes.down] * Reciprocal(major)};
}

// Measures the square of how many texels one pixel covers. The coordinates are divided by q one
// step before and one step after the fragment, and the larger of the two screen directions counts.
// The ends lie two pixels apart, hence the 0.25: at 2 texels a pixel they differ by 4, and 16 *
// 0.25 is 4, the square of 2.
float TexScaleFactorSpan(const TextureSampler& sampler, const TexCoordGradients& gradients, const Vec4& strq) {
  const Vec3 texels = TexelsPerUnit(sampler);
  const int axes = std::max(sampler.texture->dimensions, 2);
  const bool cube = sampler.texture->IsCubeMap();
  const CubeAxes faceAxes = CubeAxesOf(strq);
  const auto acrossTwoPixels = [&](const Vec4& step) {
    const float before = Reciprocal(strq[kW] - step[kW]);
    const float after = Reciprocal(strq[kW] + step[kW]);
    float sum = 0.0f;
    if (cube) {
      Vec3 first{}, second{};
      for (int i = 0; i < 3; ++i) {
        first[i] = (strq[i] - step[i]) * before;
        second[i] = (strq[i] + step[i]) * after;
      }
      const std::array<float, 2> from = OnFace(faceAxes, first), to = OnFace(faceAxes, second);
      for (int i = 0; i < 2; ++i) {
        const float difference = (to[i] - from[i]) * texels[i];
        sum += difference * difference;
      }
      return sum;
    }
    for (int i = 0; i < axes; ++i) {
      const float difference = ((strq[i] + step[i]) * after - (strq[i] - step[i]) * before) * texels[i];
      sum += difference * difference;
    }
    return sum;
  };
  return 0.25f * std::max(acrossTwoPixels(gradients.dx), acrossTwoPixels(gradients.dy));
}

// Gives the same squared measure for a line, from derivatives at the fragment. The sum is the
// squared distance in texels along the whole line, and dividing by its squared length in pixels
// makes it a rate: 20 texels over 10 pixels give 400 / 100 = 4.
float TexScaleFactorLine(const TextureSampler& sampler, const TexLineDelta& delta, const Vec4& strq) {
  const Vec3 texels = TexelsPerUnit(sampler);
  const float inverseQ = Reciprocal(strq[kW]);
  // How each coordinate of the direction changes along the whole line.
  Vec3 change{};
  // This is the quotient rule for s / q, that is (ds - s / q * dq) / q, so it includes the effect
  // of perspective.
  for (int i = 0; i < 3; ++i) change[i] = (delta.texCoord[i] - strq[i] * inverseQ * delta.texCoord[kW]) * inverseQ;
  float sum = 0.0f;
  if (sampler.texture->IsCubeMap()) {
    const CubeAxes axes = CubeAxesOf(strq);
    const float major = strq[axes.major] * inverseQ;
    const float toMajor = Reciprocal(2.0f * major);
    for (const int axis : {axes.across, axes.down}) {
      // d(c / 2m) = (dc - c dm / m) / 2m
      const float place = strq[axis] * inverseQ;
      // The size is picked by the role on the face, not by the axis itself: on an x face z runs
      // across and must be scaled by the width.
      const float alongLine = (change[axis] - place * Reciprocal(major) * change[axes.major]) * toMajor *
                              texels[axis == axes.across ? 0 : 1];
      sum += alongLine * alongLine;
    }
  } else {
    for (int i = 0; i < sampler.texture->dimensions; ++i) {
      const float alongLine = change[i] * texels[i];
      sum += alongLine * alongLine;
    }
  }
  return sum * Reciprocal(delta.x * delta.x + delta.y * delta.y);
}

// These stand in when both filters are the same, since TexSampleSingleFilter never looks at the
// scale.
float TexScaleFactorNoneSpan(const TextureSampler&, const TexCoordGradients&, const Vec4&) { return 0.0f; }
float TexScaleFactorNoneLine(const TextureSampler&, const TexLineDelta&, const Vec4&) { return 0.0f; }

// One level, with coordinates in its texels.

template <int kDimensions>
void TexSampleNearest(const TextureSampler& sampler, const TextureLevel& level, float u, float v, float w,
                      Color& texel) {
  const TextureObject& texture = *sampler.texture;
  const int32_t s = NearestTap(texture.wrapS, u, level.innerWidth);
  // Coordinates beyond the texture's dimensions are not looked at, and their index is fixed at 0.
  const int32_t t = kDimensions >= 2 ? NearestTap(texture.wrapT, v, level.innerHeight) : 0;
  const int32_t r = kDimensions >= 3 ? NearestTap(texture.wrapR, w, level.innerDepth) : 0;
  level.fetchProc(level, texture, r, t, s, texel);
}

template <int kDimensions>
void TexSampleLinear(const TextureSampler& sampler, const TextureLevel& level, float u, float v, float w,
                     Color& texel) {
  const TextureObject& texture = *sampler.texture;
  std::array<LinearTaps, 3> taps{WrappedTaps(texture.wrapS, u, level.innerWidth)};
  if (kDimensions >= 2) taps[kY] = WrappedTaps(texture.wrapT, v, level.innerHeight);
  if (kDimensions >= 3) taps[kZ] = WrappedTaps(texture.wrapR, w, level.innerDepth);

  // A 2D level without a border is blended by its format in one call. The rest, 1D, 3D and
  // bordered levels, take the general loop below.
  if (kDimensions == 2 && level.border == 0) {
    const BilinearFootprint footprint{taps[kX], taps[kY]};
    return level.texelFormat->blendFootprints(level, texture, {&footprint, 1}, &texel);
  }

  texel = {};
  // Each bit of corner picks the first or second tap on one axis, and the weights of all corners
  // add up to 1. In 3D, corner 5 is binary 101: second tap in x and z, first in y. With weights of
  // 0.25, 0.5 and 0.5 it counts for 0.25 * 0.5 * 0.5 = 0.0625.
  for (uint32_t corner = 0; corner < 1u << kDimensions; ++corner) {
    std::array<int32_t, 3> at{};
    float weight = 1.0f;
    for (int axis = 0; axis < kDimensions; ++axis) {
      at[axis] = HasBit(corner, axis) ? taps[axis].second : taps[axis].first;
      weight *= HasBit(corner, axis) ? taps[axis].weight : 1.0f - taps[axis].weight;
    }
    Color fetched{};
    level.fetchProc(level, texture, at[kZ], at[kY], at[kX], fetched);
    for (size_t i = 0; i < texel.size(); ++i) texel[i] += weight * fetched[i];
  }
}

// Filters.

template <LevelProcSlot kProc>
void SampleLevel(const TextureSampler& sampler, int face, int index, const SamplePoint& point, Color& texel) {
  const TextureLevel& level = LevelOf(sampler, face, index);
  // A level without a fetch procedure leaves texel untouched, which is why callers clear it
  // beforehand.
  if (!level.fetchProc) return;
  // Each level scales by its own size, so one normalized point finds the same place in all of
  // them.
  const Vec3 size = sampler.texelCoordinates ? Vec3{1.0f, 1.0f, 1.0f} : SizeOf(level);
  (sampler.*kProc)(sampler, level, point.s * size[kX], point.t * size[kY], point.r * size[kZ], texel);
}

template <LevelProcSlot kProc>
void TexFilterBaseLevel(const TextureSampler& sampler, int face, float, const SamplePoint& point, Color& texel) {
  SampleLevel<kProc>(sampler, face, sampler.baseLevel, point, texel);
}

template <LevelProcSlot kProc>
void TexFilterMipmapNearest(const TextureSampler& sampler, int face, float lambda, const SamplePoint& point,
                            Color& texel) {
  const float wanted = sampler.baseLevel + lambda;
  int level = sampler.baseLevel;
  // An exact half goes to the finer level: from base level 0, a lambda of 1.5 gives ceil(2.0) - 1
  // = 1, while 1.6 gives ceil(2.1) - 1 = 2. At 0.5 and below the base level is used.
  if (lambda > 0.5f) {
    level = static_cast<int>(wanted > sampler.maxSampleLevel + 0.5f ? sampler.maxSampleLevel
                                                                    : std::ceil(wanted + 0.5f) - 1);
  }
  SampleLevel<kProc>(sampler, face, level, point, texel);
}

template <LevelProcSlot kProc>
void TexFilterMipmapLinear(const TextureSampler& sampler, int face, float lambda, const SamplePoint& point,
                           Color& texel) {
  const float wanted = sampler.baseLevel + lambda;
  // The cast rounds down only because lambda is not negative here: TexSampleMipmapped passes it on
  // for scales above 1 alone, and the other callers pass 0.
  const int finer = static_cast<int>(std::min(wanted, sampler.maxSampleLevel));
  SampleLevel<kProc>(sampler, face, finer, point, texel);
  // Returning here keeps finer + 1 from passing the last level that PickLevelRange allows.
  if (wanted >= sampler.maxSampleLevel) return;

  Color coarser{};
  SampleLevel<kProc>(sampler, face, finer + 1, point, coarser);
  // A lambda of 1.25 from base level 0 blends 0.75 of level 1 with 0.25 of level 2.
  const float weight = wanted - finer;
  for (size_t i = 0; i < texel.size(); ++i) texel[i] = (1.0f - weight) * texel[i] + weight * coarser[i];
}

TextureSampler::FilterProc FilterProcOf(GLenum filter) {
  switch (filter) {
    case GL_NEAREST: return TexFilterBaseLevel<kNearest>;
    case GL_LINEAR: return TexFilterBaseLevel<kLinear>;
    case GL_NEAREST_MIPMAP_NEAREST: return TexFilterMipmapNearest<kNearest>;
    case GL_LINEAR_MIPMAP_NEAREST: return TexFilterMipmapNearest<kLinear>;
    case GL_NEAREST_MIPMAP_LINEAR: return TexFilterMipmapLinear<kNearest>;
    // Covers GL_LINEAR_MIPMAP_LINEAR, and any value not listed above.
    default: return TexFilterMipmapLinear<kLinear>;
  }
}

// Magnification or minification.

// The bias moves the level of detail before the texture's limits bound it.
float ClampedScale(const TextureSampler& sampler, const SamplePoint& point) {
  const TextureObject& texture = *sampler.texture;
  const float biased = point.scaleSquared * sampler.lodBiasScale;
  // If the two limits cross, the maximum wins, because it is applied last.
  return Bounded(std::min(std::max(biased, texture.minLodScale), texture.maxLodScale));
}

// Half of a logarithm that runs straight from one power of two to the next. The argument is at least 1.
float LevelOfDetail(float scaleSquared) {
  const int exponent = std::bit_width(static_cast<uint32_t>(scaleSquared)) - 1;
  const auto power = static_cast<float>(1u << exponent);
  return 0.5f * (exponent + (scaleSquared - power) / power);
}

void TexSampleSingleFilter(const TextureSampler& sampler, int face, const SamplePoint& point, Color& texel) {
  sampler.magProc(sampler, face, 0.0f, point, texel);
}

// The scale only chooses between the two filters here. Both get a lambda of 0, which means the
// base level.
void TexSampleMagOrMin(const TextureSampler& sampler, int face, const SamplePoint& point, Color& texel) {
  const bool minifies = ClampedScale(sampler, point) > sampler.lodTransition;
  (minifies ? sampler.minProc : sampler.magProc)(sampler, face, 0.0f, point, texel);
}

void TexSampleMipmapped(const TextureSampler& sampler, int face, const SamplePoint& point, Color& texel) {
  const float scale = ClampedScale(sampler, point);
  if (scale <= sampler.lodTransition) return sampler.magProc(sampler, face, 0.0f, point, texel);
  sampler.minProc(sampler, face, LevelOfDetail(scale), point, texel);
}

// Fragments.

// Turns the direction into coordinates on the face that it points at, and answers that face.
int ProjectOntoCube(SamplePoint& point) {
  // The bindings are copies, so they keep the direction while project overwrites point.
  const auto [s, t, r, scaleSquared] = point;
  const auto project = [&](int positiveFace, float major, float across, float down) {
    // A direction of zero length has no place on a face, and its point stays as it was.
    if (major != 0.0f) point = {(across / std::abs(major) + 1) / 2, (down / std::abs(major) + 1) / 2, r, scaleSquared};
    return major < 0.0f ? positiveFace + 1 : positiveFace;
  };
  constexpr int kPositiveX = 1;
  constexpr int kPositiveY = 3;
  constexpr int kPositiveZ = 5;
  if (std::abs(r) >= std::abs(s) && std::abs(r) >= std::abs(t)) return project(kPositiveZ, r, r < 0 ? -s : s, -t);
  if (std::abs(s) >= std::abs(t)) return project(kPositiveX, s, s < 0 ? r : -r, -t);
  return project(kPositiveY, t, s, t < 0 ? -r : r);
}

// The point is taken by value because ProjectOntoCube rewrites it. The caller's copy keeps the
// original direction, which ApplyToFragment and the spans still hand to the depth procedure.
void SampleAt(const TextureSampler& sampler, SamplePoint point, Color& texel) {
  const int face = sampler.texture->IsCubeMap() ? ProjectOntoCube(point) : 0;
  // Clearing first gives a defined result of zeros when the level has no fetch procedure.
  texel = {};
  sampler.sampleProc(sampler, face, point, texel);
}

void ApplyToFragment(const TextureSampler& sampler, Color& fragment, const SamplePoint& point, const Color* primary) {
  Color texel;
  SampleAt(sampler, point, texel);
  if (sampler.depthProc) sampler.depthProc(sampler, {&texel, 1}, &point);
  sampler.envProc(sampler, {&fragment, 1}, &texel, primary);
}

// Serves callers with normalized coordinates when the texture itself is addressed in texels. It
// multiplies by the size of the base level and goes on through TexApplyProc. The scale factor
// passes unchanged.
void TexSampleNormalized(const TextureSampler& sampler, Color& fragment, const SamplePoint& point,
                         const Color* primary) {
  const Vec3& size = sampler.normalizedScale;
  sampler.TexApplyProc(sampler, fragment,
                       {point.s * size[kX], point.t * size[kY], point.r * size[kZ], point.scaleSquared}, primary);
}

// Rows of fragments go through each stage in batches that stay in the cache.

constexpr size_t kBatch = 64;
using SampleBatchProc = void (*)(const TextureSampler&, std::span<const SamplePoint>, Color* texels);

void SampleEach(const TextureSampler& sampler, std::span<const SamplePoint> points, Color* texels) {
  for (const SamplePoint& point : points) SampleAt(sampler, point, *texels++);
}

// Goes straight to the base level, which is where two equal GL_LINEAR filters always end, and
// hands the format all footprints at once. The array holds kBatch footprints, so there must be no
// more points than that.
void SampleBilinear(const TextureSampler& sampler, std::span<const SamplePoint> points, Color* texels) {
  const TextureObject& texture = *sampler.texture;
  const TextureLevel& level = BaseLevelOf(sampler);
  // Missing levels and borders are left to the general path, which handles both.
  if (!level.fetchProc || level.border != 0) return SampleEach(sampler, points, texels);

  const Vec3 size = TexelsPerUnit(sampler);
  std::array<BilinearFootprint, kBatch> footprints;
  // Testing for the common case of repetition once for the batch saves the choice of wrap mode at
  // every point.
  if (texture.wrapS == GL_REPEAT && texture.wrapT == GL_REPEAT) {
    std::ranges::transform(points, footprints.begin(), [&](const SamplePoint& point) {
      return BilinearFootprint{RepeatingTaps(point.s * size[kX], level.innerWidth),
                               RepeatingTaps(point.t * size[kY], level.innerHeight)};
    });
  } else {
    std::ranges::transform(points, footprints.begin(), [&](const SamplePoint& point) {
      return BilinearFootprint{WrappedTaps(texture.wrapS, point.s * size[kX], level.innerWidth),
                               WrappedTaps(texture.wrapT, point.t * size[kY], level.innerHeight)};
    });
  }
  level.texelFormat->blendFootprints(level, texture, std::span(footprints).first(points.size()), texels);
}

bool IsBilinear(const TextureObject& texture) {
  return texture.minFilter == GL_LINEAR && texture.magFilter == GL_LINEAR && texture.dimensions == 2 &&
         !texture.IsCubeMap();
}

// Leaves the filtered texels in the caller's span, without an environment. There must be a point
// for each texel.
template <SampleBatchProc kSample>
void SampleSpan(const TextureSampler& sampler, std::span<Color> texels, const SamplePoint* points) {
  for (size_t done = 0; done < texels.size(); done += kBatch) {
    const std::span batch = texels.subspan(done, std::min(kBatch, texels.size() - done));
    kSample(sampler, {points + done, batch.size()}, batch.data());
    if (sampler.depthProc) sampler.depthProc(sampler, batch, points + done);
    TexCompleteTexels(sampler.environmentFormat, batch);
  }
}

// Here the texels go to a scratch array instead, because the fragments are also an input of the
// environment procedure.
template <SampleBatchProc kSample>
void ApplyToSpan(const TextureSampler& sampler, std::span<Color> fragments, const SamplePoint* points,
                 const Color* primaries) {
  std::array<Color, kBatch> texels;
  for (size_t done = 0; done < fragments.size(); done += kBatch) {
    const size_t count = std::min(kBatch, fragments.size() - done);
    kSample(sampler, {points + done, count}, texels.data());
    if (sampler.depthProc) sampler.depthProc(sampler, std::span(texels).first(count), points + done);
    // A null primaries has to stay null in later batches, so the offset is added only to a real
    // pointer.
    sampler.envProc(sampler, fragments.subspan(done, count), texels.data(), primaries ? primaries + done : nullptr);
  }
}

// Picking.

void PickLevelRange(TextureSampler& sampler, const TextureLevel& base) {
  const TextureObject& texture = *sampler.texture;
  sampler.maxLevelLog2 = std::max({base.widthLog2, base.heightLog2, base.depthLog2});
  // A 64 by 16 base level has a log of 6, so at most 6 further levels count, however large
  // maxLevel is. A maxLevel below baseLevel leaves the base level alone.
  const int32_t levelsAbove = std::clamp(texture.maxLevel - texture.baseLevel, 0, sampler.maxLevelLog2);
  sampler.maxSampleLevel =
      texture.baseLevel + std::clamp(Bounded(texture.maxLod), 0.0f, static_cast<float>(levelsAbove));

  const bool nearestInLevel =
      texture.minFilter == GL_NEAREST_MIPMAP_NEAREST || texture.minFilter == GL_NEAREST_MIPMAP_LINEAR;
  // The scale is squared, so 2 is a level of detail of 0.5 and 1 is a level of 0. The later change
  // keeps a linear magnification filter from giving way to a nearest minification filter too
  // early.
  sampler.lodTransition = texture.magFilter == GL_LINEAR && nearestInLevel ? 2.0f : 1.0f;
}

void PickFilters(TextureSampler& sampler) {
  constexpr std::array kNearestProcs{TexSampleNearest<1>, TexSampleNearest<2>, TexSampleNearest<3>};
  constexpr std::array kLinearProcs{TexSampleLinear<1>, TexSampleLinear<2>, TexSampleLinear<3>};
  const TextureObject& texture = *sampler.texture;
  // Dimensions must be 1 to 3, since they index these tables directly.
  sampler.nearestProc = kNearestProcs[texture.dimensions - 1];
  sampler.mipFilterProc = kLinearProcs[texture.dimensions - 1];
  sampler.magProc = FilterProcOf(texture.magFilter);
  sampler.minProc = FilterProcOf(texture.minFilter);

  // A mipmapping filter can only be a minification filter, so the two always differ when mipmaps
  // are in use and the scale is then computed.
  sampler.needsScaleFactor = texture.minFilter != texture.magFilter;
  sampler.TexLodScaleProc = sampler.needsScaleFactor ? TexScaleFactorLine : TexScaleFactorNoneLine;
  sampler.TexLodVertexProc = sampler.needsScaleFactor ? TexScaleFactorSpan : TexScaleFactorNoneSpan;
  sampler.sampleProc = texture.UsesMipmaps()      ? TexSampleMipmapped
                       : sampler.needsScaleFactor ? TexSampleMagOrMin
                                                  : TexSampleSingleFilter;
}

void PickEntries(TextureSampler& sampler) {
  const TextureObject& texture = *sampler.texture;
  // Without an environment procedure the entries do nothing. Returning here also keeps
  // ApplyToFragment and ApplyToSpan from being installed, as both call envProc without a test.
  if (!sampler.envProc) {
    sampler.TexApplyProc = sampler.normalizedProc = CoreEmptyProc;
    sampler.applySpanProc = CoreEmptyProc;
    sampler.sampleSpanProc = CoreEmptyProc;
    return;
  }
  const bool bilinear = IsBilinear(texture);
  sampler.TexApplyProc = ApplyToFragment;
  sampler.normalizedProc = sampler.texelCoordinates ? TexSampleNormalized : ApplyToFragment;
  sampler.applySpanProc = bilinear ? ApplyToSpan<SampleBilinear> : ApplyToSpan<SampleEach>;
  sampler.sampleSpanProc = bilinear ? SampleSpan<SampleBilinear> : SampleSpan<SampleEach>;
}

}  // namespace

// The sampler holds choices and sizes copied from the state, so it has to be picked again when the
// texture, its parameters or the environment change.
void TexPickSampler(GlContext& ctx, uint32_t unit) {
  TextureSampler& sampler = ctx.swTexture->samplers[unit];
  TextureObject* texture = ctx.unitTextures->unitTexture[unit];
  // Emptying comes first, so nothing of the previous texture survives, even when the unit has none
  // now.
  sampler = {};
  if (!texture) return;
  if (ctx.path->SoftwareRasterPath) {
    TexReadBackIfNewer(ctx, *texture);
    TexCopyPbufferImageForProcessor(ctx, *texture);
  }

  sampler.texture = texture;
  sampler.env = &ctx.textureUnits->units[unit].env;
  sampler.colorScale = &ctx.scaling->bufferScale;
  sampler.texelCoordinates = texture->targetIndex == kTextureRectangle && !ctx.limits->normalizesRectangleCoords;
  sampler.baseLevel = texture->baseLevel;

  // BaseLevelOf reads both sampler.texture and sampler.baseLevel, so these must already be set.
  const TextureLevel& base = BaseLevelOf(sampler);
  sampler.mipSourceFormat = base.baseFormat;
  if (sampler.texelCoordinates) sampler.normalizedScale = SizeOf(base);
  sampler.depthProc = TexChooseDepthProc(*texture, base.baseFormat);
  sampler.environmentFormat = TexEnvironmentFormat(*texture, base.baseFormat);
  sampler.envProc = TexIsBumpEnvironment(*sampler.env) ? TexEnvPassFragments
                                                       : TexChooseEnvProc(sampler.env->mode, sampler.environmentFormat);
  // The driver's own bias setting moves every unit's level of detail, as the chips' words do.
  sampler.lodBiasScale = std::exp2(2.0f * (sampler.env->lodBias + ctx.textureSettings->lodBiasSetting));
  PickLevelRange(sampler, base);
  PickFilters(sampler);
  // This has to come last, because it tests envProc and texelCoordinates.
  PickEntries(sampler);
}

// Needs a sampler that was picked with a texture. Neither the depth procedure nor
// TexCompleteTexels runs here, unlike in SampleSpan.
void TexSampleTexels(const TextureSampler& sampler, std::span<const SamplePoint> points, Color* texels) {
  IsBilinear(*sampler.texture) ? SampleBilinear(sampler, points, texels) : SampleEach(sampler, points, texels);
}

}  // namespace zrv::gl
