#include "opengl/layers/g2/texture/combine.h"

#include <GL/glext.h>

#include <algorithm>

#include "opengl/layers/common/bump_pair.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"

namespace zrv::gl {
namespace {

using namespace g2;
using namespace combiner_a;

// One argument of an instruction: its source code and modifiers.
struct Argument {
  uint32_t source = kZero;
  uint32_t modifiers = 0;
};
constexpr Argument kZeroArgument{};
constexpr Argument kOneArgument{kZero, kComplement};

struct Instruction {
  Argument a, b, c;
  uint32_t operation = kMultiplyAdd;
};

using Sources = std::array<Argument, 3>;

bool IsDotProduct(GLenum function) {
  return function == GL_DOT3_RGB || function == GL_DOT3_RGBA || function == GL_DOT3_RGB_EXT ||
         function == GL_DOT3_RGBA_EXT;
}

// The dot products take their arguments as signed vectors, 2x - 1; their fourfold result is GL's.
Argument Signed(Argument argument) { return {argument.source, argument.modifiers | kBias | kScaleByTwo}; }

// What each function computes: A x B + C, C x B + (1 - C) x A, or the dot product of A and B.
Instruction InstructionOf(GLenum function, const Sources& s) {
  if (IsDotProduct(function)) return {Signed(s[0]), Signed(s[1]), kZeroArgument, kDot3};
  switch (function) {
    case GL_REPLACE: return {kZeroArgument, kZeroArgument, s[0]};
    case GL_MODULATE: return {s[0], s[1], kZeroArgument};
    case GL_ADD: return {s[0], kOneArgument, s[1]};
    case GL_ADD_SIGNED: return {s[0], kOneArgument, {s[1].source, s[1].modifiers | kBias}};
    case GL_SUBTRACT: return {s[0], kOneArgument, {s[1].source, s[1].modifiers ^ kNegate}};
    case GL_INTERPOLATE: return {s[1], s[0], s[2], kLerp};
    case GL_MODULATE_ADD_ZRV: return {s[0], s[2], s[1]};
    case GL_MODULATE_SIGNED_ADD_ZRV: return {s[0], s[2], {s[1].source, s[1].modifiers | kBias}};
    case GL_MODULATE_SUBTRACT_ZRV: return {s[0], s[2], {s[1].source, s[1].modifiers ^ kNegate}};
    default: return {};
  }
}

uint32_t WordA(const Instruction& instruction) {
  return SourceA::Encode(instruction.a.source) | SourceB::Encode(instruction.b.source) |
         SourceC::Encode(instruction.c.source) | Modifiers(0, instruction.a.modifiers) |
         Modifiers(1, instruction.b.modifiers) | Modifiers(2, instruction.c.modifiers) |
         Operation::Encode(instruction.operation);
}

// The result goes to register 0, saturated, scaled by 1, 2 or 4; the first constant is the unit's colour.
uint32_t WordB(uint32_t unit, float scale) {
  const uint32_t code = scale == 4.0f ? 2 : scale == 2.0f ? 1 : 0;
  return combiner_b::Saturate::kMask | combiner_b::FirstConstant::Encode(unit) | combiner_b::Destination::Encode(1) |
         combiner_b::Scale::Encode(code);
}

// A colour instruction reads a source's alpha through the odd code of its pair; an alpha instruction reads alpha
// through the even code.
Argument ArgumentOf(GLenum source, GLenum operand, uint32_t unit, uint32_t stage, bool color) {
  const bool complement = operand == GL_ONE_MINUS_SRC_COLOR || operand == GL_ONE_MINUS_SRC_ALPHA;
  const uint32_t other = color && (operand == GL_SRC_ALPHA || operand == GL_ONE_MINUS_SRC_ALPHA) ? 1 : 0;
  const uint32_t modifiers = complement ? kComplement : 0;
  const auto from = [&](uint32_t code) { return Argument{code + other, modifiers}; };
  if (source == GL_TEXTURE) return from(kFirstTexture + 2 * unit);
  if (source >= GL_TEXTURE0 && source < GL_TEXTURE0 + kTextureUnits)
    return from(kFirstTexture + 2 * (source - GL_TEXTURE0));
  switch (source) {
    case GL_PREVIOUS: return from(stage == 0 ? kPrimaryColor : kFirstTexture);
    case GL_PRIMARY_COLOR: return from(kPrimaryColor);
    case GL_CONSTANT: return from(kFirstConstant);
    case GL_SECONDARY_COLOR_ZRVX: return from(combiner_a::kSecondaryColor);
    case GL_ONE: return {kZero, modifiers ^ kComplement};
    default: return {kZero, modifiers};
  }
}

Sources SourcesOf(const TextureEnvRecord& env, uint32_t unit, uint32_t stage, bool color) {
  Sources sources;
  for (size_t i = 0; i < sources.size(); ++i) {
    sources[i] = color ? ArgumentOf(env.sourceRgb[i], env.operandRgb[i], unit, stage, true)
                       : ArgumentOf(env.sourceAlpha[i], env.operandAlpha[i], unit, stage, false);
  }
  return sources;
}

bool NamesFirstTexel(const TextureEnvRecord& env) {
  const auto first = [](GLenum source) { return source == GL_TEXTURE0; };
  return std::ranges::any_of(env.sourceRgb, first) || std::ranges::any_of(env.sourceAlpha, first);
}

}  // namespace

bool G2CombinersReachTheirTexels(const GlContext& ctx) {
  uint32_t stage = 0;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (ctx.unitTextures->unitTexture[unit] == nullptr) continue;
    const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
    if (stage++ > 0 && env.mode == GL_COMBINE && NamesFirstTexel(env)) return false;
  }
  return true;
}

bool G2BumpMapsFitTheFirstPass(const GlContext& ctx) {
  uint32_t moving = 0;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    if (ctx.unitTextures->unitTexture[unit] == nullptr) continue;
    const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
    const uint32_t target = env.bumpTarget - GL_TEXTURE0;
    moving +=
        env.mode == GL_COMBINE && env.combineRgb == GL_BUMP_ENVMAP_ZRV && target < kTextureUnits && target != unit;
  }
  return moving <= 1;
}

void G2SetupCombineEnvironment(GlContext& ctx, uint32_t unit) {
  G2State& state = G2(ctx);
  const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
  const uint32_t target = env.bumpTarget - GL_TEXTURE0;
  if (env.combineRgb != GL_BUMP_ENVMAP_ZRV || target >= kTextureUnits || target == unit) {
    state.bumpEnvironmentMask &= ~(1u << unit);
    return;
  }
  state.bumpEnvironmentMask |= 1u << unit;
  state.bumpUnits = {unit, target};
  // The rotation of the offsets, packed as the first generation packs it.
  const Vec4& matrix = ctx.textureUnits->units[unit].bumpRotMatrix;
  state.shadow.bumpEnvironment = {PackBumpPair(matrix[0], matrix[1]), PackBumpPair(matrix[2], matrix[3])};
  state.dirty[0] |= dirty0::kBumpEnvironment;
}

std::array<uint32_t, 4> G2CombineStageWords(const GlContext& ctx, uint32_t unit, uint32_t stage) {
  const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
  // The bump environment moves another unit's coordinates in the first pass; its own stage passes the fragment on
  // as it came, whatever the unit's alpha function and scales say.
  if (env.combineRgb == GL_BUMP_ENVMAP_ZRV) {
    const Instruction color = InstructionOf(GL_REPLACE, {ArgumentOf(GL_PREVIOUS, GL_SRC_COLOR, unit, stage, true)});
    const Instruction alpha = InstructionOf(GL_REPLACE, {ArgumentOf(GL_PREVIOUS, GL_SRC_ALPHA, unit, stage, false)});
    return {WordA(color), WordB(unit, 1.0f), WordA(alpha), WordB(unit, 1.0f)};
  }
  const Instruction color = InstructionOf(env.combineRgb, SourcesOf(env, unit, stage, true));
  // The older dot products ignore the environment's scale.
  const bool unscaled = env.combineRgb == GL_DOT3_RGB_EXT || env.combineRgb == GL_DOT3_RGBA_EXT;
  const float rgbScale = unscaled ? 1.0f : env.rgbScale;
  const uint32_t colorB = WordB(unit, rgbScale);
  // GL_DOT3_RGBA gives the alpha the colour's dot product, under the alpha's own scale.
  if (env.combineRgb == GL_DOT3_RGBA || env.combineRgb == GL_DOT3_RGBA_EXT) {
    const float alphaScale = unscaled ? 1.0f : env.alphaScale;
    return {WordA(color), colorB, 0, WordB(unit, alphaScale) | combiner_b::DotResult::kMask};
  }
  const Instruction alpha = InstructionOf(env.combineAlpha, SourcesOf(env, unit, stage, false));
  return {WordA(color), colorB, WordA(alpha), WordB(unit, env.alphaScale)};
}

}  // namespace zrv::gl
