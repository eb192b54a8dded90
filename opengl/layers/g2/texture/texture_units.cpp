#include "opengl/layers/g2/texture/texture_units.h"

#include <algorithm>
#include <array>

#include "opengl/layers/common/texture_words_of.h"
#include "opengl/layers/g2/programs/fragment_shader.h"
#include "opengl/layers/g2/texture/combine.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/texture_units.h"
#include "opengl/state/unit_textures.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The words that the texture procedures keep in a texture are the first generation's (one layout for both).
const texture_unit::TextureWords& WordsOf(const TextureObject& texture) {
  static constexpr texture_unit::TextureWords kUndescribed{};
  return texture.layerData ? texture_unit::WordsOf(texture) : kUndescribed;
}

// The environment's stage words are chosen by mode and by the base format of the texture, in this order.
constexpr std::array kBaseFormats{GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY};
constexpr uint32_t kFormatsPerMode = kBaseFormats.size();
constexpr uint32_t kEnvironmentRows = 5;
using EnvironmentTable = std::array<uint32_t, kEnvironmentRows * kFormatsPerMode>;

// The table words of the environments.
namespace ca = combiner_a;
constexpr uint32_t kUnit0Texture = ca::kFirstTexture;
constexpr uint32_t kUnit0Alpha = ca::kFirstTexture + 1;         // The odd code of the pair.
constexpr uint32_t kNone = ca::SourceC::Encode(ca::kPrevious);  // Leaves the stage's input as it is.
constexpr uint32_t kPrevious = ca::kPrevious;  // The primary colour in the first stage, the last result later.
// Unit 0's texture against the input, by the texture's alpha.
constexpr uint32_t kLerp =
    ca::Operation::Encode(ca::kLerp) | ca::SourceB::Encode(kUnit0Texture) | ca::SourceC::Encode(kUnit0Alpha);
constexpr uint32_t kTexture = ca::SourceC::Encode(kUnit0Texture);
constexpr uint32_t kModulate = ca::SourceB::Encode(kUnit0Texture);
constexpr uint32_t kBlend =
    ca::Operation::Encode(ca::kLerp) | ca::SourceB::Encode(ca::kFirstConstant) | ca::SourceC::Encode(kUnit0Texture);
constexpr uint32_t kAdd = ca::Modifiers(1, ca::kComplement) | ca::SourceC::Encode(kUnit0Texture);  // Times one.

// Rows: GL_MODULATE, GL_DECAL, GL_BLEND, GL_REPLACE, GL_ADD.
constexpr EnvironmentTable kColorSelectors{
    kNone, kPrevious, kPrevious, kPrevious, kPrevious, kPrevious,  //
    kNone, 0,         kPrevious, kNone,     kNone,     kNone,      //
    kNone, kPrevious, kPrevious, kPrevious, kPrevious, kPrevious,  //
    kNone, 0,         0,         0,         0,         0,          //
    kNone, kPrevious, kPrevious, kPrevious, kPrevious, kPrevious,
};
constexpr EnvironmentTable kAlphaSelectors{
    kPrevious, kNone, kPrevious, kNone, kPrevious, kPrevious,  //
    kNone,     kNone, kNone,     kNone, kNone,     kNone,      //
    kPrevious, kNone, kPrevious, kNone, kPrevious, kPrevious,  //
    0,         kNone, 0,         kNone, 0,         0,          //
    kPrevious, kNone, kPrevious, kNone, kPrevious, kPrevious,
};
constexpr EnvironmentTable kColorBase{
    0, kModulate, kModulate, kModulate, kModulate, kModulate,  //
    0, kTexture,  kLerp,     0,         0,         0,          //
    0, kBlend,    kBlend,    kBlend,    kBlend,    kBlend,     //
    0, kTexture,  kTexture,  kTexture,  kTexture,  kTexture,   //
    0, kAdd,      kAdd,      kAdd,      kAdd,      kAdd,
};
constexpr EnvironmentTable kAlphaBase{
    kModulate, 0, kModulate, 0, kModulate, kModulate,  //
    0,         0, 0,         0, 0,         0,          //
    kModulate, 0, kModulate, 0, kModulate, kBlend,     //
    kTexture,  0, kTexture,  0, kTexture,  kTexture,   //
    kModulate, 0, kModulate, 0, kModulate, kAdd,
};

// The words name unit 0's texture in arguments B and C; unit u's is two codes further.
template <typename Source>
constexpr uint32_t SourceForUnit(uint32_t word, uint32_t unit) {
  const uint32_t source = Source::Get(word);
  if (source != combiner_a::kFirstTexture && source != combiner_a::kFirstTexture + 1) return word;
  return Source::With(word, source + 2 * unit);
}

constexpr uint32_t ForUnit(uint32_t word, uint32_t unit) {
  return SourceForUnit<combiner_a::SourceC>(SourceForUnit<combiner_a::SourceB>(word, unit), unit);
}

constexpr uint32_t EnvironmentIndex(GLenum mode, GLenum baseFormat) {
  constexpr uint32_t kReplaceRow = 3;
  const uint32_t row = mode == GL_REPLACE ? kReplaceRow : mode == GL_ADD ? 4 : (mode & 7);
  const auto* format = std::ranges::find(kBaseFormats, static_cast<int>(baseFormat));
  const auto column = static_cast<uint32_t>(std::min<ptrdiff_t>(format - kBaseFormats.begin(), kFormatsPerMode - 1));
  return std::min(row, kEnvironmentRows - 1) * kFormatsPerMode + column;
}

// Word B of a unit's stage saturates, and its first constant is the unit's colour (constant u).
constexpr uint32_t StageWordB(uint32_t unit) {
  return combiner_b::Saturate::kMask | combiner_b::FirstConstant::Encode(unit);
}
// The stage whose result is the output: register 0 of the shader.
constexpr uint32_t kToOutput = combiner_b::Destination::Encode(1);

// A unit's stage of the fixed-function program before it is placed: its base words, and the selectors of the input.
struct UnitStage {
  uint32_t colorBase, colorSelector, alphaBase, alphaSelector;
};

UnitStage FixedFunctionStage(const GlContext& ctx, uint32_t unit, const TextureObject& texture) {
  constexpr int32_t kLastLevel = 11;
  const GLenum mode = ctx.textureUnits->units[unit].env.mode;
  const GLenum baseFormat =
      texture.faceLevels[texture.FirstFace()][std::min(texture.baseLevel, kLastLevel)]->baseFormat;
  const uint32_t index = EnvironmentIndex(mode, baseFormat);
  return {ForUnit(kColorBase[index], unit), kColorSelectors[index], ForUnit(kAlphaBase[index], unit),
          kAlphaSelectors[index]};
}

const TextureObject* SampledTexture(const GlContext& ctx, uint32_t unit) { return ctx.unitTextures->unitTexture[unit]; }

// A volume's depth and the levels below its base, in the unit's level-of-detail word.
void SetVolumeFields(uint32_t& levelOfDetail, const TextureObject& texture) {
  const TextureLevel& base = *texture.levels[texture_unit::BaseLevelOf(texture)];
  const uint32_t levelsBelow = std::max(texture.LastLevel() - texture_unit::BaseLevelOf(texture), 0);
  texture_lod::DepthLog2::Set(levelOfDetail, texture_unit::CeilLog2(base.depth));
  texture_lod::LastLevel::Set(levelOfDetail, levelsBelow);
  texture_lod::Mipmapped::Set(levelOfDetail, levelsBelow > 0);
}

// The unit's lookup kind and coordinate count for the texture's target, and a cube map's faces.
void SetUnitTarget(G2State& state, uint32_t unit, const TextureObject& texture,
                   const texture_unit::TextureWords& source) {
  RegisterShadow& shadow = state.shadow;
  UnitShadow& words = shadow.units[unit];
  const bool cube = texture.IsCubeMap();
  const bool volume = texture.targetIndex == kTexture3D;
  using namespace texture_lod;
  LookupKind::Set(words.levelOfDetail, volume ? kVolume : cube ? kCube : kPlane);
  if (volume) SetVolumeFields(words.levelOfDetail, texture);
  shadow.rasterB = (shadow.rasterB & ~raster_b::UnitTarget(unit)) | (volume || cube ? 1u : 0u)
                                                                        << raster_b::UnitTargetShift(unit);
  if (!cube) return;
  // The six faces in order: the first, then the five that the texture keeps beside its base address.
  words.cubeFace0 = source.cubeFaces[0];
  std::copy(source.cubeFaces.begin() + 1, source.cubeFaces.end(), words.cubeFaces.begin());
  words.cubeFaces.back() = source.sampler.address;
  state.dirty[1] |= dirty1::CubeFaces(unit);
}

template <uint32_t unit>
void G2UpdateTextureUnit(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  UnitShadow& words = shadow.units[unit];
  uint32_t& coordinates = shadow.tcl.inputFormat[1];
  const uint32_t enable = pixel_control::UnitEnable(unit);
  const uint32_t coordinateField = input_coordinates::kField << input_coordinates::Shift(unit);
  const TextureObject* texture = SampledTexture(ctx, unit);
  if (texture == nullptr) {
    shadow.pixelControl &= ~enable;
    coordinates &= ~coordinateField;
    state.bumpEnvironmentMask &= ~(1u << unit);
    // A shader that ran before may have given the unit three coordinates.
    shadow.rasterB &= ~raster_b::UnitTarget(unit);
    return;
  }

  const texture_unit::TextureWords& source = WordsOf(*texture);
  const TextureEnvRecord& env = ctx.textureUnits->units[unit].env;
  coordinates = (coordinates & ~coordinateField) | input_coordinates::kFromUnit << input_coordinates::Shift(unit);
  shadow.pixelControl |= enable;
  words.filter = source.sampler.filter;
  words.format = texture_format::Unit::With(source.sampler.format, 0);
  words.address = source.sampler.address;
  state.bumpEnvironmentMask &= ~(1u << unit);
  if (env.mode == GL_COMBINE) G2SetupCombineEnvironment(ctx, unit);

  words.levelOfDetail = texture_lod::Bias::Encode(env.lodBiasWord);
  words.environmentColor = env.envColorPacked;
  SetBits(shadow.tcl.outputControl, tcl_output::ReplacedCoordinates(unit), env.coordReplace);
  words.border = source.border;
  SetUnitTarget(state, unit, *texture, source);
  if (ctx.engineSettings->textureFilterOverride) {
    words.filter &= ~texture_filter::kOverridden;
    words.format &= ~texture_format::kOverridden;
  }
  if (texture->targetIndex == kTextureRectangle) {
    words.size = {source.rectangle.size, source.rectangle.pitch};
    state.dirty[2] |= dirty2::Size(unit);
  }
  state.dirty[1] |= dirty1::Unit(unit);
  state.dirty[2] |= dirty2::EnvironmentColor(unit);
}

// The procedure of each unit, in unit order.
constexpr std::array<void (*)(GlContext&), kTextureUnits> kUnitProcedures{
    G2UpdateTextureUnit<0>, G2UpdateTextureUnit<1>, G2UpdateTextureUnit<2>,
    G2UpdateTextureUnit<3>, G2UpdateTextureUnit<4>, G2UpdateTextureUnit<5>,
};

// The texture cache is split between the units that filter by mipmaps and those that do not.
uint32_t TextureCacheWord(const RegisterShadow& shadow) {
  const auto needsCache = [&](uint32_t unit) {
    const UnitShadow& words = shadow.units[unit];
    using namespace texture_format;
    if ((shadow.pixelControl & pixel_control::UnitEnable(unit)) == 0) return false;
    const uint32_t size = std::max(HeightLog2::Get(words.format), WidthLog2::Get(words.format));
    return !texture_filter::Bit2::Get(words.filter) || size > Bits19To16::Get(words.format) + 3;
  };
  const bool first = needsCache(0) || needsCache(3) || needsCache(5);
  const bool second = needsCache(1) || needsCache(2) || needsCache(4);
  return texture_cache::Units035::Encode(first) | texture_cache::Units124::Encode(second);
}

// The engine may take a cheaper filter between mipmap levels when every texture it samples has levels of one colour.
bool AllLevelsAgree(const GlContext& ctx) {
  const uint32_t enabled = pixel_control::UnitEnables::Get(G2(ctx).shadow.pixelControl);
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    const TextureObject* texture = SampledTexture(ctx, unit);
    if ((enabled & 1u << unit) != 0 && texture != nullptr && !texture->levelColorsAgree) return false;
  }
  return true;
}

}  // namespace

// The environment-bump pass: two stages for each of s and t.
constexpr uint32_t kBumpStages = 4;
constexpr uint32_t kFirstPassBlock = 8;

void G2SetupBumpEnvironment(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  const uint32_t m = state.bumpUnits[0];
  const uint32_t n = state.bumpUnits[1];
  shadow.pixelControl |= pixel_control::StageAuxiliaries::kMask;
  shadow.stageEnables = (1u << n) | (1u << m) | stage_enables::FirstPassRegisters::Encode(1u << n);
  for (uint32_t k = 0; k < kBumpStages; ++k) shadow.stageEnables |= stage_enables::FirstPassBlock(k);
  // Register n holds unit n's coordinates, which stay homogeneous: each rotated offset is scaled by q before it is
  // added to s or t, so that the projective lookup finds s / q and t / q moved by the offsets, whatever the q. Blue,
  // which a flat lookup does not read, holds each rotated offset in turn, and the alpha keeps q.
  using namespace combiner_a;
  using combiner_b::Replicate;
  using combiner_b::WriteDisable;
  constexpr uint32_t kRed = 1, kGreen = 2, kBlue = 3;
  constexpr uint32_t kWritesBlue = WriteDisable::Encode(6), kWritesRed = WriteDisable::Encode(3),
                     kWritesGreen = WriteDisable::Encode(5);
  const uint32_t toN = combiner_b::Destination::Encode(n + 1);
  const uint32_t coordinates = kFirstTexture + 2 * n;
  // The rotation's row (constant 8 or 9) by unit m's texture, the offsets, into blue.
  const uint32_t rotate = Operation::Encode(kDot2Add) | SourceA::Encode(kFirstConstant) |
                          SourceB::Encode(kFirstTexture + 2 * m) | SourceC::Encode(kZero);
  const auto rotationRow = [](uint32_t constant) { return combiner_b::FirstConstant::Encode(constant); };
  // Blue times q (the odd code reads alpha), plus the red or the green.
  const uint32_t move = Operation::Encode(kMultiplyAdd) | SourceA::Encode(coordinates) |
                        SourceB::Encode(coordinates + 1) | SourceC::Encode(coordinates);
  const std::array<std::array<uint32_t, 4>, kBumpStages> stages = {{
      {rotate, rotationRow(8) | toN | kWritesBlue, 0, 0},
      {move, toN | kWritesRed | Replicate(0, kBlue) | Replicate(2, kRed), 0, 0},
      {rotate, rotationRow(9) | toN | kWritesBlue, 0, 0},
      {move, toN | kWritesGreen | Replicate(0, kBlue) | Replicate(2, kGreen), 0, 0},
  }};
  std::ranges::copy(stages, shadow.combiner.begin() + kFirstPassBlock);
  using namespace unit_auxiliary;
  uint32_t& sampler = shadow.units[m].auxiliary;
  sampler = LookupKind::With(CoordinateSource::With(PassThrough::With(sampler, 0), m), kProjective);
  uint32_t& mover = shadow.units[n].auxiliary;
  mover =
      LookupKind::With(PassRegister::With(CoordinateSource::With(PassThrough::With(mover, 1), n), n + 2), kProjective);
  for (uint32_t k = 0; k < kBumpStages; ++k) state.dirty[1] |= dirty1::Combiner(kFirstPassBlock + k);
  state.dirty[2] |= dirty2::Auxiliary(m) | dirty2::Auxiliary(n);
}

namespace {

// Unit 0 alone with a filter that needs the companion format takes unit 1's format word for it.
void UpdateCompanionFormat(G2State& state, uint32_t enabled) {
  RegisterShadow& shadow = state.shadow;
  const bool companion = enabled == 1 && texture_filter::Bits4To1::Get(shadow.units[0].filter) > 2;
  state.secondFormat = companion ? 1 : 0;
  if (!companion) return;
  shadow.units[1].format = texture_format::Companion::kMask;
  shadow.pixelControl |= pixel_control::UnitEnable(1);
  state.dirty[1] |= dirty1::Unit(1);
}

// The combiner block of a unit's fixed-function environment in the given stage.
std::array<uint32_t, 4> FixedFunctionBlock(GlContext& ctx, uint32_t unit, const TextureObject& texture,
                                           uint32_t stage) {
  // Masked, kPrevious reads the primary colour in the first stage and register 0 later.
  using combiner_a::InEverySource, combiner_a::kPrimaryColor, combiner_a::kFirstTexture;
  constexpr uint32_t kFirstColorMask = InEverySource(kPrimaryColor | 1);
  constexpr uint32_t kLaterColorMask = InEverySource(kFirstTexture | 1);
  constexpr uint32_t kFirstAlphaMask = InEverySource(kPrimaryColor);
  constexpr uint32_t kLaterAlphaMask = InEverySource(kFirstTexture);
  const UnitStage words = FixedFunctionStage(ctx, unit, texture);
  const uint32_t wordB = StageWordB(unit) | kToOutput;
  return {
      words.colorBase | (words.colorSelector & (stage == 0 ? kFirstColorMask : kLaterColorMask)),
      wordB,
      words.alphaBase | (words.alphaSelector & (stage == 0 ? kFirstAlphaMask : kLaterAlphaMask)),
      wordB,
  };
}

// A stage for each enabled unit with a texture, in unit order, or one that passes the primary colour.
void UpdateCombinerStages(GlContext& ctx, uint32_t enabled) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  shadow.pixelControl = pixel_control::Stages::With(shadow.pixelControl, 0) | pixel_control::StageMask(0);
  uint32_t stage = 0;
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    const TextureObject* texture = SampledTexture(ctx, unit);
    if ((enabled & 1u << unit) == 0 || texture == nullptr) continue;
    shadow.combiner[stage] = ctx.textureUnits->units[unit].env.mode == GL_COMBINE
                                 ? G2CombineStageWords(ctx, unit, stage)
                                 : FixedFunctionBlock(ctx, unit, *texture, stage);
    if (stage > 0) shadow.pixelControl |= pixel_control::StageMask(stage);
    state.dirty[1] |= dirty1::Combiner(stage);
    ++stage;
  }
  if (stage == 0) {
    shadow.combiner[0] = kPassPrimaryColor;
    state.dirty[1] |= dirty1::Combiner(0);
  }
}

}  // namespace

void G2UpdateTextureEnvironment(GlContext& ctx) {
  G2State& state = G2(ctx);
  if (G2FragmentShaderActive(ctx)) {
    G2ApplyFragmentShader(ctx);
    return;
  }
  RegisterShadow& shadow = state.shadow;
  const uint32_t enabled = pixel_control::UnitEnables::Get(shadow.pixelControl);
  UpdateCompanionFormat(state, enabled);
  UpdateCombinerStages(ctx, enabled);
  if (state.bumpEnvironmentMask != 0) {
    G2SetupBumpEnvironment(ctx);
  } else {
    pixel_control::StageAuxiliaries::Set(shadow.pixelControl, false);
    shadow.stageEnables = 0;
  }
  shadow.stageWord = AllLevelsAgree(ctx)
                         ? stage_word::AverageColors::Encode(static_cast<uint32_t>(ctx.textureSettings->averageColors))
                         : 0;
  state.dirty[0] |= dirty0::kStageWord | dirty0::kRasterB | dirty0::kStageEnables | dirty0::kInputCoordinates;
}

void G2UpdateTextureState(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  for (const auto procedure : kUnitProcedures) procedure(ctx);
  shadow.textureState = (shadow.textureState & ~(texture_cache::Units035::kMask | texture_cache::Units124::kMask)) |
                        TextureCacheWord(shadow);
  const bool anySize = std::ranges::any_of(
      shadow.units, [](const UnitShadow& words) { return texture_format::AnySize::Get(words.format); });
  unit_routing::AnySize::Set(shadow.unitRouting, anySize);
  state.dirty[0] |= dirty0::kTextureState | dirty0::kUnitRouting;
  // The lookup kinds of compiled shaders follow the units' targets.
  G2MarkShaderRoutingStale(ctx);
  G2UpdateTextureEnvironment(ctx);
  if (ctx.rasterEnables->Has(RasterEnable::kPointSprite)) state.dirty[0] |= dirty0::kTclOutputControl;
}

}  // namespace zrv::gl
