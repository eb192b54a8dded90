/*
 * Encodes GL texture parameters, level shapes and tiling into the register words held in
 * G3TextureData. Per-parameter setters overwrite single bit fields, while G3SetTextureFormat and
 * G3SetTextureLevelOffset fill one level's size, format and offset words. RefreshBaseCopies then
 * copies the base level's words into the object-wide ones, so a change to a level's words needs
 * that copy to follow. Filters and wraps depend on each other: with both filters nearest, clamp
 * codes are replaced, so the filter setters encode the wraps again from the GL modes before
 * resolving them. A level's format must be set before its offset, because setting the format
 * clears the address.
 */
#include "opengl/layers/g3/texture/tex_words.h"

#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/numeric.h"
#include "opengl/context/context.h"
#include "opengl/layers/g3/surface/tiling.h"
#include "opengl/layers/g3/texture/tex_words_of.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/texel_format.h"
#include "opengl/state/texture_env_record.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_target.h"
#include "opengl/texture/texel/wrap.h"

namespace zrv::gl {
namespace {

using namespace g3;
using namespace level_format;
using texture_filter::Magnify;
using texture_filter::Minify;
using texture_filter::Mip;

// The wrap codes of S and T, and of R, which numbers the mirrored clamps apart.
struct WrapCodes {
  // The two numberings overlap: 5 is the mirrored clamp in S and T but the mirrored clamp to the
  // edge in R, so a code must not be moved from one field to the other.
  uint32_t st;
  uint32_t r;
};
constexpr uint32_t kClampCode = 4;
constexpr uint32_t kMirrorClampToEdgeCode = 3;
constexpr uint32_t kMirrorClampCode = 5;
constexpr uint32_t kClampToEdgeCode = texture_filter::kClampToEdge;

// A mode without a case of its own gets code 6 on all three coordinates, so an unexpected value
// still yields a defined code.
constexpr WrapCodes WrapCodesOf(GLenum mode) {
  switch (mode) {
    case GL_REPEAT: return {0, 0};
    case GL_MIRRORED_REPEAT: return {1, 1};
    case GL_CLAMP_TO_EDGE: return {kClampToEdgeCode, kClampToEdgeCode};
    case GL_MIRROR_CLAMP_TO_EDGE_ZRV:
    case kOldMirrorClampToEdge: return {kMirrorClampToEdgeCode, 5};
    case GL_CLAMP: return {kClampCode, kClampCode};
    case GL_MIRROR_CLAMP_ZRV:
    case kOldMirrorClamp: return {kMirrorClampCode, 7};
    default: return {6, 6};
  }
}

// Bits 0-20 of a level's format word, and the two flags, by texel-format code.
struct FormatRow {
  // The bits must stay inside kTableMask, since G3SetTextureFormat clears just that part of the
  // word before it ORs them in.
  uint32_t bits;
  bool wide;
  bool unfilterable;
};
// The row number is the texel code itself, so rows must keep the order of the codes; BorderWordOf
// switches on the same numbers, for instance 4 for RGB565 and 41 for A2RGB10. Wide marks the
// formats of four 32-bit floats, and unfilterable marks the float and half-float formats.
constexpr std::array<FormatRow, 43> kFormats{{
    {kLuminance | kTexel8, false, false},            // L8
    {kAlphaOverWhite | kTexel8, false, false},       // A8
    {kIntensity | kTexel8, false, false},            // I8
    {kLuminanceAlpha | kTexel8x2, false, false},     // LA8
    {kBgr | kTexel565, false, false},                // RGB565
    {kBgra | kTexel4444, false, false},              // ARGB4444
    {kBgra | kTexel1555, false, false},              // ARGB1555
    {kBgra | kTexel8888, false, false},              // BGRA8
    {kBgra | kTexel8888, false, false},              // BGRX8
    {kRgba | kTexel8888, false, false},              // RGBA8
    {kRgba | kTexel8888, false, false},              // RGBX8
    {kBgr | kTexelDxt1, false, false},               // DXT1
    {kAbgr | kTexelDxt3, false, false},              // DXT3
    {kAbgr | kTexelDxt5, false, false},              // DXT5
    {kDudv | kTexel8x2 | kSigned, false, false},     // DUDV8
    {kSecondEverywhere | kTexel16x2, false, false},  // DEPTH32
    {kIntensity | kTexel16, false, false},           // DEPTH16
    {kBgra | kTexelFloat4, true, true},              // BGRA32F
    {kBgra | kTexelFloat4, true, true},              // BGRX32F
    {kRgba | kTexelFloat4, true, true},              // RGBA32F
    {kRgba | kTexelFloat4, true, true},              // RGBX32F
    {kLuminance | kTexelFloat, false, true},         // L32F
    {kAlphaOverWhite | kTexelFloat, false, true},    // A32F
    {kIntensity | kTexelFloat, false, true},         // I32F
    {kLuminanceAlpha | kTexelFloat2, false, true},   // LA32F
    {kBgra | kTexel16x4, false, false},              // BGRA16
    {kBgra | kTexel16x4, false, false},              // BGRX16
    {kRgba | kTexel16x4, false, false},              // RGBA16
    {kRgba | kTexel16x4, false, false},              // RGBX16
    {kLuminance | kTexel16, false, false},           // L16
    {kAlphaOverWhite | kTexel16, false, false},      // A16
    {kIntensity | kTexel16, false, false},           // I16
    {kLuminanceAlpha | kTexel16x2, false, false},    // LA16
    {kBgra | kTexelHalf4, false, true},              // BGRA16F
    {kBgra | kTexelHalf4, false, true},              // BGRX16F
    {kRgba | kTexelHalf4, false, true},              // RGBA16F
    {kRgba | kTexelHalf4, false, true},              // RGBX16F
    {kLuminance | kTexelHalf, false, true},          // L16F
    {kAlphaOverWhite | kTexelHalf, false, true},     // A16F
    {kIntensity | kTexelHalf, false, true},          // I16F
    {kLuminanceAlpha | kTexelHalf2, false, true},    // LA16F
    {kBgra | kTexel2101010, false, false},           // A2RGB10
    {kBgra | kTexel2101010, false, false},
}};

// The four-component codes whose fourth component is not alpha, and what the alpha source takes instead.
constexpr bool WithoutAlpha(uint32_t code) {
  // RGB565 and DXT1 need no case here, because their rows already select the constant one for
  // alpha through kBgr.
  switch (code) {
    case TEXEL_BGRX8:
    case TEXEL_RGBX8:
    case TEXEL_BGRX32F:
    case TEXEL_RGBX32F:
    case TEXEL_BGRX16:
    case TEXEL_RGBX16:
    case TEXEL_BGRX16F:
    case TEXEL_RGBX16F: return true;
    default: return false;
  }
}
constexpr uint32_t kSourceOne = 5;

// In steps of 1/32 the limits become -512 and 510, which fit a signed ten-bit number.
constexpr float kLeastLodBias = -16.0f;
constexpr float kGreatestLodBias = 15.9375f;
constexpr float kLodBiasSteps = 32.0f;  // five fraction bits

// A base level beyond the arrays (it may lie past the chain) is read as the last of them.
int32_t BaseIndex(const TextureObject& texture) { return std::clamp(texture.baseLevel, 0, kTextureLevels - 1); }
// Unlike BaseIndex, which clamps, this lets the level writers skip an index outside 0 to 11 rather
// than overwrite another level's words.
bool HasWords(int levelIndex) { return levelIndex >= 0 && levelIndex < kTextureLevels; }

// EncodeMagnify and EncodeMinify both ask this, so forcing anisotropy in the settings changes the
// two filters together, even for a texture that never asked for it.
bool AnisotropyInForce(const GlContext& ctx, const TextureObject& texture) {
  return texture.anisotropyLog2 != 0 || ctx.textureSettings->forceAnisotropy;
}

// The texture's own value wins over the forced one. A forced number of taps is rounded down to a
// power of two and given as its logarithm: 16 gives 4, and 6.5 is cut to 6, whose bit width of 3
// gives 2.
uint32_t AnisotropyCode(const GlContext& ctx, const TextureObject& texture) {
  if (!ctx.textureSettings->forceAnisotropy || texture.anisotropyLog2 != 0)
    return static_cast<uint32_t>(texture.anisotropyLog2);
  const uint32_t taps = SaturatingCast<uint32_t>(std::trunc(ctx.textureSettings->forcedAnisotropy));
  // Below two taps the code is 0; the test also keeps the subtraction from wrapping when taps is
  // 0, whose bit width is 0.
  return taps < 2 ? 0 : static_cast<uint32_t>(std::bit_width(taps)) - 1;
}

// Mode 1 turns blending between levels into picking the nearest level, mode 2 does the reverse,
// and other modes change nothing. EncodeMinify applies this only with anisotropy in force, and
// then takes just the mip half of the result.
GLenum SubstitutedFilter(const GlContext& ctx, GLenum filter) {
  const int32_t mode = ctx.textureSettings->anisotropyMode;
  if (mode == 1 && filter == GL_LINEAR_MIPMAP_LINEAR) return GL_LINEAR_MIPMAP_NEAREST;
  if (mode == 1 && filter == GL_NEAREST_MIPMAP_LINEAR) return GL_NEAREST_MIPMAP_NEAREST;
  if (mode == 2 && filter == GL_LINEAR_MIPMAP_NEAREST) return GL_LINEAR_MIPMAP_LINEAR;
  if (mode == 2 && filter == GL_NEAREST_MIPMAP_NEAREST) return GL_NEAREST_MIPMAP_LINEAR;
  return filter;
}

// An empty result means the filter is not a GL minification filter, and the caller then leaves the
// mip field as it was.
std::optional<MipCode> MipOf(GLenum filter) {
  switch (filter) {
    case GL_NEAREST:
    case GL_LINEAR: return MipCode::kNone;
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_NEAREST: return MipCode::kNearestLevel;
    case GL_NEAREST_MIPMAP_LINEAR:
    case GL_LINEAR_MIPMAP_LINEAR: return MipCode::kBlendLevels;
    default: return std::nullopt;
  }
}

// Accepts exactly the six filters that MipOf accepts; EncodeMinify relies on this when it
// dereferences MipOf's result without a test.
std::optional<FilterCode> MinifyOf(GLenum filter) {
  switch (filter) {
    case GL_NEAREST:
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_NEAREST_MIPMAP_LINEAR: return FilterCode::kNearest;
    case GL_LINEAR:
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_LINEAR: return FilterCode::kLinear;
    default: return std::nullopt;
  }
}

// Reads unfilterableFlag, so it has to run again when the format changes. A filter that is neither
// nearest nor linear leaves the field as it was, unless anisotropy is in force.
void EncodeMagnify(const GlContext& ctx, TextureObject& texture, GLenum filter) {
  G3TextureData& data = G3Texture(texture);
  if (AnisotropyInForce(ctx, texture)) {
    Magnify::Set(data.filterWord, FilterCode::kAnisotropic);
  } else if (filter == GL_NEAREST) {
    Magnify::Set(data.filterWord, FilterCode::kNearest);
  } else if (filter == GL_LINEAR) {
    Magnify::Set(data.filterWord, FilterCode::kLinear);
  }
  // This comes last so that it overrides anisotropy too: kAnisotropic is 3 and kLinear is 2, so
  // the comparison catches both.
  if (data.unfilterableFlag && Magnify::Get(data.filterWord) >= FilterCode::kLinear) {
    Magnify::Set(data.filterWord, FilterCode::kNearest);
  }
}

void EncodeMinify(const GlContext& ctx, TextureObject& texture, GLenum filter) {
  G3TextureData& data = G3Texture(texture);
  uint32_t& word = data.filterWord;
  if (AnisotropyInForce(ctx, texture)) {
    Minify::Set(word, FilterCode::kAnisotropic);
    // Anisotropy replaces the filtering within a level, but the choice between levels still
    // follows the GL filter, after the substitution from the settings.
    if (const std::optional<MipCode> mip = MipOf(SubstitutedFilter(ctx, filter))) Mip::Set(word, *mip);
  } else if (const std::optional<FilterCode> minify = MinifyOf(filter)) {
    Minify::Set(word, *minify);
    Mip::Set(word, *MipOf(filter));
  }
  // Written on both paths, so that a texture whose anisotropy has been turned off gets 0 here
  // instead of keeping the old code.
  texture_filter::Anisotropy::Set(word, AnisotropyCode(ctx, texture));
  // An unfilterable format may neither average texels nor blend levels. A trilinear request thus
  // ends as the nearest texel of the nearest level, and mipmapping itself stays on.
  if (data.unfilterableFlag) {
    if (Minify::Get(word) >= FilterCode::kLinear) Minify::Set(word, FilterCode::kNearest);
    if (Mip::Get(word) == MipCode::kBlendLevels) Mip::Set(word, MipCode::kNearestLevel);
  }
}

void EncodeWrapS(TextureObject& texture, GLenum mode) {
  texture_filter::WrapS::Set(G3Texture(texture).filterWord, WrapCodesOf(mode).st);
}
void EncodeWrapT(TextureObject& texture, GLenum mode) {
  texture_filter::WrapT::Set(G3Texture(texture).filterWord, WrapCodesOf(mode).st);
}
void EncodeWrapR(TextureObject& texture, GLenum mode) {
  texture_filter::WrapR::Set(G3Texture(texture).filterWord, WrapCodesOf(mode).r);
}

// A filter change undoes what the nearest-clamp resolution did: the wraps are encoded again from the texture's modes.
void ReencodeWraps(TextureObject& texture) {
  // T and R are skipped for textures without those coordinates, so a later filter change does not
  // bring back the fields that G3ApplyTextureParameters zeroed.
  EncodeWrapS(texture, texture.wrapS);
  if (texture.dimensions != 1) EncodeWrapT(texture, texture.wrapT);
  if (texture.dimensions == 3) EncodeWrapR(texture, texture.wrapR);
}

// Scales 0-255 to 0-largest, rounding to the nearest: 128 with largest 3 gives 1.506, plus a half
// is 2.006, hence 2. The ends map exactly, 0 to 0 and 255 to largest.
uint32_t Round(uint32_t byte, uint32_t largest) {
  return static_cast<uint32_t>(static_cast<float>(byte) * static_cast<float>(largest) / 255.0f + 0.5f);
}

// Packs the border color in a layout chosen by texel code. The 16-bit packed layouts drop low bits
// instead of rounding: in RGB565, 0xFFFF8000 has red 31, green 32 and blue 0, giving 0xFC00. In
// ARGB1555 alpha becomes 1 from 128 upwards. Codes without a case, 17 to 40 among them, give 0.
uint32_t BorderWordOf(uint32_t code, uint32_t argb) {
  const uint32_t a = argb >> 24;
  const uint32_t r = (argb >> 16) & 0xFF;
  const uint32_t g = (argb >> 8) & 0xFF;
  const uint32_t b = argb & 0xFF;
  switch (code) {
    case 0:
    case 2: return r;
    case 1: return a;
    case 3: return r << 8 | a;
    case 4: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case 5: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    case 6: return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case 7:
    case 8:
    case 11:
    case 12:
    case 13:
    case 15: return argb;
    case 9:
    case 10: return a << 24 | b << 16 | g << 8 | r;
    case 14: return r << 8 | g;
    case 16: return r << 18 | g;
    case 41:
    case 42: return Round(a, 3) << 30 | Round(r, 1023) << 20 | Round(g, 1023) << 10 | Round(b, 1023);
    default: return 0;
  }
}

// The chip's tiling of a level, by the settings.
uint32_t LevelTilingWord(const GlContext& ctx, const TextureLevel& level, uint32_t code) {
  // Starting from zero leaves the address bits empty as well; G3SetTextureLevelOffset fills them
  // in afterwards.
  uint32_t word = 0;
  const auto p = static_cast<uint32_t>(level.bytesPerTexel);
  // Texels of 16 bytes are never micro-tiled. Square tiling is kept for two-byte texels in levels
  // as wide as they are high; other levels get the ordinary micro tiles.
  if (ctx.textureSettings->textureMicroTiling && p != 16) {
    level_offset::Tiling::Set(word, p == 2 && level.width == level.height ? LevelTiling::kSquare : LevelTiling::kMicro);
  }
  if (!ctx.textureSettings->textureMacroTiling) return word;

  const auto w = static_cast<uint32_t>(level.width);
  const auto h = static_cast<uint32_t>(level.height);
  const bool compressed = code >= TEXEL_DXT1 && code <= TEXEL_DXT5;
  // Columns and rows count the whole macro tiles that fit in the level, and their shape depends on
  // the tiling just chosen. For uncompressed texels each shape holds 2048 bytes: 256 bytes by 8
  // rows when linear, or 32 by 32 two-byte texels when square.
  uint32_t columns = 0;
  uint32_t rows = 0;
  switch (level_offset::Tiling::Get(word)) {
    case LevelTiling::kLinear:
      columns = compressed ? w >> 7 : (p * w) >> 8;
      rows = compressed ? h >> 5 : h >> 3;
      break;
    case LevelTiling::kMicro:
      if (code == TEXEL_DXT1) {
        columns = w >> 6;
        rows = h >> 6;
      } else if (compressed) {
        columns = w >> 6;
        rows = h >> 5;
      } else {
        // The shifts give a micro tile of 32 bytes: 8x4 texels of one byte, 8x2 of two, 4x2 of
        // four, 2x2 of eight. A macro tile is 8 by 8 of these, so a four-byte level needs at least
        // 32x16 texels.
        const uint32_t shiftW = p <= 2 ? 3 : p == 4 ? 2 : 1;
        const uint32_t shiftH = p <= 1 ? 2 : 1;
        columns = (w >> shiftW) >> 3;
        rows = (h >> shiftH) >> 3;
      }
      break;
    case LevelTiling::kSquare:
      columns = w >> 5;
      rows = h >> 5;
      break;
  }
  // A level too small for one whole macro tile in either direction goes without: at 16x16 with
  // four-byte micro tiles, (16 >> 2) >> 3 is 0 columns. The small levels of a chain can therefore
  // be tiled differently from its base.
  level_offset::Macro::Set(word, columns > 0 && rows > 0);
  return word;
}

// Call this after changing the base level's words or the level range, since the object-wide size,
// format and offset words are plain copies.
void RefreshBaseCopies(TextureObject& texture) {
  G3TextureData& data = G3Texture(texture);
  const int32_t base = BaseIndex(texture);
  // Base 2 and maximum 5 in a chain of 8 give 4 levels, stored as 3. A maximum far past the chain
  // is cut to levelCount, and a maximum below the base still gives one level. The inner max keeps
  // the upper bound of the clamp from falling below its lower one when levelCount is 0.
  const int32_t levels = std::clamp(texture.maxLevel - texture.baseLevel + 1, 1, std::max(texture.levelCount, 1));
  level_size::LevelsLess1::Set(data.levelSizeWords[base], static_cast<uint32_t>(levels - 1));
  data.sizeWord = data.levelSizeWords[base];
  data.formatWord = data.levelFormatWords[base];
  data.offsetWord = data.levelOffsetWords[base];
}

}  // namespace

void G3ResolveNearestClamp(uint32_t& filterWord) {
  using namespace texture_filter;
  // Both filters have to be encoded before this call, because a single linear or anisotropic one
  // leaves the clamps as they are.
  if (Minify::Get(filterWord) != FilterCode::kNearest || Magnify::Get(filterWord) != FilterCode::kNearest) return;
  // Maps 4 to 2 and 5 to 3. The results are never inputs, so resolving twice is harmless, but the
  // original code cannot be recovered from the word; ReencodeWraps therefore starts from the GL
  // modes.
  const auto resolve = [](uint32_t code) {
    return code == kClampCode ? kClampToEdgeCode : code == kMirrorClampCode ? kMirrorClampToEdgeCode : code;
  };
  WrapS::Set(filterWord, resolve(WrapS::Get(filterWord)));
  WrapT::Set(filterWord, resolve(WrapT::Get(filterWord)));
  // R numbers its mirrored clamps apart, and its 5 is already the mirrored clamp to the edge.
  if (WrapR::Get(filterWord) == kClampCode) WrapR::Set(filterWord, kClampToEdgeCode);
}

void G3SetTextureMinFilter(GlContext& ctx, TextureObject& texture, GLenum filter) {
  // The order matters. With GL_CLAMP and two nearest filters the word holds 2; when one filter
  // turns linear, the wraps must return to 4 before the resolution looks at the new filters.
  EncodeMinify(ctx, texture, filter);
  ReencodeWraps(texture);
  G3ResolveNearestClamp(G3Texture(texture).filterWord);
}

void G3SetTextureMagFilter(GlContext& ctx, TextureObject& texture, GLenum filter) {
  EncodeMagnify(ctx, texture, filter);
  ReencodeWraps(texture);
  G3ResolveNearestClamp(G3Texture(texture).filterWord);
}

void G3SetTextureWrapS(GlContext&, TextureObject& texture, GLenum mode) {
  // The fresh code may be a plain clamp, so it is resolved at once against the filters already in
  // the word.
  EncodeWrapS(texture, mode);
  G3ResolveNearestClamp(G3Texture(texture).filterWord);
}

void G3SetTextureWrapT(GlContext&, TextureObject& texture, GLenum mode) {
  EncodeWrapT(texture, mode);
  G3ResolveNearestClamp(G3Texture(texture).filterWord);
}

void G3SetTextureWrapR(GlContext&, TextureObject& texture, GLenum mode) {
  EncodeWrapR(texture, mode);
  G3ResolveNearestClamp(G3Texture(texture).filterWord);
}

void G3SetTextureBorderColor(GlContext&, TextureObject& texture, uint32_t argb) {
  // Without a format there is no layout to pack for; G3SetTextureFormat encodes the color later
  // from borderColorPacked.
  if (texture.texelFormat == nullptr) return;
  G3Texture(texture).borderColorWord = BorderWordOf(texture.texelFormat->code, argb);
}

void G3SetTextureLodBias(GlContext& ctx, TextureEnvRecord& environment) {
  const float bias =
      std::clamp(ctx.textureSettings->lodBiasSetting + environment.lodBias, kLeastLodBias, kGreatestLodBias);
  // The fraction is cut toward zero and the sign fills the upper bits: 0.5 becomes 16, and -1
  // becomes 0xFFFFFFE0.
  environment.lodBiasWord = static_cast<uint32_t>(static_cast<int32_t>(bias * kLodBiasSteps));
}

void G3ApplyTextureParameters(GlContext& ctx, TextureObject& texture) {
  G3TextureData& data = G3Texture(texture);
  texture_filter::Reserved::Set(data.filterWord, 0);
  // Magnification goes first because the minification setter resolves the clamps, which needs both
  // filters up to date.
  EncodeMagnify(ctx, texture, texture.magFilter);
  G3ResolveNearestClamp(data.filterWord);
  G3SetTextureMinFilter(ctx, texture, texture.minFilter);
  G3SetTextureWrapS(ctx, texture, texture.wrapS);
  G3SetTextureWrapT(ctx, texture, texture.wrapT);
  G3SetTextureWrapR(ctx, texture, texture.wrapR);
  RefreshBaseCopies(texture);
  // These come last: the wrap setters above write T and R whatever the dimensions, and a
  // coordinate the texture lacks must end as 0.
  if (texture.dimensions != 3) texture_filter::WrapR::Set(data.filterWord, 0);
  if (texture.dimensions == 1) texture_filter::WrapT::Set(data.filterWord, 0);
}

void G3SetTextureFormat(GlContext& ctx, TextureObject& texture, int levelIndex) {
  if (!HasWords(levelIndex) || texture.levels == nullptr || texture.levels[levelIndex] == nullptr) return;
  G3TextureData& data = G3Texture(texture);
  const TextureLevel& level = *texture.levels[levelIndex];
  // The object's format is the last level's only once this level is defined.
  const uint32_t code = level.texelCode;

  uint32_t& size = data.levelSizeWords[levelIndex];
  level_size::WidthLess1::Set(size, static_cast<uint32_t>(level.width - 1));
  level_size::HeightLess1::Set(size, static_cast<uint32_t>(level.height - 1));
  level_size::DepthLog2::Set(size, static_cast<uint32_t>(level.depthLog2));
  // Every level starts with a count of one; for the base level RefreshBaseCopies writes the real
  // count further down.
  level_size::LevelsLess1::Set(size, 0);

  uint32_t& format = data.levelFormatWords[levelIndex];
  // This matters for a code beyond the table: it gets no row, so only its sign flags are reset and
  // the other table bits stay.
  level_format::Signs::Set(format, 0);
  // The flags belong to the whole object, not to a level, so the level defined last decides
  // whether the texture may be filtered.
  data.wideTexelFlag = data.unfilterableFlag = 0;
  if (code < kFormats.size()) {
    const FormatRow& row = kFormats[code];
    // Bits above the table's 21 survive, and the volume and cube bits among them are written
    // separately below.
    format = (format & ~level_format::kTableMask) | row.bits;
    data.wideTexelFlag = row.wide;
    data.unfilterableFlag = row.unfilterable;
    // The fourth component of a format without alpha holds nothing that GL stored: alpha is one.
    if (WithoutAlpha(code)) level_format::AlphaSource::Set(format, kSourceOne);
  }
  // The cube test takes precedence, so the volume and cube bits are never both set.
  const bool cube = texture.targetIndex == kTextureCubeMap || texture.targetIndex == kProxyTextureCubeMap;
  level_format::Cube::Set(format, cube);
  level_format::Volume::Set(format, !cube && texture.dimensions == 3);

  // Replaces the whole word, address included, so the level's offset has to be set again after
  // each format change.
  data.levelOffsetWords[levelIndex] = LevelTilingWord(ctx, level, code);
  if (levelIndex == BaseIndex(texture)) RefreshBaseCopies(texture);
  data.borderColorWord = BorderWordOf(code, texture.borderColorPacked);
  // The filters are encoded again because unfilterableFlag may have changed. Magnification needs
  // no resolution of its own, as the minification setter after it resolves the clamps for both.
  EncodeMagnify(ctx, texture, texture.magFilter);
  G3SetTextureMinFilter(ctx, texture, texture.minFilter);
}

void G3SetTextureLevelOffset(GlContext&, TextureObject& texture, int levelIndex) {
  if (!HasWords(levelIndex) || texture.levels == nullptr || texture.levels[levelIndex] == nullptr) return;
  G3TextureData& data = G3Texture(texture);
  uint32_t& word = data.levelOffsetWords[levelIndex];
  // The tiling fields lie in bits 2 to 4, below the 32-byte alignment, so they share the word with
  // the address: offset 0x12345 contributes 0x12340 and the low five bits keep their tiling.
  word = (word & ~level_offset::kAddressMask) | (texture.levels[levelIndex]->videoOffset & level_offset::kAddressMask);
  if (levelIndex == BaseIndex(texture)) data.offsetWord = word;
}

// Moving the base selects another level's words, so size, format and offset are all copied again
// along with the new count.
void G3SetTextureLevelRange(GlContext&, TextureObject& texture) { RefreshBaseCopies(texture); }

void G3SetTextureTiling(GlContext&, TextureObject& texture, uint32_t tiling) {
  G3TextureData& data = G3Texture(texture);
  // If both flags are given, micro tiling wins over square.
  const LevelTiling mode = (tiling & kG3MicroTiled)    ? LevelTiling::kMicro
                           : (tiling & kG3SquareTiled) ? LevelTiling::kSquare
                                                       : LevelTiling::kLinear;
  // The level count is capped at the twelve words the arrays hold; each word keeps its address, as
  // only the tiling fields are written.
  for (int32_t i = 0; i < std::min(texture.levelCount, kTextureLevels); ++i) {
    level_offset::Macro::Set(data.levelOffsetWords[i], (tiling & kG3MacroTiled) != 0);
    level_offset::Tiling::Set(data.levelOffsetWords[i], mode);
  }
  data.offsetWord = data.levelOffsetWords[0];
}

void G3CopyTextureHardwareState(GlContext&, TextureObject& destination, const TextureObject& source) {
  G3TextureData& to = G3Texture(destination);
  const G3TextureData& from = G3Texture(source);
  // Only sampler state is copied. The size, format and offset words describe the destination's own
  // levels and memory and must stay.
  to.filterWord = from.filterWord;
  to.filterWord2 = from.filterWord2;
  to.borderColorWord = from.borderColorWord;
}

void G3SetPatternTextureWords(TextureObject& texture) {
  G3TextureData& data = G3Texture(texture);
  Magnify::Set(data.filterWord, FilterCode::kNearest);
  Minify::Set(data.filterWord, FilterCode::kNearest);
  Mip::Set(data.filterWord, MipCode::kNone);
  // G3ApplyTextureParameters clears these bits, so applying the parameters afterwards would undo
  // this setting.
  texture_filter::Reserved::Set(data.filterWord, texture_filter::kPatternReserved);
  texture_filter2::LodShortcuts::Set(data.filterWord2, texture_filter2::kNoLodShortcuts);
  data.extraWord = 0;
}

}  // namespace zrv::gl
