/*
 * Turns a texture unit's environment into the colour and alpha words of the first generation's
 * combiner. Both the classic modes and GL_COMBINE are reduced to a Stage, three arguments and an
 * operation, which Encode packs into the layout of either word. G1EnvironmentWords returns the
 * words of a classic mode and touches no state, while G1BuildCombineWords translates the unit's
 * sources and operands first and stores its words, with scales and output units, in the shadow
 * registers. A bump stage also changes the shared bump enables and matrix, and
 * G1BumpMapFitsTheCard tells whether the bump units in use can be drawn at all.
 */
#include "opengl/layers/g1/texture/combine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "opengl/layers/common/bump_pair.h"
#include "opengl/layers/g1/state.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"

namespace zrv::gl {
namespace {

using namespace g1;

// The enumerators are the codes written to OperationField, so their order is fixed.
enum class Operation : uint32_t { kAdd, kSubtract, kAddSigned, kInterpolate, kDot };  // A x B + C, and so on.
enum class Scale : uint32_t { kOne, kTwo, kFour };

// The two words differ in their argument fields only.
struct ColorFields {
  using A = BitField<4, 0>;
  using B = BitField<9, 5>;
  using C = BitField<14, 10>;
};
struct AlphaFields {
  using A = BitField<3, 0>;
  using B = BitField<7, 4>;
  using C = BitField<11, 8>;
};
using DotToAlpha = Bit<12>;
using InvertA = Bit<15>;
using InvertB = Bit<16>;
using InvertC = Bit<17>;
using OperationField = BitField<20, 18, Operation>;
using ScaleField = BitField<22, 21, Scale>;
using Clamp = Bit<23>;
using OutputUnits = BitField<26, 24>;

// A colour argument's code is that of its source, plus one for the source's alpha.
namespace color_source {
constexpr uint32_t kPrevious = 2;
constexpr uint32_t kPrimary = 4;
constexpr uint32_t kSecondary = 6;
constexpr uint32_t kConstant = 8;
// Steps by two to leave room for the alpha code: unit 1 is 12 and its alpha 13.
constexpr uint32_t Texture(uint32_t unit) { return 10 + 2 * unit; }
}  // namespace color_source

namespace alpha_source {
constexpr uint32_t kPrevious = 1;
constexpr uint32_t kPrimary = 2;
constexpr uint32_t kFog = 3;
constexpr uint32_t kConstant = 4;
constexpr uint32_t Texture(uint32_t unit) { return 5 + unit; }
}  // namespace alpha_source

constexpr CombineArgument kZero{};
// One has no code of its own: it is zero inverted, 1 - 0.
constexpr CombineArgument kOne{.invert = true};

// A default stage computes 0 x 0 + 0, which is what StageOf returns for a function it does not
// know.
struct Stage {
  CombineArgument a, b, c;
  Operation operation = Operation::kAdd;
};

using Sources = std::array<CombineArgument, 3>;

bool IsDotProduct(GLenum function) {
  return function == GL_DOT3_RGB || function == GL_DOT3_RGBA || function == GL_DOT3_RGB_EXT ||
         function == GL_DOT3_RGBA_EXT;
}

// Reads only the arguments the function needs, so callers may pass fewer than three and the rest
// stay zero.
Stage StageOf(GLenum function, const Sources& s) {
  using enum Operation;
  if (IsDotProduct(function)) return {s[0], s[1], kZero, kDot};
  switch (function) {
    case GL_REPLACE: return {kZero, kZero, s[0]};
    case GL_MODULATE: return {s[0], s[1], kZero};
    // The engine has no plain sum, so the first argument is multiplied by one: s0 x 1 + s1.
    case GL_ADD: return {s[0], kOne, s[1]};
    case GL_ADD_SIGNED: return {s[0], kOne, s[1], kAddSigned};
    case GL_SUBTRACT: return {s[0], kOne, s[1], kSubtract};
    // GL wants s0 x s2 + s1 x (1 - s2), and the engine blends from A to B by C, hence the swap of
    // the first two.
    case GL_INTERPOLATE: return {s[1], s[0], s[2], kInterpolate};
    // GL multiplies the first and third arguments and adds the second, so s1 and s2 trade places:
    // 0.5, 0.25 and 0.5 give 0.5 x 0.5 + 0.25 = 0.5.
    case GL_MODULATE_ADD_ZRV: return {s[0], s[2], s[1]};
    case GL_MODULATE_SIGNED_ADD_ZRV: return {s[0], s[2], s[1], kAddSigned};
    case GL_MODULATE_SUBTRACT_ZRV: return {s[0], s[2], s[1], kSubtract};
    case GL_BUMP_ENVMAP_ZRV: return {kZero, kZero, {color_source::kPrevious}};
    default: return {};
  }
}

template <typename Fields>
uint32_t Encode(const Stage& stage) {
  // Inversion, operation and clamp sit at the same bits in both words; only the argument positions
  // come from Fields. Scale and output units stay zero, meaning times one and no extra unit, until
  // OutputOf's bits are added.
  return Fields::A::Encode(stage.a.code) | Fields::B::Encode(stage.b.code) | Fields::C::Encode(stage.c.code) |
         InvertA::Encode(stage.a.invert) | InvertB::Encode(stage.b.invert) | InvertC::Encode(stage.c.invert) |
         OperationField::Encode(stage.operation) | Clamp::kMask;
}

// The unit whose texture a source names.
std::optional<uint32_t> TextureOf(GLenum source, uint32_t ownUnit) {
  // The subtraction is unsigned, so a source below GL_TEXTURE0, such as GL_ZERO, wraps to a huge
  // number and fails the range test too.
  const uint32_t unit = source == GL_TEXTURE ? ownUnit : source - GL_TEXTURE0;
  return unit < kTextureUnits ? std::optional(unit) : std::nullopt;
}

uint32_t OutputOf(float scale, bool dotProduct, GLenum target) {
  // A dot product takes a scale of four whatever the environment asks for, as GL defines it as
  // four times the sum of the products.
  const Scale code = dotProduct || scale == 4.0f ? Scale::kFour : scale == 2.0f ? Scale::kTwo : Scale::kOne;
  const uint32_t unit = target - GL_TEXTURE0;
  // The field is a mask of units: GL_TEXTURE1 gives 2. A target that names no unit gives 0.
  return ScaleField::Encode(code) | OutputUnits::Encode(unit < kTextureUnits ? 1u << unit : 0);
}

// What a base format has for the classic environments to work with.
struct Channels {
  explicit Channels(GLenum baseFormat)
      : color(baseFormat != GL_ALPHA),
        alpha(baseFormat != GL_RGB && baseFormat != GL_LUMINANCE),
        intensity(baseFormat == GL_INTENSITY || baseFormat == GL_DUDV_ZRV) {}

  bool color, alpha, intensity;
};

Stage ClassicColorStage(GLenum mode, GLenum baseFormat, uint32_t unit) {
  constexpr CombineArgument kPrevious{color_source::kPrevious};
  const CombineArgument texture{color_source::Texture(unit)};
  // An alpha texture has no colour, so the incoming colour passes unchanged in every mode.
  if (!Channels(baseFormat).color) return StageOf(GL_REPLACE, {kPrevious});
  switch (mode) {
    case GL_REPLACE: return StageOf(GL_REPLACE, {texture});
    // The texture blends from the incoming colour to the constant: for a texture of 0.25, an
    // incoming 0.4 and a constant of 1, 0.25 + 0.3 = 0.55.
    case GL_BLEND: return StageOf(GL_INTERPOLATE, {{{color_source::kConstant}, kPrevious, texture}});
    case GL_DECAL:
      // The code plus one is the texture's alpha, which weighs the texture against the incoming
      // colour.
      if (baseFormat == GL_RGBA) return StageOf(GL_INTERPOLATE, {{texture, kPrevious, {texture.code + 1}}});
      return StageOf(GL_REPLACE, {baseFormat == GL_RGB ? texture : kPrevious});
    default: return StageOf(mode, {kPrevious, texture});
  }
}

Stage ClassicAlphaStage(GLenum mode, GLenum baseFormat, uint32_t unit) {
  constexpr CombineArgument kPrevious{alpha_source::kPrevious};
  const CombineArgument texture{alpha_source::Texture(unit)};
  const Channels channels(baseFormat);
  // Has to come before the test for GL_REPLACE, or a texture without alpha would replace the
  // incoming alpha.
  if (!channels.alpha || mode == GL_DECAL) return StageOf(GL_REPLACE, {kPrevious});
  if (mode == GL_REPLACE) return StageOf(GL_REPLACE, {texture});
  if (channels.intensity && mode == GL_BLEND) {
    return StageOf(GL_INTERPOLATE, {{{alpha_source::kConstant}, kPrevious, texture}});
  }
  // Only an intensity texture adds or blends its alpha; other formats multiply it even under
  // GL_ADD and GL_BLEND.
  return StageOf(channels.intensity && mode == GL_ADD ? GL_ADD : GL_MODULATE, {kPrevious, texture});
}

void SetUpBumpStage(GlContext& ctx, const TextureUnitState& unit) {
  RegisterShadow& shadow = G1(ctx).shadow;
  const Vec4& matrix = unit.bumpRotMatrix;
  enables::Bump::Set(shadow.enables, true);
  // A target that names no unit leaves the previous BumpTarget in the enables.
  if (const uint32_t target = unit.env.bumpTarget - GL_TEXTURE0; target < kTextureUnits) {
    enables::BumpTarget::Set(shadow.enables, target);
  }
  shadow.bumpMatrix = {PackBumpPair(matrix[0], matrix[1]), PackBumpPair(matrix[2], matrix[3])};
  G1(ctx).dirty |= RegisterGroup::kBumpMatrix;
}

}  // namespace

CombineArgument G1MapColorArgument(GLenum source, GLenum operand, uint32_t unit) {
  using namespace color_source;
  const bool invert = operand == GL_ONE_MINUS_SRC_COLOR || operand == GL_ONE_MINUS_SRC_ALPHA;
  const bool alpha = operand == GL_SRC_ALPHA || operand == GL_ONE_MINUS_SRC_ALPHA;
  if (const auto texture = TextureOf(source, unit)) return {Texture(*texture) + alpha, invert};
  switch (source) {
    case GL_PREVIOUS: return {kPrevious + alpha, invert};
    case GL_PRIMARY_COLOR: return {kPrimary + alpha, invert};
    case GL_CONSTANT: return {kConstant + alpha, invert};
    case GL_SECONDARY_COLOR_ZRVX:
      // The secondary colour's alpha counts as one: GL_SRC_ALPHA yields zero inverted, and
      // GL_ONE_MINUS_SRC_ALPHA plain zero.
      return alpha ? CombineArgument{.invert = !invert} : CombineArgument{kSecondary, invert};
    // GL_ONE flips the inversion, so GL_ONE under GL_ONE_MINUS_SRC_COLOR is zero. Any other source
    // left over counts as GL_ZERO.
    default: return {.invert = invert != (source == GL_ONE)};
  }
}

CombineArgument G1MapAlphaArgument(GLenum source, GLenum operand, uint32_t unit) {
  using namespace alpha_source;
  const bool invert = operand == GL_ONE_MINUS_SRC_ALPHA;
  if (const auto texture = TextureOf(source, unit)) return {Texture(*texture), invert};
  switch (source) {
    case GL_PREVIOUS: return {kPrevious, invert};
    case GL_PRIMARY_COLOR: return {kPrimary, invert};
    case GL_FOG: return {kFog, invert};
    case GL_CONSTANT: return {kConstant, invert};
    default: return {.invert = invert != (source == GL_ONE)};
  }
}

CombineWords G1EnvironmentWords(GLenum mode, GLenum baseFormat, uint32_t unit) {
  return {Encode<ColorFields>(ClassicColorStage(mode, baseFormat, unit)),
          Encode<AlphaFields>(ClassicAlphaStage(mode, baseFormat, unit))};
}

void G1BuildCombineWords(GlContext& ctx, uint32_t unit, GLenum baseFormat) {
  const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
  Sources colors;
  Sources alphas;
  for (size_t i = 0; i < colors.size(); ++i) {
    colors[i] = G1MapColorArgument(env.sourceRgb[i], env.operandRgb[i], unit);
    alphas[i] = G1MapAlphaArgument(env.sourceAlpha[i], env.operandAlpha[i], unit);
    // The engine samples a texture of one component as an intensity, where GL has black or opaque.
    if (baseFormat == GL_ALPHA && colors[i].code == color_source::Texture(unit)) colors[i].code = kZero.code;
    // A luminance texture's alpha is one, so a plain argument becomes inverted zero and an
    // inverted one becomes zero. Other units' textures are left alone, as baseFormat describes
    // this unit's.
    if (baseFormat == GL_LUMINANCE && alphas[i].code == alpha_source::Texture(unit))
      alphas[i] = {.invert = !alphas[i].invert};
  }

  // The bump stage moves another unit's coordinates; its own combiner hands the fragment on as it came, whatever
  // the unit's alpha function and scales say.
  if (env.combineRgb == GL_BUMP_ENVMAP_ZRV) {
    G1(ctx).shadow.units[unit].combine = {
        .color = Encode<ColorFields>(StageOf(GL_REPLACE, {CombineArgument{color_source::kPrevious}})) |
                 OutputOf(1.0f, false, env.outputRgbUnit),
        .alpha = Encode<AlphaFields>(StageOf(GL_REPLACE, {CombineArgument{alpha_source::kPrevious}})) |
                 OutputOf(1.0f, false, env.outputAlphaUnit),
    };
    return SetUpBumpStage(ctx, ctx.textureUnits->units[unit]);
  }
  // Only the RGBA forms put the dot product into alpha, and alpha then needs the same scale of
  // four, so the flag goes to OutputOf as well.
  const bool dotToAlpha = env.combineRgb == GL_DOT3_RGBA || env.combineRgb == GL_DOT3_RGBA_EXT;
  G1(ctx).shadow.units[unit].combine = {
      .color = Encode<ColorFields>(StageOf(env.combineRgb, colors)) |
               OutputOf(env.rgbScale, IsDotProduct(env.combineRgb), env.outputRgbUnit),
      .alpha = Encode<AlphaFields>(StageOf(env.combineAlpha, alphas)) | DotToAlpha::Encode(dotToAlpha) |
               OutputOf(env.alphaScale, dotToAlpha, env.outputAlphaUnit),
  };
}

bool G1BumpMapFitsTheCard(const GlContext& ctx) {
  uint32_t moving = 0;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (ctx.unitTextures->unitTexture[unit] == nullptr) continue;
    const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
    const uint32_t target = env.bumpTarget - GL_TEXTURE0;
    // A unit whose target is itself or names no unit does not count as moving anything.
    if (env.mode != GL_COMBINE || env.combineRgb != GL_BUMP_ENVMAP_ZRV || target >= kTextureUnits || target == unit)
      continue;
    // One moving unit is allowed, and it must come before its target: unit 0 moving unit 1 passes,
    // unit 1 moving unit 0 fails, and so does a second moving unit.
    if (target < unit || ++moving > 1) return false;
  }
  return true;
}

}  // namespace zrv::gl
