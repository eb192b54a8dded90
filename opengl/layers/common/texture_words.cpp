/*
 * Translates a texture object's GL parameters, level shapes and video offsets into the register
 * words that the object carries with it; nothing here sends them to the engine. Format and address
 * words are kept by level, and the sampler's own pair is a copy of the base level's, so a change
 * to a level or to the base has to be followed by a fresh copy. G1ApplyTextureParameters rebuilds
 * the filter word from nothing, while the single setters replace only their own fields in it. The
 * LOD bias is the exception: its word goes into the texture environment.
 */
#include "opengl/layers/common/texture_words.h"

#include "opengl/context/context.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/texture_words_of.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/texel_format.h"
#include "opengl/state/texture_env_record.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_target.h"
#include "opengl/texture/texel/wrap.h"

namespace zrv::gl {
namespace {

using namespace texture_unit;

// Compressed levels are stored in blocks of 4 by 4 texels.
constexpr int32_t kBlockEdge = 4;

// Looks at the filtering within a level only: GL_NEAREST_MIPMAP_LINEAR blends two levels but is
// not linear here.
bool IsLinear(GLenum filter) {
  return filter == GL_LINEAR || filter == GL_LINEAR_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_LINEAR;
}

// The anisotropic codes do not tell blending between levels from picking the nearest one, so two
// GL filters share each mipmapped code. GL_LINEAR_MIPMAP_LINEAR is handled by the default.
MinifyCode MinifyCodeOf(GLenum filter, bool anisotropic) {
  using enum MinifyCode;
  switch (filter) {
    case GL_NEAREST: return anisotropic ? kAnisotropicNearest : kNearest;
    case GL_LINEAR: return anisotropic ? kAnisotropicLinear : kLinear;
    case GL_NEAREST_MIPMAP_NEAREST: return anisotropic ? kAnisotropicNearestMip : kNearestMipNearest;
    case GL_LINEAR_MIPMAP_NEAREST: return anisotropic ? kAnisotropicLinearMip : kLinearMipNearest;
    case GL_NEAREST_MIPMAP_LINEAR: return anisotropic ? kAnisotropicNearestMip : kNearestMipLinear;
    default: return anisotropic ? kAnisotropicLinearMip : kLinearMipLinear;
  }
}

// The texture's own value wins over the forced one.
uint32_t AnisotropyLog2Of(const GlContext& ctx, const TextureObject& texture) {
  if (texture.anisotropyLog2 > 0 || !ctx.textureSettings->forceAnisotropy) return texture.anisotropyLog2;
  // Rounds down to a power of two: a forced 8 gives 3, a forced 6 gives 2. The lower bound of 1
  // keeps a setting of 0 from yielding -1.
  return std::bit_width(std::max(SaturatingCast<uint32_t>(ctx.textureSettings->forcedAnisotropy), 1u)) - 1;
}

// Many applications say GL_CLAMP and mean the edge, which the setting grants them.
WrapCode WrapCodeOf(const GlContext& ctx, GLenum mode) {
  using enum WrapCode;
  // Affects only the modes that blend with the border; an explicit GL_CLAMP_TO_BORDER keeps it.
  const bool toEdge = ctx.textureSettings->textureClampMode;
  switch (mode) {
    case GL_MIRRORED_REPEAT: return kMirror;
    case GL_CLAMP_TO_EDGE: return kClampToEdge;
    case GL_CLAMP: return toEdge ? kClampToEdge : kClampToBorder;
    case GL_CLAMP_TO_BORDER: return kClampToBorder;
    case kOldMirrorClamp:
    case GL_MIRROR_CLAMP_ZRV: return toEdge ? kMirrorClampToEdge : kMirrorClampToBorder;
    case kOldMirrorClampToEdge:
    case GL_MIRROR_CLAMP_TO_EDGE_ZRV: return kMirrorClampToEdge;
    default: return kRepeat;
  }
}

// One bit serves both axes, so each wrap setter passes its new mode along with the stored mode of
// the other axis. The GL modes are tested, not the wrap codes, because GL_CLAMP can have the same
// code as GL_CLAMP_TO_BORDER and this bit is what tells them apart.
void UpdatePureBorder(TextureObject& texture, GLenum wrapS, GLenum wrapT) {
  texture_filter::PureBorder::Set(WordsOf(texture).sampler.filter,
                                  wrapS == GL_CLAMP_TO_BORDER || wrapT == GL_CLAMP_TO_BORDER);
}

// The one-byte formats L8, A8 and I8 have no case and share the default code. The formats with an
// unused fourth byte take the code of their counterparts with alpha.
TextureCode TextureCodeOf(TexelFormatCode code) {
  using enum TextureCode;
  switch (code) {
    case TEXEL_LA8: return kAlphaIntensity88;
    case TEXEL_RGB565: return kRgb565;
    case TEXEL_ARGB4444: return kArgb4444;
    case TEXEL_ARGB1555: return kArgb1555;
    case TEXEL_BGRA8:
    case TEXEL_BGRX8: return kArgb8888;
    case TEXEL_RGBA8:
    case TEXEL_RGBX8: return kAbgr8888;
    case TEXEL_DXT1: return kDxt1;
    case TEXEL_DXT3: return kDxt3;
    case TEXEL_DXT5: return kDxt5;
    case TEXEL_DUDV8: return kSigned88;
    default: return kIntensity8;
  }
}

// Macro tiles pay on a level that is at least two of them wide, and has no fewer down than across.
uint32_t TilingFor(const TextureObject& texture, const TextureLevel& level, uint32_t wanted) {
  const LevelRows shape = RowsOf(texture, level, wanted);
  // The macro bit is added so that the rows of a macro tile are measured even if only micro tiles
  // are wanted.
  const uint32_t tileRows = TileLayout{.tiling = wanted | kMacroTiled}.TileRows();
  // A tile's bytes divided by its rows give its width in bytes. The division drops a partly
  // covered tile.
  const uint32_t across = shape.rowBytes / (kMacroTileBytes * kMacroTileRows / tileRows);
  // Three tiles across need at least three down; two across and one down do not pay. Only the
  // macro bit is then dropped, and micro tiling stays.
  const bool pays = across > 1 && shape.rows / tileRows >= across;
  return pays ? wanted : wanted & ~kMacroTiled;
}

uint32_t FormatWordOf(const TextureObject& texture, const TextureLevel& level) {
  using namespace texture_format;
  // Sizes that are no power of two round up: 100 texels give 7, for 128.
  const uint32_t widthLog2 = CeilLog2(level.innerWidth);
  const uint32_t heightLog2 = CeilLog2(level.innerHeight);
  // A rectangle has the flag in place of the face sizes, since its true size and pitch are in
  // words of their own.
  const uint32_t shape = texture.targetIndex == kTextureRectangle
                             ? Rectangle::kMask
                             : FaceWidthLog2::Encode(widthLog2) | FaceHeightLog2::Encode(heightLog2);
  return Code::Encode(TextureCodeOf(level.texelCode)) | HasAlpha::kMask | Perspective::kMask | shape |
         WidthLog2::Encode(widthLog2) | HeightLog2::Encode(heightLog2) | CubeMap::Encode(texture.IsCubeMap());
}

// The address field holds bits 31 to 5 of the offset unshifted, and the tiling lies below it in
// the same word, so a level has to start at a multiple of 32 bytes.
void SetAddress(uint32_t& word, const TextureLevel& level) {
  render_surface::Replace<texture_address::Address>(word, level.videoOffset);
}

}  // namespace

LevelRows texture_unit::RowsOf(const TextureObject& texture, const TextureLevel& level, uint32_t tiling) {
  const int32_t edge = level.compressed ? kBlockEdge : 1;
  // Multiplying before dividing keeps formats of less than a byte per texel exact: a DXT1 block is
  // 4 * 4 * 4 / 8 = 8 bytes.
  const uint32_t bytesPerBlock = edge * edge * level.bitsPerTexel / 8;
  const uint32_t rowBytes = DivideRoundingUp(level.width, edge) * bytesPerBlock;
  // A DXT1 level 10 texels wide has 3 blocks, or 24 bytes, in a row. Its pitch is raised to the 32
  // bytes of one fetch when linear, but stays 24 with micro tiles, whose minimum is 16.
  const uint32_t pitch = std::max(rowBytes, SmallestTexturePitch(tiling));
  // Only rectangles need a power of two as pitch: 400 bytes become 512.
  return {rowBytes,
          static_cast<uint32_t>(DivideRoundingUp(level.height, edge)),
          {texture.targetIndex == kTextureRectangle ? std::bit_ceil(pitch) : pitch, tiling}};
}

void G1SetTextureMinFilter(GlContext& ctx, TextureObject& texture, GLenum filter) {
  // The engine has no mipmaps for cube maps.
  if (texture.IsCubeMap()) filter = IsLinear(filter) ? GL_LINEAR : GL_NEAREST;
  // Volumes stay isotropic even when the setting forces anisotropy on the rest.
  const bool anisotropic =
      (texture.anisotropyLog2 > 0 || ctx.textureSettings->forceAnisotropy) && texture.dimensions != 3;
  uint32_t& word = WordsOf(texture).sampler.filter;
  texture_filter::Minify::Set(word, MinifyCodeOf(filter, anisotropic));
  // Written in both cases, so that no earlier degree is left behind when anisotropy goes away.
  texture_filter::AnisotropyLog2::Set(word, anisotropic ? AnisotropyLog2Of(ctx, texture) : 0);
}

void G1SetTextureMagFilter(GlContext&, TextureObject& texture, GLenum filter) {
  texture_filter::Magnify::Set(WordsOf(texture).sampler.filter, IsLinear(filter));
}

void G1SetTextureWrapS(GlContext& ctx, TextureObject& texture, GLenum mode) {
  texture_filter::WrapS::Set(WordsOf(texture).sampler.filter, WrapCodeOf(ctx, mode));
  UpdatePureBorder(texture, mode, texture.wrapT);
}

void G1SetTextureWrapT(GlContext& ctx, TextureObject& texture, GLenum mode) {
  texture_filter::WrapT::Set(WordsOf(texture).sampler.filter, WrapCodeOf(ctx, mode));
  UpdatePureBorder(texture, texture.wrapS, mode);
}

void G1SetTextureWrapR(GlContext& ctx, TextureObject& texture, GLenum mode) {
  // The filter word has wrap fields for S and T only, so this code is kept beside it.
  WordsOf(texture).wrapR = WrapCodeOf(ctx, mode);
}

// The engine uses the word as it is, so it has to look like an expanded texel of the texture's format.
void G1SetTextureBorderColor(GlContext&, TextureObject& texture, uint32_t color) {
  using namespace argb;
  // Without a format the expansion is unknown and the word stays as it was. G1SetTextureFormat
  // calls again with the packed colour.
  if (texture.texelFormat == nullptr) return;
  const uint32_t alpha = Alpha::Get(color);
  const uint32_t red = Red::Get(color);
  uint32_t& border = WordsOf(texture).border;
  switch (texture.texelFormat->code) {
    // Luminance and intensity are taken from red. With alpha 0x80 and red 0x40, L8 gives FF 40 40
    // 40, A8 80 00 00 00, I8 40 40 40 40 and LA8 80 40 40 40, alpha first.
    case TEXEL_L8: border = Pack(Alpha::kMax, red, red, red); break;
    case TEXEL_A8: border = Pack(alpha, 0, 0, 0); break;
    case TEXEL_I8: border = Pack(red, red, red, red); break;
    case TEXEL_LA8: border = Pack(alpha, red, red, red); break;
    // Formats treated as opaque get full alpha, whatever the application gave.
    case TEXEL_RGB565:
    case TEXEL_BGRX8:
    case TEXEL_RGBX8:
    case TEXEL_DXT1: border = color | Alpha::kMask; break;
    case TEXEL_DUDV8: border = color & (Red::kMask | Green::kMask); break;
    default: border = color;
  }
}

void G1SetTextureLodBias(GlContext& ctx, TextureEnvRecord& environment) {
  constexpr int32_t kLargest = 127;
  const float bias = ctx.textureSettings->lodBiasSetting + environment.lodBias;
  // The ends are clamped before scaling, to stay within a signed byte. The added 1 means that a
  // bias of 0 gives one step, not none.
  const int32_t steps = bias >= 1.0f    ? kLargest
                        : bias <= -1.0f ? -kLargest
                                        : SaturatingCast<int32_t>(bias * kLargest + 1.0f);
  // Cuts the sign extension down to the field, so -127 becomes 0x81. The value stays unshifted.
  environment.lodBiasWord = static_cast<uint32_t>(steps) & texture_filter::LodBias::kMax;
}

void G1ApplyTextureParameters(GlContext& ctx, TextureObject& texture) {
  // Clears every field, the last level included, so the calls below have to set them all again.
  // The first generation starts with a bias of one step, the same as G1SetTextureLodBias gives for
  // 0.
  WordsOf(texture).sampler.filter = ctx.generation == 1 ? texture_filter::LodBias::Encode(1) : 0;
  G1SetTextureMagFilter(ctx, texture, texture.magFilter);
  G1SetTextureMinFilter(ctx, texture, texture.minFilter);
  G1SetTextureWrapS(ctx, texture, texture.wrapS);
  G1SetTextureWrapT(ctx, texture, texture.wrapT);
  G1SetTextureWrapR(ctx, texture, texture.wrapR);
  // Goes through the slot, so a procedure installed there in place of the common one is honoured.
  ctx.layerTextures->SetTextureLevelRange(ctx, texture);
}

void G1SetTextureFormat(GlContext& ctx, TextureObject& texture, int index) {
  // The faces of a complete cube map are alike, so the first speaks for all.
  if (texture.levels != texture.faceLevels[texture.FirstFace()]) return;
  const TextureLevel& level = *texture.levels[index];
  const uint32_t wanted = (ctx.textureSettings->textureMicroTiling ? kMicroTiled : 0) |
                          (ctx.textureSettings->textureMacroTiling ? kMacroTiled : 0);
  // Settled once and used for both the address word and the rectangle's pitch, which have to
  // agree.
  const uint32_t tiling = TilingFor(texture, level, wanted);

  TextureWords& words = WordsOf(texture);
  words.levelFormats[index] = FormatWordOf(texture, level);
  // Only the tiling bits change here; the offset comes from G1SetTextureLevelOffset.
  texture_address::Tiling::Set(words.levelAddresses[index], tiling);
  if (texture.targetIndex == kTextureRectangle) {
    words.rectangle = RectangleWordsOf(level.width, level.height, RowsOf(texture, level, tiling).video.pitch, tiling);
  }
  // The sampler's copies may be of the level just changed, and the border word depends on the
  // texel format, so both are renewed.
  G1SetTextureLevelRange(ctx, texture);
  G1SetTextureBorderColor(ctx, texture, texture.borderColorPacked);
}

void G1SetTextureLevelOffset(GlContext&, TextureObject& texture, int index) {
  TextureWords& words = WordsOf(texture);
  SetAddress(words.levelAddresses[index], *texture.levels[index]);
  // Copied whichever level was placed; for a level other than the base it just repeats the same
  // address.
  words.sampler.address = words.levelAddresses[BaseLevelOf(texture)];
}

void G1SetTextureLevelRange(GlContext&, TextureObject& texture) {
  TextureWords& words = WordsOf(texture);
  const int32_t base = BaseLevelOf(texture);
  // A base of 2 and a last level of 6 give 4. A last level below the base gives 0 instead of
  // wrapping round in the unsigned field.
  texture_filter::LastLevel::Set(words.sampler.filter, std::max(texture.LastLevel() - base, 0));
  words.sampler.format = words.levelFormats[base];
  words.sampler.address = words.levelAddresses[base];
}

void G1SetTextureSizeLog2(GlContext&, TextureObject& texture, int widthLog2, int heightLog2) {
  using Width = BitField<3, 0>;
  using Height = BitField<7, 4>;
  constexpr uint32_t kForFourFaces = 0x01010101;
  // The multiplication repeats one byte four times: a face of 64 by 64 gives 0x66, and the word
  // 0x66666666.
  WordsOf(texture).cubeSize = (Width::Encode(widthLog2) | Height::Encode(heightLog2)) * kForFourFaces;
}

void G1SetCubeFaceOffset(GlContext&, TextureObject& texture, int face) {
  // Faces 1 to 5 fill entries 0 to 4. Face 0 has no entry and must not be passed, as it is found
  // at the sampler's address.
  SetAddress(WordsOf(texture).cubeFaces[face - 1], *texture.faceLevels[face][BaseLevelOf(texture)]);
}

// For an image that is already in video memory. The base level has the tiling as given, whatever its size.
void G1SetTextureTiling(GlContext&, TextureObject& texture, uint32_t tiling) {
  TextureWords& words = WordsOf(texture);
  // Bounded by the word arrays, which have 12 entries, even if the texture counts more levels.
  for (int32_t index = 0; index < std::min(texture.levelCount, kTextureLevels); ++index) {
    const bool isBase = index == BaseLevelOf(texture);
    // Smaller levels are judged by their own shape and may lose the macro tiles that the base
    // keeps.
    texture_address::Tiling::Set(words.levelAddresses[index],
                                 isBase ? tiling : TilingFor(texture, *texture.levels[index], tiling));
  }
  // Keeps the sampler's copy in step with the base level, without touching its address.
  texture_address::Tiling::Set(words.sampler.address, tiling);
}

// Takes over how the source is sampled, including its last level in the filter word. Formats,
// addresses and sizes stay, since they describe the destination's own images; the wrap code for R
// is not copied either.
void G1CopyTextureHardwareState(GlContext&, TextureObject& destination, const TextureObject& source) {
  WordsOf(destination).sampler.filter = WordsOf(source).sampler.filter;
  WordsOf(destination).border = WordsOf(source).border;
}

}  // namespace zrv::gl
