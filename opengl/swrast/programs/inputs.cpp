// The inputs of fragment programs, from spans and from vertices, and their samples.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/sw_texture_state.h"
#include "opengl/swrast/programs/run.h"
#include "opengl/swrast/raster/shading.h"
#include "opengl/swrast/raster/vertex_values.h"
#include "opengl/texture/texel/sampler.h"

namespace zrv::gl {
namespace {

// Fragment colours are in frame-buffer units, the program's in [0, 1].
Vec4 ToUnit(const GlContext& ctx, const Color& color) {
  return ToVec4(ToFloat4(color) * ToFloat4(ctx.scaling->inverseBufferScale));
}

// Steps from the start of the span to the pixel at this index. A set with the perspective flag is
// interpolated already divided by w, so multiplying by w restores it: 0.2 + 0.1 * 3 = 0.5, and
// with w = 2 the coordinate is 1.
Vec4 TrueCoordinates(const GlContext& ctx, const SwSpan& span, uint32_t set, float index, float w) {
  const Vec4 atFragment = ToVec4(ToFloat4(span.texCoord[set]) + ToFloat4(span.dTexCoordDx[set]) * index);
  const bool perspective = ctx.pipeline->RasterFlags[set] & RASTER_PERSPECTIVE;
  return perspective ? ToVec4(ToFloat4(atFragment) * w) : atFragment;
}

// The sampler sees the coordinates before the multiplication by w. A row passes its derivatives in
// x and y, while other spans pass the line's direction with the one step along it.
float ScaleFactor(const GlContext& ctx, const SwSpan& span, uint32_t unit, float index) {
  const TextureSampler& sampler = ctx.swTexture->samplers[unit];
  if (!sampler.needsScaleFactor) return 0.0f;
  const Vec4 strq = ToVec4(ToFloat4(span.texCoord[unit]) + ToFloat4(span.dTexCoordDx[unit]) * index);
  return span.isRow
             ? sampler.TexLodVertexProc(sampler, {span.dTexCoordDx[unit], span.dTexCoordDy[unit]}, strq)
             : sampler.TexLodScaleProc(sampler, {span.lineStep[kX], span.lineStep[kY], span.dTexCoordDx[unit]}, strq);
}

// Spans lie in device coordinates; a program sees the window's, which start at its lower left.
PixelPosition WindowPixel(const Drawable& drawable, PixelPosition device) {
  const int32_t y = device.y - kWindowOrigin;
  // On a y-inverted drawable the rows count from the other end: with a height of 480, row 0
  // becomes 479.
  return {device.x - kWindowOrigin, drawable.yInverted ? drawable.height - 1 - y : y};
}

uint32_t InterpolatedSets(const GlContext& ctx, const SwProgramNeeds& needs) {
  // The test keeps the value that means no fog from being shifted into a bit of its own.
  const uint32_t fog = needs.fogSet < kTextureCoordSlots ? 1u << needs.fogSet : 0;
  return (ctx.pipeline->texturedUnits | ctx.pipeline->programCoordSets) & (needs.coordSets | fog);
}

}  // namespace

// Fills lanes 0 to count - 1 from the pixels starting at first. Values are computed from the
// span's start and the pixel's index and not added up from lane to lane, so a batch may begin
// anywhere in the span. Secondary colour and position are written only if needed and otherwise
// keep their old contents.
void SwGatherSpanInputs(const GlContext& ctx, const SwProgramNeeds& needs, const SwSpan& span, int32_t first,
                        int32_t count, SwFragmentInputs& inputs) {
  const uint32_t sets = InterpolatedSets(ctx, needs);
  // A set that the rasteriser does not interpolate reads as zero, and so does a unit's scale factor without it.
  for (uint32_t rest = needs.coordSets & ~sets & LowBits(kTextureCoordSlots); rest != 0; rest &= rest - 1) {
    // Takes the lowest set bit, which the loop then clears: a mask of 0b101 visits sets 0 and 2.
    const auto set = static_cast<uint32_t>(std::countr_zero(rest));
    std::fill_n(inputs.texCoord[set].begin(), count, Vec4{});
    std::fill_n(inputs.scaleSquared[set].begin(), count, 0.0f);
  }
  for (int32_t lane = 0; lane < count; ++lane) {
    const int32_t i = first + lane;
    const float index = static_cast<float>(i);
    // The reciprocal of w is what varies linearly across the screen, so it is interpolated and
    // then inverted for each pixel.
    const float invW = span.invW + span.dInvWDx * index;
    const float w = ReciprocalOrZero(invW);
    inputs.primary[lane] = ToUnit(ctx, span.colors[i]);
    if (needs.secondaryColor) {
      inputs.secondary[lane] =
          ToUnit(ctx, ToVec4(ToFloat4(span.secondaryColor) + ToFloat4(span.dSecondaryColorDx) * index));
    }
    if (needs.position) {
      const PixelPosition pixel = WindowPixel(*ctx.drawable, span.PixelAt(i));
      // The depth is stepped with its fraction bits and only then scaled down, in double so that
      // large depths keep their low bits. Dividing by the buffer's maximum brings it to the range
      // of the window depth.
      const double depth = static_cast<double>(span.z + span.dzDx * i) / (1 << kDepthFractionBits);
      // The half moves the position to the pixel's centre, and the fourth component is 1/w, as ARB
      // fragment programs expect.
      inputs.position[lane] = {static_cast<float>(pixel.x) + 0.5f, static_cast<float>(pixel.y) + 0.5f,
                               static_cast<float>(depth / ctx.buffers->depth.maximum), invW};
    }
    for (uint32_t rest = sets; rest != 0; rest &= rest - 1) {
      const auto set = static_cast<uint32_t>(std::countr_zero(rest));
      inputs.texCoord[set][lane] = TrueCoordinates(ctx, span, set, index, w);
      inputs.scaleSquared[set][lane] = ScaleFactor(ctx, span, set, index);
    }
    // Must follow the loop over the sets, as it reads the x that the loop has just stored for this
    // lane.
    inputs.fogCoord[lane] = HasBit(sets, needs.fogSet) ? std::fabs(inputs.texCoord[needs.fogSet][lane][kX]) : 0.0f;
  }
}

// Gathers the same inputs as SwGatherSpanInputs, but with one row for each component, so that four
// lanes are computed at once. Counts are rounded up to a multiple of four: 5 lanes are filled as
// 8.
void SwGatherSpanRows(const GlContext& ctx, const SwProgramNeeds& needs, const SwSpan& span, int32_t first,
                      int32_t count, SwRow* rows) {
  // Four lanes at a time: the lanes up to the next four are given values too, which nothing reads.
  const int32_t padded = std::min<int32_t>((count + 3) & ~3, kSwBatch);
  // Copying the bytes avoids asking for any alignment of the row.
  const auto put = [&](uint32_t row, int32_t lane, Float4 value) { std::memcpy(&rows[row][lane], &value, 16); };
  const auto indexAt = [&](int32_t lane) {
    // Pixel indices of four neighbouring lanes: first = 8 and lane = 4 give 12, 13, 14 and 15.
    return Splat(static_cast<float>(first + lane)) + Float4{0.0f, 1.0f, 2.0f, 3.0f};
  };
  const uint32_t sets = InterpolatedSets(ctx, needs);
  // A set that the rasteriser does not interpolate reads as zero, and so does a unit's scale factor without it.
  for (uint32_t rest = needs.coordSets & ~sets & LowBits(kTextureCoordSlots); rest != 0; rest &= rest - 1) {
    const auto set = static_cast<uint32_t>(std::countr_zero(rest));
    // Each set takes four rows in a line, so z of set 2 is row 10 after the first.
    for (uint32_t c = 0; c < 4; ++c) std::fill_n(rows[kSwTexCoordRows + 4 * set + c].begin(), padded, 0.0f);
    std::fill_n(rows[kSwScaleRows + set].begin(), padded, 0.0f);
  }
  const Float4 inverse = ToFloat4(ctx.scaling->inverseBufferScale);
  for (int32_t lane = 0; lane < padded; lane += 4) {
    std::array<Float4, 4> colors{};
    // Colours are stored for each pixel, so the loop must not go past the batch: with a count of
    // 5, the second group reads one colour and leaves three at zero.
    for (int32_t k = 0; k < std::min(4, count - lane); ++k)
      colors[k] = ToFloat4(span.colors[first + lane + k]) * inverse;
    // Turns four pixels of four components into four components of four pixels, the layout of the
    // rows.
    const std::array<Float4, 4> components = Transposed(colors);
    for (uint32_t c = 0; c < 4; ++c) put(kSwPrimaryRows + c, lane, components[c]);
  }
  if (needs.secondaryColor) {
    for (uint32_t c = 0; c < 4; ++c) {
      const float start = span.secondaryColor[c], step = span.dSecondaryColorDx[c], scale = inverse[c];
      for (int32_t lane = 0; lane < padded; lane += 4) {
        put(kSwSecondaryRows + c, lane, (start + step * indexAt(lane)) * scale);
      }
    }
  }
  if (needs.position) {
    for (int32_t lane = 0; lane < padded; ++lane) {
      // The lanes past the count repeat the last pixel, so no position beyond the batch is asked
      // for.
      const int32_t i = first + std::min(lane, count - 1);
      const PixelPosition pixel = WindowPixel(*ctx.drawable, span.PixelAt(i));
      const double depth = static_cast<double>(span.z + span.dzDx * i) / (1 << kDepthFractionBits);
      rows[kSwPositionRows + 0][lane] = static_cast<float>(pixel.x) + 0.5f;
      rows[kSwPositionRows + 1][lane] = static_cast<float>(pixel.y) + 0.5f;
      rows[kSwPositionRows + 2][lane] = static_cast<float>(depth / ctx.buffers->depth.maximum);
      rows[kSwPositionRows + 3][lane] = span.invW + span.dInvWDx * static_cast<float>(i);
    }
  }
  if (sets != 0) {
    std::array<Float4, kSwBatch / 4> w;
    for (int32_t lane = 0; lane < padded; lane += 4) {
      const Float4 invW = span.invW + span.dInvWDx * indexAt(lane);
      const Float4 reciprocal = 1.0f / invW;
      // Lanes where 1/w is zero take 0 in place of the infinite quotient, which keeps infinities
      // out of the coordinates.
      w[lane / 4] = invW != 0.0f ? reciprocal : Float4{};
    }
    for (uint32_t rest = sets; rest != 0; rest &= rest - 1) {
      const auto set = static_cast<uint32_t>(std::countr_zero(rest));
      const bool perspective = ctx.pipeline->RasterFlags[set] & RASTER_PERSPECTIVE;
      for (uint32_t c = 0; c < 4; ++c) {
        const float start = span.texCoord[set][c], step = span.dTexCoordDx[set][c];
        for (int32_t lane = 0; lane < padded; lane += 4) {
          const Float4 atFragment = start + step * indexAt(lane);
          put(kSwTexCoordRows + 4 * set + c, lane, perspective ? atFragment * w[lane / 4] : atFragment);
        }
      }
      float* scale = rows[kSwScaleRows + set].data();
      // The sampler's procedures work on one pixel at a time, so this check spares the whole loop
      // when no factor is needed.
      if (ctx.swTexture->samplers[set].needsScaleFactor) {
        for (int32_t lane = 0; lane < padded; ++lane) {
          scale[lane] = ScaleFactor(ctx, span, set, static_cast<float>(first + std::min(lane, count - 1)));
        }
      } else {
        std::fill_n(scale, padded, 0.0f);
      }
    }
  }
  float* fog = rows[kSwFogRow].data();
  // Reads the finished coordinate row, so it must come after the loop over the sets. Without an
  // interpolated fog set the row is still filled, with zeros.
  if (HasBit(sets, needs.fogSet)) {
    const float* coordinate = rows[kSwTexCoordRows + 4 * needs.fogSet].data();
    for (int32_t lane = 0; lane < padded; ++lane) fog[lane] = std::fabs(coordinate[lane]);
  } else {
    std::fill_n(fog, padded, 0.0f);
  }
}

// Fills lane 0 alone, for a fragment that comes from a single vertex. The coordinates are taken as
// the vertex has them, with no multiplication by w, and every set is copied whether needed or not.
void SwGatherVertexInputs(const GlContext& ctx, const SwProgramNeeds& needs, const SwVertex& vertex,
                          PixelPosition device, SwFragmentInputs& inputs) {
  inputs.primary[0] = ToVec4(PrimaryColorOf(ctx, vertex) * ToFloat4(ctx.scaling->inverseBufferScale));
  inputs.secondary[0] = ToVec4(SecondaryColorOf(ctx, vertex) * ToFloat4(ctx.scaling->inverseBufferScale));
  const PixelPosition pixel = WindowPixel(*ctx.drawable, device);
  inputs.position[0] = {static_cast<float>(pixel.x) + 0.5f, static_cast<float>(pixel.y) + 0.5f, vertex.win[kZ],
                        vertex.invW};
  for (uint32_t set = 0; set < kTextureCoordSlots; ++set) {
    inputs.texCoord[set][0] = vertex.texCoord[set];
    // One vertex has no neighbours to take derivatives from, so the squared scale is zero.
    inputs.scaleSquared[set][0] = 0.0f;
  }
  inputs.fogCoord[0] = needs.fogSet < kTextureCoordSlots ? std::fabs(vertex.texCoord[needs.fogSet][kX]) : 0.0f;
}

void SwSampleUnit(const GlContext& ctx, uint32_t unit, std::span<const SamplePoint> points, Vec4* texels) {
  const TextureSampler* sampler = unit < kTextureCoordSlots ? &ctx.swTexture->samplers[unit] : nullptr;
  if (!sampler || !sampler->texture || !sampler->sampleProc) {
    // A unit without a usable texture gives opaque black for each point. The caller must provide
    // room for as many texels as there are points.
    std::fill_n(texels, points.size(), Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    return;
  }
  TexSampleTexels(*sampler, points, texels);
}

}  // namespace zrv::gl
