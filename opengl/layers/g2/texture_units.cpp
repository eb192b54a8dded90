/*
 * Turns the bound textures and fixed-function environments into shadow register words for the
 * units and the combiner stages. G2UpdateTextureState first loads the units, then derives the
 * cache and routing bits from their words, and last calls G2UpdateTextureEnvironment, which reads
 * the unit enables and filters that the units left behind. The environment step packs the enabled
 * units into consecutive stages and builds the fixed-function ones from tables indexed by mode and
 * base format. Results stay in the G2State shadow, and dirty bits record which groups of words
 * changed.
 */
#include "opengl/layers/g2/texture_units.h"

#include <algorithm>

#include "opengl/state/texture_object.h"

namespace zrv::gl {
namespace {

using namespace g2;

// A texture that the layer's texture procedures have not described yet has no words.
const TextureWords& WordsOf(const TextureObject& texture) {
  // Static, so the returned reference outlives the call. A texture without layer data yields
  // all-zero words, and its unit is still enabled.
  static constexpr TextureWords kUndescribed{};
  return texture.layerData ? *static_cast<const TextureWords*>(texture.layerData) : kUndescribed;
}

// The environment's stage words are chosen by mode and by the base format of the texture, in this order.
constexpr std::array kBaseFormats{GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY};
constexpr uint32_t kFormatsPerMode = kBaseFormats.size();
constexpr uint32_t kEnvironmentRows = 5;
using EnvironmentTable = std::array<uint32_t, kEnvironmentRows * kFormatsPerMode>;

// This is code 30 in argument C (bits 14-10), whereas kPrevious is the same code in argument A
// (bits 4-0). Code 30 is a placeholder: the stage masks in G2UpdateTextureEnvironment reduce it to
// 4 or 10.
constexpr uint32_t kNone = 0x7800;      // Leaves the stage's input as it is.
constexpr uint32_t kPrevious = 0x1E;    // The input: the primary colour in the first stage, the last result later.
// Argument B is 10 and argument C is 11, with argument A left at zero for the selector to fill.
constexpr uint32_t kLerp = 0x30002D40;  // Unit 0's texture against the input, by the texture's alpha.
constexpr uint32_t kTexture = 0x2800;
constexpr uint32_t kModulate = 0x140;
constexpr uint32_t kBlend = 0x30002900;
// Argument C is the texture, and bit 20 complements the zero argument B to one, so the stage
// computes input times one plus texture.
constexpr uint32_t kAdd = 0x102800;

// Rows: GL_MODULATE, GL_DECAL, GL_BLEND, GL_REPLACE, GL_ADD.
constexpr EnvironmentTable kColorSelectors{
    kNone, kPrevious, kPrevious, kPrevious, kPrevious, kPrevious,  //
    kNone, 0,         kPrevious, kNone,     kNone,     kNone,      //
    kNone, kPrevious, kPrevious, kPrevious, kPrevious, kPrevious,  //
    kNone, 0,         0,         0,         0,         0,          //
    kNone, kPrevious, kPrevious, kPrevious, kPrevious, kPrevious,
};
// Selectors are ORed with the base word at the same index, so the two must use different
// arguments. Where kNone fills argument C, the base entry is 0.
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
// Only GL_INTENSITY blends or adds its alpha; the other formats with alpha multiply it in those
// modes. Formats without alpha have 0 here and pass the input's alpha through the selector.
constexpr EnvironmentTable kAlphaBase{
    kModulate, 0, kModulate, 0, kModulate, kModulate,  //
    0,         0, 0,         0, 0,         0,          //
    kModulate, 0, kModulate, 0, kModulate, kBlend,     //
    kTexture,  0, kTexture,  0, kTexture,  kTexture,   //
    kModulate, 0, kModulate, 0, kModulate, kAdd,
};

// Unit 0's texture is source 10 (11 for its other channel); unit u's is 10 + 2u in arguments B and C.
constexpr uint32_t ForUnit(uint32_t word, uint32_t unit) {
  // For unit 2, kModulate (0x140, code 10 in argument B) becomes code 14, or 0x1C0. Argument A is
  // not examined because the base words leave it empty.
  constexpr uint32_t kFirstTexture = 10;
  for (const int low : {5, 10}) {
    const uint32_t source = word >> low & 0x1F;
    if (source == kFirstTexture || source == kFirstTexture + 1) {
      word = (word & ~(0x1Fu << low)) | (source + 2 * unit) << low;
    }
  }
  return word;
}

constexpr uint32_t EnvironmentIndex(GLenum mode, GLenum baseFormat) {
  constexpr uint32_t kReplaceRow = 3;
  // The low three bits of GL_MODULATE, GL_DECAL and GL_BLEND are 0, 1 and 2, which are their rows.
  // GL_REPLACE ends in 1 and would land on GL_DECAL's row, so it is tested first.
  const uint32_t row = mode == GL_REPLACE ? kReplaceRow : mode == GL_ADD ? 4 : (mode & 7);
  const auto* format = std::ranges::find(kBaseFormats, static_cast<int>(baseFormat));
  // A format missing from the list gives the end position, 6, which is cut to 5, the GL_INTENSITY
  // column. GL_BLEND with GL_RGBA gives 2 * 6 + 2 = 14.
  const auto column = static_cast<uint32_t>(std::min<ptrdiff_t>(format - kBaseFormats.begin(), kFormatsPerMode - 1));
  return std::min(row, kEnvironmentRows - 1) * kFormatsPerMode + column;
}

constexpr uint32_t kStageClampAndColor = 0x1000;  // Saturates, and the first constant is the unit's colour.
// Despite the name, each fixed-function stage carries this bit, not only the last one.
constexpr uint32_t kFinalStage = 0x10000;
constexpr uint32_t kCoordinateField = 0x7;
constexpr uint32_t kCoordinatesFromUnit = 4;
constexpr uint32_t kUnitEnable = 0x10;
constexpr uint32_t kStageEnableBits = 0x7F800;
constexpr uint32_t kCompanionFormat = 0x8000000;
constexpr uint32_t kFormatSwizzle = 0x7000000;    // Bits 26-24.
constexpr uint32_t kLookupKind = 0x70000;         // Bits 18-16 of the level of detail.
constexpr uint32_t kOneLevelFilter = 0x38000000;  // Bits 29-27.

// A unit's stage of the fixed-function program before it is placed: its base words, and the selectors of the input.
struct UnitStage {
  uint32_t colorBase, colorSelector, alphaBase, alphaSelector;
};

// The base words are moved to the unit's texture codes, but the selectors are not, since they name
// the stage's input whichever unit is drawn. The texture must have an image at its base level,
// capped at 11, because the base format is read from it.
UnitStage FixedFunctionStage(const GlContext& ctx, uint32_t unit, const TextureObject& texture) {
  constexpr int32_t kLastLevel = 11;
  const GLenum mode = ctx.texture.units[unit].env.mode;
  const GLenum baseFormat =
      texture.faceLevels[texture.FirstFace()][std::min(texture.baseLevel, kLastLevel)]->baseFormat;
  const uint32_t index = EnvironmentIndex(mode, baseFormat);
  return {ForUnit(kColorBase[index], unit), kColorSelectors[index], ForUnit(kAlphaBase[index], unit),
          kAlphaSelectors[index]};
}

const TextureObject* SampledTexture(const GlContext& ctx, uint32_t unit) { return ctx.texture.unitTexture[unit]; }

void UpdateTextureUnit(GlContext& ctx, uint32_t unit) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  UnitShadow& words = shadow.units[unit];
  uint32_t& coordinates = shadow.tcl.output[1];
  const uint32_t enable = kUnitEnable << unit;
  // Two bits per unit from bit 16: unit 2 uses bits 21-20.
  const uint32_t targetField = 0x3u << (16 + 2 * unit);
  const TextureObject* texture = SampledTexture(ctx, unit);
  if (texture == nullptr) {
    shadow.pixelControl &= ~enable;
    coordinates &= ~(kCoordinateField << 3 * unit);
    state.bumpEnvironmentMask &= ~(1u << unit);
    return;
  }

  const TextureWords& source = WordsOf(*texture);
  const TextureEnvRecord& env = ctx.texture.units[unit].env;
  // Three bits per unit: for unit 2 the value 4 goes to bits 8-6, as 0x100.
  coordinates = (coordinates & ~(kCoordinateField << 3 * unit)) | kCoordinatesFromUnit << 3 * unit;
  shadow.pixelControl |= enable;
  words.filter = source.filter;
  words.format = source.format & ~kFormatSwizzle;
  words.address = source.address;
  state.bumpEnvironmentMask &= ~(1u << unit);

  // This assignment rebuilds the whole word, so nothing from the previous texture survives. The
  // shift leaves bits 18-0 clear for the lookup kind set below.
  words.levelOfDetail = env.lodBiasWord << 19;
  words.environmentColor = env.envColorPacked;
  words.border = source.border;
  const bool cube = texture->IsCubeMap();
  const bool volume = texture->targetIndex == kTexture3D;
  words.levelOfDetail = (words.levelOfDetail & ~kLookupKind) | (volume ? 2u : cube ? 1u : 0u) << 16;
  shadow.rasterB = (shadow.rasterB & ~targetField) | (volume || cube ? 1u : 0u) << (16 + 2 * unit);
  if (cube) {
    words.cubeFace0 = source.cubeFace0;
    words.cubeFaces = source.cubeFaces;
    state.dirty[1] |= dirty1::CubeFaces(unit);
  } else if (!volume && texture->levelCount <= 1) {
    words.filter &= ~kOneLevelFilter;
  }
  if (texture->targetIndex == kTextureRectangle) {
    words.size = source.size;
    state.dirty[2] |= dirty2::Size(unit);
  }
  state.dirty[1] |= dirty1::Unit(unit);
  state.dirty[2] |= dirty2::EnvironmentColor(unit);
}

// The texture cache is split between the units that filter by mipmaps and those that do not.
uint32_t TextureCacheWord(const RegisterShadow& shadow) {
  const auto needsCache = [&](uint32_t unit) {
    const UnitShadow& words = shadow.units[unit];
    if ((shadow.pixelControl & kUnitEnable << unit) == 0) return false;
    // Takes the larger of two four-bit fields of the format. With 8 and 6 there and 4 in bits
    // 19-16, 8 > 4 + 3 holds and the unit counts even when filter bit 2 is set; with 5 in bits
    // 19-16 it does not.
    const uint32_t size = std::max(words.format >> 12 & 0xF, words.format >> 8 & 0xF);
    return (words.filter & 0x4) == 0 || size > (words.format >> 16 & 0xF) + 3;
  };
  const bool first = needsCache(0) || needsCache(3) || needsCache(5);
  const bool second = needsCache(1) || needsCache(2) || needsCache(4);
  return (first ? 0x2u : 0) | (second ? 0x4u : 0);
}

}  // namespace

void G2UpdateTextureEnvironment(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  // Read before the companion enable is added below, so unit 1 gets no stage merely for supplying
  // the second format.
  const uint32_t enabled = shadow.pixelControl >> 4 & 0x3F;
  // The value 1 means unit 0 alone. A filter of 0x6 gives 3 and takes the companion; 0x4 gives 2
  // and does not.
  const bool companion = enabled == 1 && (shadow.units[0].filter >> 1 & 0xF) > 2;
  if (companion) {
    shadow.units[1].format = kCompanionFormat;
    shadow.pixelControl |= kUnitEnable << 1;
    state.secondFormat = 1;
    state.dirty[1] |= dirty1::Unit(1);
  } else {
    state.secondFormat = 0;
  }

  shadow.pixelControl = (shadow.pixelControl & ~kStageEnableBits) | pixel_control::StageMask(0);
  uint32_t stage = 0;
  // The stage number advances only for units that are drawn, so units 0 and 3 occupy stages 0 and
  // 1 with no gap.
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) {
    const TextureObject* texture = SampledTexture(ctx, unit);
    if ((enabled & 1u << unit) == 0 || texture == nullptr) continue;
    // A combined environment's words come from its own set-up.
    if (ctx.texture.units[unit].env.mode != GL_COMBINE) {
      // Each mask repeats one five-bit pattern in arguments A, B and C. Code 30 becomes 4, the
      // primary colour, in the first stage (30 & 5) and 10, the last result, in later ones (30 &
      // 11). The alpha patterns, 4 and 10, give the same codes.
      constexpr uint32_t kFirstColorMask = 0x14A5, kLaterColorMask = 0x2D6B;
      constexpr uint32_t kFirstAlphaMask = 0x1084, kLaterAlphaMask = 0x294A;
      const UnitStage words = FixedFunctionStage(ctx, unit, *texture);
      const uint32_t wordB = kStageClampAndColor | unit | kFinalStage;
      shadow.combiner[stage] = {
          words.colorBase | (words.colorSelector & (stage == 0 ? kFirstColorMask : kLaterColorMask)),
          wordB,
          words.alphaBase | (words.alphaSelector & (stage == 0 ? kFirstAlphaMask : kLaterAlphaMask)),
          wordB,
      };
    }
    if (stage > 0) shadow.pixelControl |= pixel_control::StageMask(stage);
    state.dirty[1] |= dirty1::Combiner(stage);
    ++stage;
  }
  if (stage == 0) {
    // In the first and third words 0x1000 is not the clamp bit but code 4 in argument C, the
    // primary colour. It equals kNone after the first-stage mask.
    shadow.combiner[0] = {kStageClampAndColor, kStageClampAndColor | kFinalStage, kStageClampAndColor,
                          kStageClampAndColor | kFinalStage};
    state.dirty[1] |= dirty1::Combiner(0);
  }
  pixel_control::StageAuxiliaries::Set(shadow.pixelControl, false);
  shadow.stageEnables = 0;
  shadow.stageWord = 0;
  // UpdateTextureUnit changes rasterB and the coordinate word without marking them, and relies on
  // this line to do so.
  state.dirty[0] |= dirty0::kStageWord | dirty0::kRasterB | dirty0::kStageEnables | dirty0::kCoordinateOutput;
}

void G2UpdateTextureState(GlContext& ctx) {
  G2State& state = G2(ctx);
  RegisterShadow& shadow = state.shadow;
  // Must come first: the cache word, the routing bit and the environment below all read what this
  // loop writes.
  for (uint32_t unit = 0; unit < kTextureUnits; ++unit) UpdateTextureUnit(ctx, unit);
  // Bits 1 and 2 belong to the cache split; the rest of the word is kept.
  shadow.textureState = (shadow.textureState & ~0x6u) | TextureCacheWord(shadow);
  const bool anySwizzled =
      std::ranges::any_of(shadow.units, [](const UnitShadow& words) { return (words.format & 0x80) != 0; });
  constexpr uint32_t kRoutingSwizzle = 1u << 12;
  shadow.unitRouting = anySwizzled ? shadow.unitRouting | kRoutingSwizzle : shadow.unitRouting & ~kRoutingSwizzle;
  state.dirty[0] |= dirty0::kTextureState | dirty0::kUnitRouting;
  G2UpdateTextureEnvironment(ctx);
  if (ctx.enables.Has(Enable::kPointSprite)) state.dirty[0] |= dirty0::kTclOutputControl;
}

}  // namespace zrv::gl
