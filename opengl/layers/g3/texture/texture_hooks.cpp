#include "opengl/layers/g3/texture/texture_hooks.h"

#include <algorithm>
#include <array>
#include <bit>

#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/programs/fragment_stage.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/texture/tex_words_of.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kUnits = 16;
constexpr uint32_t kFixedFunctionUnits = 8;

// Bits 27-31 of each textured unit's format word, when the setting asks for the texture cache to be partitioned:
// which part of it the unit may fill, by the number of textured units and the unit's place among them.
using Partition = std::array<uint8_t, kFixedFunctionUnits>;
constexpr std::array<Partition, kFixedFunctionUnits + 1> kPartitions{{
    {},
    {},
    {},
    {2, 3, 3},
    {2, 2, 3, 3},
    {},
    {},
    {},
    {},
}};

namespace sampler_word {
using Minify = BitField<12, 11>;
using ExtraTaps = BitField<23, 21>;
using Mip = BitField<14, 13>;
}  // namespace sampler_word

// The first key word: the form of the output, the forced record, the textured units and what else shapes the code
// that the generator writes outside the units' own words.
namespace key_word {
using Colors = BitField<2, 0>;
using DrawBuffers = BitField<25, 22>;
using ColorSum = Bit<26>;
using Unclamped = Bit<27>;
using CombineShortcut = Bit<28>;
}  // namespace key_word

// Each unit's two key words hold every choice of its environment and texture that the generator reads.
namespace unit_key {
using Mode = BitField<3, 0>;
using CombineRgb = BitField<7, 4>;
using CombineAlpha = BitField<11, 8>;
using RgbScale = BitField<13, 12>;
using AlphaScale = BitField<15, 14>;
using Format = BitField<19, 16>;
using CompareFunction = BitField<22, 20>;
using Compares = Bit<23>;
using Ambient = Bit<24>;
using BumpTarget = BitField<27, 25>;
using Textured = Bit<31>;
template <unsigned kIndex>
using SourceRgb = BitField<4 * kIndex + 3, 4 * kIndex>;
template <unsigned kIndex>
using SourceAlpha = BitField<4 * kIndex + 15, 4 * kIndex + 12>;
template <unsigned kIndex>
using OperandRgb = BitField<2 * kIndex + 25, 2 * kIndex + 24>;
template <unsigned kIndex>
using OperandAlpha = Bit<kIndex + 28>;  // of the first word
}  // namespace unit_key

// The small codes of what an environment names, in the order of the enumerations' own groups.
uint32_t ModeCode(GLenum mode) {
  switch (mode) {
    case GL_REPLACE: return 1;
    case GL_MODULATE: return 2;
    case GL_DECAL: return 3;
    case GL_BLEND: return 4;
    case GL_ADD: return 5;
    case GL_COMBINE: return 6;
    default: return 0;
  }
}

uint32_t FunctionCode(GLenum function) {
  static constexpr GLenum kFunctions[] = {GL_REPLACE,
                                          GL_MODULATE,
                                          GL_ADD,
                                          GL_ADD_SIGNED,
                                          GL_INTERPOLATE,
                                          GL_SUBTRACT,
                                          GL_DOT3_RGB,
                                          GL_DOT3_RGBA,
                                          GL_DOT3_RGB_EXT,
                                          GL_DOT3_RGBA_EXT,
                                          GL_BUMP_ENVMAP_ZRV,
                                          GL_MODULATE_ADD_ZRV,
                                          GL_MODULATE_SIGNED_ADD_ZRV,
                                          GL_MODULATE_SUBTRACT_ZRV};
  const auto* found = std::ranges::find(kFunctions, function);
  return static_cast<uint32_t>(found - std::begin(kFunctions)) + 1;
}

uint32_t SourceCode(GLenum source) {
  if (source >= GL_TEXTURE0 && source < GL_TEXTURE0 + kFixedFunctionUnits) return 8 + (source - GL_TEXTURE0);
  switch (source) {
    case GL_TEXTURE: return 0;
    case GL_CONSTANT: return 1;
    case GL_PRIMARY_COLOR: return 2;
    case GL_PREVIOUS: return 3;
    case GL_ZERO: return 4;
    case GL_ONE: return 5;
    case GL_SECONDARY_COLOR_ZRVX: return 6;
    default: return 7;
  }
}

uint32_t ScaleCode(float scale) { return scale == 1.0f ? 0 : scale == 2.0f ? 1 : 2; }

uint32_t FormatCode(GLenum format) {
  switch (format) {
    case GL_ALPHA: return 1;
    case GL_LUMINANCE: return 2;
    case GL_LUMINANCE_ALPHA: return 3;
    case GL_INTENSITY: return 4;
    case GL_RGB: return 5;
    case GL_RGBA: return 6;
    default: return 7;
  }
}

template <unsigned kIndex>
void PackArgument(uint32_t& first, uint32_t& second, const TextureEnvRecord& env) {
  unit_key::SourceRgb<kIndex>::Set(second, SourceCode(env.sourceRgb[kIndex]));
  unit_key::SourceAlpha<kIndex>::Set(second, SourceCode(env.sourceAlpha[kIndex]));
  unit_key::OperandRgb<kIndex>::Set(second, env.operandRgb[kIndex] - GL_SRC_COLOR);
  unit_key::OperandAlpha<kIndex>::Set(first, env.operandAlpha[kIndex] == GL_ONE_MINUS_SRC_ALPHA);
}

std::array<uint32_t, 2> UnitKey(const G3TexEnvUnit& unit) {
  if (!unit.textured) return {0, 0};
  const TextureEnvRecord& env = unit.env;
  uint32_t first = 0;
  unit_key::Textured::Set(first, true);
  unit_key::Mode::Set(first, ModeCode(env.mode));
  unit_key::Format::Set(first, FormatCode(G3TexEnvFormat(unit)) | (unit.baseFormat == GL_DEPTH_COMPONENT ? 8 : 0));
  if (env.mode == GL_COMBINE) {
    unit_key::CombineRgb::Set(first, FunctionCode(env.combineRgb));
    unit_key::CombineAlpha::Set(first, FunctionCode(env.combineAlpha));
    unit_key::RgbScale::Set(first, ScaleCode(env.rgbScale));
    unit_key::AlphaScale::Set(first, ScaleCode(env.alphaScale));
    unit_key::BumpTarget::Set(first, env.bumpTarget - GL_TEXTURE0);
  }
  const bool compares = unit.baseFormat == GL_DEPTH_COMPONENT && unit.compareMode == GL_COMPARE_R_TO_TEXTURE;
  unit_key::Compares::Set(first, compares);
  if (compares) {
    unit_key::CompareFunction::Set(first, unit.compareFunc - GL_NEVER);
    unit_key::Ambient::Set(first, unit.ambient != 0.0f);
  }
  uint32_t second = 0;
  if (env.mode == GL_COMBINE) {
    PackArgument<0>(first, second, env);
    PackArgument<1>(first, second, env);
    PackArgument<2>(first, second, env);
  }
  return {first, second};
}

const TextureLevel* BaseImageOf(const TextureObject& texture) {
  TextureLevel** levels = texture.faceLevels[texture.FirstFace()];
  const int32_t base = std::clamp(texture.baseLevel, 0, std::max(texture.levelSlots - 1, 0));
  return levels != nullptr ? levels[base] : nullptr;
}

// The texture that a unit samples: the pattern of a primitive emulation on its unit, else the unit's own.
const TextureObject* TextureOfUnit(const GlContext& ctx, uint32_t unit) {
  const G3ContextState& state = G3(ctx);
  const PrimitiveEmulationVariant* variant = state.paths->currentEmulationVariant;
  if (variant != nullptr && state.emulationUnit == static_cast<int32_t>(unit)) return variant->patternTexture;
  return ctx.unitTextures->unitTexture[unit];
}

void CopyUnitWords(G3ContextState& state, uint32_t unit, const G3TextureData& data, uint32_t lodBias) {
  RegisterShadow& shadow = state.registerShadow;
  const auto at = [&](Register block) -> uint32_t& { return shadow[block + unit]; };
  at(texture_slot::kWord0) = texture_slot::Unit::With(data.filterWord, unit);
  at(texture_slot::kWord1) = texture_slot::LodBias::With(data.filterWord2, lodBias);
  at(texture_slot::kWord2) = data.sizeWord;
  at(texture_slot::kWord3) = data.formatWord;
  at(texture_slot::kWord5) = data.offsetWord;
  at(texture_slot::kWord4) = data.borderColorWord;
  at(texture_slot::kWord6) = data.extraWord;
}

// A unit that filters between two texels costs their extra taps; one that blends two levels costs twice that.
uint32_t SampleCost(uint32_t filterWord) {
  uint32_t cost = 1;
  if (sampler_word::Minify::Get(filterWord) == 3) cost += sampler_word::ExtraTaps::Get(filterWord);
  if (sampler_word::Mip::Get(filterWord) == 2) cost *= 2;
  return cost;
}

void PartitionTextureCache(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  if (!ctx.textureSettings->textureCachePartition) return;
  const uint32_t textured = std::min<uint32_t>(std::popcount(uint32_t{state.enabledTextureSlots}), kFixedFunctionUnits);
  const Partition& row = kPartitions[textured];
  uint32_t k = 0;
  for (uint32_t unit = 0; unit < kUnits && k < textured; ++unit) {
    if ((state.enabledTextureSlots >> unit & 1) == 0) continue;
    uint32_t& word = state.registerShadow[texture_slot::kWord3 + unit];
    texture_slot::CacheBlocks::Set(word, row[k++]);
  }
}

uint32_t ColorCount(const G3TexEnvContext& texEnv) {
  const uint32_t colors = static_cast<uint32_t>(std::popcount(vertex_format::Colors::Get(texEnv.vertexColorOutputs)));
  const bool twoSided =
      texEnv.lighting && texEnv.twoSidedLighting && texEnv.hardwareTransform && !texEnv.softwareTransform;
  return twoSided ? 2 : colors;
}

// What the environment's key reads of the context beside its units.
void CopyContextState(const GlContext& ctx, const G3ContextState& state, G3TexEnvContext& texEnv) {
  texEnv.coreUnitCount = texEnv.unitCount = kFixedFunctionUnits;
  texEnv.drawBufferMask = ctx.drawBuffers->DrawBufferMask;
  texEnv.floatColorBuffer = ctx.colorModeFormat->floatColor;
  texEnv.combineFastPath = state.combineShortcutEnabled;
  // The vertex stage's outputs as its format registers say: the colours in bits 1-4, each unit's coordinate count.
  texEnv.vertexColorOutputs = state.registerShadow[vertex_format::kOutputA] & vertex_format::Colors::kMask;
  texEnv.vertexTexCoordOutputs = state.registerShadow[vertex_format::kOutputB];
  texEnv.lighting = ctx.lightingEnables->Has(LightingEnable::kLighting);
  texEnv.twoSidedLighting = ctx.lighting->TwoSidedLighting;
  texEnv.separateSpecular = ctx.lighting->SeparateSpecular;
  texEnv.colorSum = ctx.colorEnables->Has(ColorEnable::kColorSum);
  texEnv.hardwareTransform = ctx.vertexPathSettings->FastTclEnabled;
  texEnv.softwareTransform = ctx.path->SoftwareTransformActive;
  texEnv.vertexProgramEnabled = ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading);
}

// Each unit's environment and texture. Answers the units that have a texture to sample.
uint32_t CopyUnitState(const GlContext& ctx, const G3ContextState& state, G3TexEnvContext& texEnv) {
  uint32_t textured = 0;
  // The texture objects may be another context's too: their images and compare state are read under the lock that
  // guards them, and a unit whose texture cannot be read so is drawn as one without.
  const HardwareLock lock(ctx.SharesObjects);
  for (uint32_t u = 0; u < kFixedFunctionUnits; ++u) {
    G3TexEnvUnit& unit = texEnv.units[u];
    unit.env = ctx.textureUnits->units[u].env;
    const Vec4& matrix = ctx.textureUnits->units[u].bumpRotMatrix;
    unit.bumpMatrix = {matrix[0], matrix[1], matrix[2], matrix[3]};
    unit.programCoordFlags = texEnv.vertexProgramEnabled ? texEnv.programCoordWrites[u] : 0;
    // An emulation's pattern is sampled by the fetch that the emulation adds, not by a stage of the environment.
    const bool patternUnit =
        state.paths->currentEmulationVariant != nullptr && state.emulationUnit == static_cast<int32_t>(u);
    const TextureObject* texture =
        lock && (state.enabledTextureSlots >> u & 1) && !patternUnit ? TextureOfUnit(ctx, u) : nullptr;
    const TextureLevel* base = texture != nullptr ? BaseImageOf(*texture) : nullptr;
    unit.textured = base != nullptr;
    if (!unit.textured) continue;
    textured |= 1u << u;
    unit.baseFormat = base->baseFormat;
    unit.depthTextureMode = texture->depthTextureMode;
    unit.compareMode = texture->compareMode;
    unit.compareFunc = texture->compareFunc;
    unit.ambient = texture->compareFailValue;
  }
  return textured;
}

void BuildTexEnvKey(const G3ContextState& state, G3TexEnvContext& texEnv, uint32_t textured) {
  std::array<uint32_t, kPixelTexEnvKeyWords>& key = texEnv.key;
  uint32_t first = key[0] & tex_env_key::Forced::kMask;
  tex_env_key::TwoInstructionOutput::Set(first, state.implicitAlphaKill);
  tex_env_key::EnabledUnits::Set(first, textured);
  key_word::Colors::Set(first, ColorCount(texEnv));
  key_word::DrawBuffers::Set(first, texEnv.drawBufferMask);
  key_word::ColorSum::Set(first, texEnv.lighting ? texEnv.separateSpecular : texEnv.colorSum);
  key_word::Unclamped::Set(first, texEnv.floatColorBuffer);
  key_word::CombineShortcut::Set(first, texEnv.combineFastPath);
  key[0] = first;
  for (uint32_t u = 0; u < kFixedFunctionUnits; ++u) {
    const std::array<uint32_t, 2> words = UnitKey(texEnv.units[u]);
    key[1 + 2 * u] = words[0];
    key[2 + 2 * u] = words[1];
  }
}

}  // namespace

void G3RefreshTexEnvContext(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  G3TexEnvContext& texEnv = *state.texEnv;
  CopyContextState(ctx, state, texEnv);
  const uint32_t textured = CopyUnitState(ctx, state, texEnv);
  BuildTexEnvKey(state, texEnv, textured);
}

void G3ReselectPixelShader(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading)) {
    if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentProgram)) {
      G3CompileFragmentProgramInPass(ctx, ProgFragmentProgramThatRuns(ctx));
    } else if (ctx.layerPrograms->CompileFragmentShader != nullptr) {
      ctx.layerPrograms->CompileFragmentShader(ctx);
    }
    return;
  }
  G3RefreshTexEnvContext(ctx);
  G3BuildTexEnvPixelShader(*state.texEnv);
  PixelShaderRecord* record = state.texEnv->cache.currentPixelShader;
  if (record == nullptr) return;
  G3ActivatePixelShader(ctx, record, false);
  // The routing follows the vertex format, which the cached record may have been built for another of; the set-up
  // that validation writes carries it.
  G3RouteInterpolators(ctx);
  state.layerDirty |= G3_DIRTY_PIXEL_SHADER;
}

void G3UpdateTextureState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  state.textureSampleCost = 0;
  // Every unit is looked at, so that a unit whose texture went away stops sampling.
  for (uint32_t unit = 0; unit < kUnits; ++unit) {
    const uint16_t bit = static_cast<uint16_t>(1u << unit);
    const TextureObject* texture = TextureOfUnit(ctx, unit);
    const bool enabled = texture != nullptr && texture->layerData != nullptr;
    if (enabled || (state.enabledTextureSlots & bit)) state.textureSlotDirty |= bit;
    if (!enabled) {
      state.enabledTextureSlots &= static_cast<uint16_t>(~bit);
      if (unit < ctx.features->EnabledUnitLimit) state.textureSampleCost += 1;
      continue;
    }
    state.enabledTextureSlots |= bit;
    const G3TextureData& data = G3Texture(*texture);
    const uint32_t lodBias = unit < kFixedFunctionUnits ? ctx.textureUnits->units[unit].env.lodBiasWord : 0;
    CopyUnitWords(state, unit, data, lodBias);
    state.textureSampleCost += SampleCost(data.filterWord);
  }
  PartitionTextureCache(ctx);
  G3NoteRectangleUnits(ctx);
  G3ReselectPixelShader(ctx);
}

void G3UpdateLightingState(GlContext& ctx) { G3ReselectPixelShader(ctx); }

}  // namespace zrv::gl
