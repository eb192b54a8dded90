/*
 * Picks the blend procedures of the software pipeline and holds the procedures themselves.
 * SwPickBlendProcs looks up one weight procedure for each of the four factors, chooses a
 * BlendColors procedure for the equation, and notes whether the result depends on the stored
 * colour. Every BlendColors procedure runs through BlendEach, which reads the destination array,
 * clamps each result and writes it back in place. Colours arrive in buffer units. Weights are
 * worked out on copies scaled by inverseBufferScale, then applied to the unscaled colours.
 */
#include "opengl/swrast/blend/blend.h"

#include <GL/glext.h>

#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/swrast/float4.h"

namespace zrv::gl {
namespace {

template <GLenum kFactor>
Float4 Weights(Float4 source, Float4 destination, Float4 constant) {
  switch (kFactor) {
    case GL_ZERO: return Float4{};
    case GL_ONE: return Splat(1.0f);
    case GL_SRC_COLOR: return source;
    case GL_ONE_MINUS_SRC_COLOR: return 1.0f - source;
    case GL_SRC_ALPHA: return Splat(Lane(source, kAlpha));
    case GL_ONE_MINUS_SRC_ALPHA: return 1.0f - Splat(Lane(source, kAlpha));
    case GL_DST_ALPHA: return Splat(Lane(destination, kAlpha));
    case GL_ONE_MINUS_DST_ALPHA: return 1.0f - Splat(Lane(destination, kAlpha));
    case GL_DST_COLOR: return destination;
    case GL_ONE_MINUS_DST_COLOR: return 1.0f - destination;
    case GL_CONSTANT_COLOR: return constant;
    case GL_ONE_MINUS_CONSTANT_COLOR: return 1.0f - constant;
    case GL_CONSTANT_ALPHA: return Splat(Lane(constant, kAlpha));
    case GL_ONE_MINUS_CONSTANT_ALPHA: return 1.0f - Splat(Lane(constant, kAlpha));
    // Colour gets the smaller of source alpha and the room left in destination alpha, while alpha
    // itself gets 1. With source alpha 0.75 and destination alpha 0.5 the weights are 0.5, 0.5,
    // 0.5, 1.
    case GL_SRC_ALPHA_SATURATE: {
      const float weight = std::min(Lane(source, kAlpha), 1.0f - Lane(destination, kAlpha));
      return Float4{weight, weight, weight, 1.0f};
    }
  }
  // Only the factors above are instantiated; without optimisation the compiler cannot see that.
  __builtin_unreachable();
}

template <GLenum kFactor>
Color SwBlendFactor(const BlendOperands& operands) {
  return ToVec4(
      Weights<kFactor>(ToFloat4(operands.source), ToFloat4(operands.destination), ToFloat4(operands.constant)));
}

struct FactorRow {
  GLenum factor;
  SwBlendProcs::Factor procedure;
};

// Pairs each enum with its own instantiation. A factor added to the list below also needs a case
// in Weights, or its procedure runs into the unreachable end.
template <GLenum... kFactor>
constexpr std::array kRowsOf{FactorRow{kFactor, SwBlendFactor<kFactor>}...};

constexpr auto kFactors =
    kRowsOf<GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
            GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR,
            GL_ONE_MINUS_CONSTANT_COLOR, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA>;

// A factor missing from the table leaves the slot as it was.
void ChooseFactor(SwBlendProcs::Factor& slot, GLenum factor) {
  const auto row = std::ranges::find(kFactors, factor, &FactorRow::factor);
  if (row != kFactors.end()) slot = row->procedure;
}

// Relies on the GL values 0x0304 to 0x0308 being consecutive: the two destination alpha factors,
// the two destination colour factors and the saturating one. The source factors lie below that
// range and the constant ones far above it.
bool DependsOnDestination(GLenum factor) { return factor >= GL_DST_ALPHA && factor <= GL_SRC_ALPHA_SATURATE; }

// Each destination is both the second operand and the place for the result. The sources must hold
// at least as many colours as the destinations, since only the latter carry a length.
template <typename Blend>
void BlendEach(const GlContext& ctx, const Color* sources, std::span<Color> destinations, Blend blend) {
  const Float4 maximum = ToFloat4(ctx.scaling->bufferScale);
  for (Color& destination : destinations) {
    destination = ToVec4(ClampTo(blend(ToFloat4(*sources++), ToFloat4(destination)), maximum));
  }
}

Float4 Weigh(SwBlendProcs::Factor rgb, SwBlendProcs::Factor alpha, const BlendOperands& operands, Float4 color) {
  Color weights = rgb(operands);
  // The colour procedure has already filled the alpha lane, so a second call is needed only when
  // alpha has a different factor.
  if (alpha != rgb) weights[kAlpha] = alpha(operands)[kAlpha];
  return ToFloat4(weights) * color;
}

// Any factors. The signs make the sum and the two differences.
template <int kSourceSign, int kDestinationSign>
void SwBlendColors(const GlContext& ctx, const Color* sources, std::span<Color> destinations) {
  const SwBlendProcs& procs = ctx.pipeline->blend;
  const Float4 toUnit = ToFloat4(ctx.scaling->inverseBufferScale);
  BlendEach(ctx, sources, destinations, [&](Float4 source, Float4 destination) {
    // The blend colour is passed on without scaling, so it has to be in unit terms already.
    const BlendOperands operands{ToVec4(source * toUnit), ToVec4(destination * toUnit), ctx.colorBuffer->blendColor};
    // A weighted source of 100 and a weighted destination of 30 give 130, 70 or -70 for the three
    // sign pairs, before the clamp.
    return float{kSourceSign} * Weigh(procs.BlendSrcRgbFactor, procs.BlendSrcAlphaFactor, operands, source) +
           float{kDestinationSign} * Weigh(procs.BlendDstRgbFactor, procs.BlendDstAlphaFactor, operands, destination);
  });
}

constexpr auto SwBlendAdd = SwBlendColors<1, 1>;
constexpr auto SwBlendSubtract = SwBlendColors<1, -1>;
constexpr auto SwBlendReverseSubtract = SwBlendColors<-1, 1>;

void SwBlendMin(const GlContext& ctx, const Color* sources, std::span<Color> destinations) {
  // Minimum and maximum compare the colours in buffer units and use no factors.
  BlendEach(ctx, sources, destinations, Min);
}

void SwBlendMax(const GlContext& ctx, const Color* sources, std::span<Color> destinations) {
  BlendEach(ctx, sources, destinations, Max);
}

// A sum whose factors are known, and are the same for alpha as for the colour.
template <GLenum kSource, GLenum kDestination>
void SwBlendSpan(const GlContext& ctx, const Color* sources, std::span<Color> destinations) {
  BlendEach(ctx, sources, destinations,
            [toUnit = ToFloat4(ctx.scaling->inverseBufferScale)](Float4 source, Float4 destination) {
              // The constant is passed as zero, so this template must not be instantiated with a
              // constant factor.
              return Weights<kSource>(source * toUnit, destination * toUnit, Float4{}) * source +
                     Weights<kDestination>(source * toUnit, destination * toUnit, Float4{}) * destination;
            });
}

using BlendColorsProc = decltype(SwBlendProcs::BlendColors);

struct CommonBlend {
  BlendFactors factors;
  BlendColorsProc procedure;
};

template <GLenum kSource, GLenum kDestination>
constexpr CommonBlend kCommon{{kSource, kDestination, kSource, kDestination}, SwBlendSpan<kSource, kDestination>};

constexpr std::array kCommonBlends{kCommon<GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA>,
                                   kCommon<GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA>, kCommon<GL_SRC_ALPHA, GL_ZERO>,
                                   kCommon<GL_SRC_ALPHA, GL_ONE>, kCommon<GL_ONE, GL_ONE>};

BlendColorsProc ChooseEquation(const ColorBufferState& state) {
  switch (state.blendEquation) {
    case GL_FUNC_SUBTRACT: return SwBlendSubtract;
    case GL_FUNC_REVERSE_SUBTRACT: return SwBlendReverseSubtract;
    case GL_MIN: return SwBlendMin;
    case GL_MAX: return SwBlendMax;
    default: {
      // All four factors have to match, so a state with separate alpha factors falls back to
      // SwBlendAdd, which goes through the slots.
      const auto common = std::ranges::find(kCommonBlends, state.blendFactors, &CommonBlend::factors);
      return common == kCommonBlends.end() ? SwBlendAdd : common->procedure;
    }
  }
}

}  // namespace

void SwPickBlendProcs(GlContext& ctx) {
  const BlendFactors& factors = ctx.colorBuffer->blendFactors;
  SwBlendProcs& procs = ctx.pipeline->blend;
  ChooseFactor(procs.BlendSrcRgbFactor, factors.sourceRgb);
  ChooseFactor(procs.BlendSrcAlphaFactor, factors.sourceAlpha);
  ChooseFactor(procs.BlendDstRgbFactor, factors.destinationRgb);
  ChooseFactor(procs.BlendDstAlphaFactor, factors.destinationAlpha);
  procs.BlendColors = ChooseEquation(*ctx.colorBuffer);
  // The stored colour can be ignored only for a sum in which both destination factors are zero and
  // neither source factor looks at the destination. GL_SRC_ALPHA with GL_ZERO gives false,
  // GL_DST_COLOR with GL_ZERO gives true. When this is false, the pixel writers pass a zero colour
  // in place of reading the buffer.
  procs.readsDestination = ctx.colorBuffer->blendEquation != GL_FUNC_ADD || factors.destinationRgb != GL_ZERO ||
                           factors.destinationAlpha != GL_ZERO || DependsOnDestination(factors.sourceRgb) ||
                           DependsOnDestination(factors.sourceAlpha);
}

}  // namespace zrv::gl
