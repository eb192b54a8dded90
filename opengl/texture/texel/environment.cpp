/*
 * Combines the fragments of a unit with the texels it sampled, in place and a span at a time. A
 * procedure is picked from the environment's mode and the base format, both of which become
 * template arguments, so the loops do not test them again. The simple modes work directly in the
 * scale of each colour channel. The combiner instead divides the scale out, gathers three
 * arguments, applies its functions, then clamps and scales the result back.
 */
#include "opengl/texture/texel/environment.h"

#include <algorithm>
#include <optional>

#include "opengl/state/texture_env_record.h"

namespace zrv::gl {
namespace {

// Texels come with luminance in all three colour channels and intensity in all four.
constexpr bool HasColor(GLenum base) { return base != GL_ALPHA; }
// For a base format without alpha, the simple modes leave the fragment's alpha alone, while the
// combiner reads the texel's alpha as 1.
constexpr bool HasAlpha(GLenum base) { return base != GL_RGB && base != GL_LUMINANCE; }

// The fragment and the constant already carry the channel's scale and the texel does not, so only
// a texel that stands alone is multiplied by it. With a scale of 255, a fragment of 200 and a
// texel of 0.5, replacing gives 127.5, modulating 100, and adding 255 instead of 327.5.
template <GLenum kMode>
float Apply(float fragment, float texel, float constant, float scale) {
  switch (kMode) {
    case GL_REPLACE: return texel * scale;
    case GL_BLEND: return texel * constant + (1.0f - texel) * fragment;
    case GL_ADD: return std::min(texel * scale + fragment, scale);
    default: return texel * fragment;
  }
}

// Reads one texel for each fragment, so texels must hold at least as many entries as the span.
template <GLenum kMode, GLenum kBase>
void TexEnvApply(const TextureSampler& sampler, std::span<Color> fragments, const Color* texels, const Color*) {
  // Blending and adding reach alpha only through an intensity.
  constexpr GLenum kAlphaMode = kMode == GL_REPLACE || kBase == GL_INTENSITY ? kMode : GL_MODULATE;
  const Color constant = sampler.env->envColor;
  const Color scale = *sampler.colorScale;
  for (Color& fragment : fragments) {
    const Color texel = *texels++;
    if constexpr (HasColor(kBase)) {
      for (size_t i = kRed; i <= kBlue; ++i) fragment[i] = Apply<kMode>(fragment[i], texel[i], constant[i], scale[i]);
    }
    if constexpr (HasAlpha(kBase)) {
      fragment[kAlpha] = Apply<kAlphaMode>(fragment[kAlpha], texel[kAlpha], constant[kAlpha], scale[kAlpha]);
    }
  }
}

// The texel's alpha weighs its colour against the fragment's, whose own alpha stays. With a scale
// of 255, a texel of 1 at alpha 0.25 over a fragment of 100 gives 63.75 + 75 = 138.75.
void TexEnvDecalRGBA(const TextureSampler& sampler, std::span<Color> fragments, const Color* texels, const Color*) {
  const Color scale = *sampler.colorScale;
  for (Color& fragment : fragments) {
    const Color texel = *texels++;
    for (size_t i = kRed; i <= kBlue; ++i) {
      fragment[i] = texel[kAlpha] * (texel[i] * scale[i]) + (1.0f - texel[kAlpha]) * fragment[i];
    }
  }
}

// The combiner moves values between channels whose maxima differ, so it works in [0, 1]. Every step answers nothing
// for a setting that only the chip knows, and the fragment then stays as it is.

struct CombineSources {
  Color texture;
  Color constant;
  Color fragment;                     // what the unit before gave
  Color primary;                      // what the rasteriser gave
  const UnitTexels* units = nullptr;  // what every unit sampled, for this fragment at `index`
  size_t index = 0;

  static constexpr Color kZero{0.0f, 0.0f, 0.0f, 0.0f};
  static constexpr Color kOne{1.0f, 1.0f, 1.0f, 1.0f};

  // The answer points into this object, at a static constant or into a unit's texels, so it must
  // not outlive them. Null means that the source cannot be had.
  const Color* Named(GLenum source) const {
    if (source == GL_TEXTURE) return &texture;
    if (source == GL_ZERO) return &kZero;
    if (source == GL_ONE) return &kOne;
    if (source == GL_CONSTANT) return &constant;
    if (source == GL_PRIMARY_COLOR) return &primary;
    if (source == GL_PREVIOUS) return &fragment;
    return UnitTexel(source);
  }

  // A unit without a texture has no texel, and the combination is not made.
  const Color* UnitTexel(GLenum source) const {
    // A source below GL_TEXTURE0 wraps round to a huge unit, which the next line refuses before
    // anything is indexed.
    const size_t unit = source - GL_TEXTURE0;
    if (!units || source < GL_TEXTURE0 || unit >= units->size() || !(*units)[unit]) return nullptr;
    return &(*units)[unit][index];
  }
};

using Arguments = std::array<Color, 3>;

// An operand that is not one of the colour pair reads alpha, and one that is not a ONE_MINUS form
// is taken as it is.
float Operand(GLenum operand, const Color& source, size_t channel) {
  const float value = source[operand == GL_SRC_COLOR || operand == GL_ONE_MINUS_SRC_COLOR ? channel : kAlpha];
  return operand == GL_ONE_MINUS_SRC_COLOR || operand == GL_ONE_MINUS_SRC_ALPHA ? 1.0f - value : value;
}

// All three arguments must have a source, even where the function reads only one or two of them.
std::optional<Arguments> GatherArguments(const TextureEnvRecord& env, const CombineSources& sources) {
  Arguments arguments;
  for (size_t n = 0; n < arguments.size(); ++n) {
    const Color* color = sources.Named(env.sourceRgb[n]);
    const Color* alpha = sources.Named(env.sourceAlpha[n]);
    if (!color || !alpha) return std::nullopt;
    for (size_t i = kRed; i <= kBlue; ++i) arguments[n][i] = Operand(env.operandRgb[n], *color, i);
    arguments[n][kAlpha] = Operand(env.operandAlpha[n], *alpha, kAlpha);
  }
  return arguments;
}

// Results may leave [0, 1], as 0.2 + 0.1 - 0.5 = -0.2 does for GL_ADD_SIGNED. The clamp comes
// later, after the scale, so a scale can still act on a value above 1 or below 0.
std::optional<float> CombineChannel(GLenum function, const Arguments& arguments, size_t channel) {
  const float first = arguments[0][channel];
  const float second = arguments[1][channel];
  const float third = arguments[2][channel];
  switch (function) {
    case GL_REPLACE: return first;
    case GL_MODULATE: return first * second;
    case GL_ADD: return first + second;
    case GL_ADD_SIGNED: return first + second - 0.5f;
    case GL_INTERPOLATE: return second * (1.0f - third) + third * first;
    case GL_SUBTRACT: return first - second;
    case GL_MODULATE_ADD_ZRV: return first * third + second;
    case GL_MODULATE_SIGNED_ADD_ZRV: return first * third + second - 0.5f;
    case GL_MODULATE_SUBTRACT_ZRV: return first * third - second;
    default: return std::nullopt;
  }
}

// Equals the dot product of the arguments stretched from [0, 1] to [-1, 1]. Two arguments of (0.5,
// 0.5, 1) give 4 * 0.25 = 1.
float SignedDot3(const Arguments& arguments) {
  float sum = 0.0f;
  for (const Channel i : {kBlue, kGreen, kRed}) sum += (arguments[0][i] - 0.5f) * (arguments[1][i] - 0.5f);
  return 4.0f * sum;
}

std::optional<Color> TexEnvCombine(const TextureEnvRecord& env, const CombineSources& sources) {
  const std::optional<Arguments> arguments = GatherArguments(env, sources);
  if (!arguments) return std::nullopt;

  // When the dot product also fills alpha, the alpha function is not looked at, so an unknown one
  // does no harm.
  const bool dotInAll = env.combineRgb == GL_DOT3_RGBA || env.combineRgb == GL_DOT3_RGBA_EXT;
  const bool dotInColor = dotInAll || env.combineRgb == GL_DOT3_RGB || env.combineRgb == GL_DOT3_RGB_EXT;
  // The older dot products ignore the scales; the core ones are scaled like every other function.
  const bool dotUnscaled = env.combineRgb == GL_DOT3_RGB_EXT || env.combineRgb == GL_DOT3_RGBA_EXT;
  Color result;
  for (size_t i = 0; i < result.size(); ++i) {
    const bool isAlpha = i == kAlpha;
    const float scale = isAlpha ? env.alphaScale : env.rgbScale;
    if (isAlpha ? dotInAll : dotInColor) {
      result[i] = SignedDot3(*arguments) * (dotUnscaled ? 1.0f : scale);
    } else if (const auto value = CombineChannel(isAlpha ? env.combineAlpha : env.combineRgb, *arguments, i)) {
      result[i] = *value * scale;
    } else {
      // One unknown function drops the whole result, including the channels already worked out.
      return std::nullopt;
    }
  }
  return result;
}

// A channel with a scale of zero reads as 1, which avoids dividing by zero; scaling it back gives
// 0 again.
Color Unscaled(Color color, const Color& scale) {
  for (size_t i = 0; i < color.size(); ++i) color[i] = scale[i] > 0.0f ? color[i] / scale[i] : 1.0f;
  return color;
}

// A texel as a combiner reads it, with the channels that its format lacks.
template <GLenum kBase>
Color Expanded(Color texel) {
  if (!HasColor(kBase)) std::fill_n(texel.begin(), 3, 0.0f);
  if (!HasAlpha(kBase)) texel[kAlpha] = 1.0f;
  return texel;
}

template <GLenum kBase>
void TexEnvApplyCombiner(const TextureSampler& sampler, std::span<Color> fragments, const Color* texels,
                         const Color* primaries) {
  const Color& scale = *sampler.colorScale;
  const Color constant = Unscaled(sampler.env->envColor, scale);
  for (size_t index = 0; index < fragments.size(); ++index) {
    Color& fragment = fragments[index];
    const Color texel = Expanded<kBase>(texels[index]);
    // Copied before the fragment is overwritten below, since it also serves as the primary colour
    // when no primaries are passed.
    const Color previous = Unscaled(fragment, scale);
    const Color primary = primaries ? Unscaled(primaries[index], scale) : previous;
    const std::optional<Color> result =
        TexEnvCombine(*sampler.env, {texel, constant, previous, primary, sampler.unitTexels, index});
    // Whether there is a result depends on the settings and the units' textures, not on the
    // fragment. It is therefore missing at the first fragment or at none, and the span is never
    // left half done.
    if (!result) return;
    for (size_t i = 0; i < fragment.size(); ++i) fragment[i] = ClampToUnit((*result)[i]) * scale[i];
  }
}

// Any mode not listed is treated as a decal: it blends by alpha for GL_RGBA, replaces the colour
// for GL_RGB and has no procedure for the rest.
template <GLenum kBase>
TextureSampler::EnvProc EnvProcFor(GLenum mode) {
  switch (mode) {
    case GL_MODULATE: return TexEnvApply<GL_MODULATE, kBase>;
    case GL_REPLACE: return TexEnvApply<GL_REPLACE, kBase>;
    case GL_BLEND: return TexEnvApply<GL_BLEND, kBase>;
    case GL_ADD: return TexEnvApply<GL_ADD, kBase>;
    case GL_COMBINE: return TexEnvApplyCombiner<kBase>;
    default: return kBase == GL_RGBA ? TexEnvDecalRGBA : kBase == GL_RGB ? TexEnvApply<GL_REPLACE, GL_RGB> : nullptr;
  }
}

}  // namespace

// The procedures change fragments in place, so writing nothing passes them on.
void TexEnvPassFragments(const TextureSampler&, std::span<Color>, const Color*, const Color*) {}

// Fills channels as Expanded does, but overwrites the caller's texels and takes the base format at
// run time.
void TexCompleteTexels(GLenum baseFormat, std::span<Color> texels) {
  for (Color& texel : texels) {
    if (!HasColor(baseFormat)) std::fill_n(texel.begin(), 3, 0.0f);
    if (!HasAlpha(baseFormat)) texel[kAlpha] = 1.0f;
  }
}

// GL_DEPTH_COMPONENT has no case here, so depth texels need the format from TexEnvironmentFormat
// instead.
TextureSampler::EnvProc TexChooseEnvProc(GLenum mode, GLenum baseFormat) {
  switch (baseFormat) {
    case GL_ALPHA: return EnvProcFor<GL_ALPHA>(mode);
    case GL_RGB: return EnvProcFor<GL_RGB>(mode);
    case GL_RGBA: return EnvProcFor<GL_RGBA>(mode);
    case GL_LUMINANCE: return EnvProcFor<GL_LUMINANCE>(mode);
    case GL_LUMINANCE_ALPHA: return EnvProcFor<GL_LUMINANCE_ALPHA>(mode);
    case GL_INTENSITY: return EnvProcFor<GL_INTENSITY>(mode);
    default: return nullptr;
  }
}

}  // namespace zrv::gl
