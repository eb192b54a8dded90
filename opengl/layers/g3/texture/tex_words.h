// The third generation's private part of a texture object: its sampler state and the placement of its levels, kept as
// the words of the chip's texture registers, which the unit emission copies as they stand.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl {

struct GlContext;
struct TextureEnvRecord;
struct TextureObject;

namespace g3 {

// 2048 texels, levels 0 to 11.
inline constexpr int32_t kTextureLevels = 12;

enum class LevelTiling : uint32_t { kLinear = 0, kMicro = 1, kSquare = 2 };

// Where a level lies and how it is tiled.
namespace level_offset {
using Macro = Bit<2>;
using Tiling = BitField<4, 3, LevelTiling>;
inline constexpr uint32_t kAddressMask = ~0x1Fu;  // 32-byte aligned
}  // namespace level_offset

// The sampler word.
enum class FilterCode : uint32_t { kNone = 0, kNearest = 1, kLinear = 2, kAnisotropic = 3 };
enum class MipCode : uint32_t { kNone = 0, kNearestLevel = 1, kBlendLevels = 2 };
namespace texture_filter {
using WrapS = BitField<2, 0>;
using WrapT = BitField<5, 3>;
using WrapR = BitField<8, 6>;
using Magnify = BitField<10, 9, FilterCode>;
using Minify = BitField<12, 11, FilterCode>;
using Mip = BitField<14, 13, MipCode>;
using Reserved = BitField<16, 15>;  // cleared whenever the whole state is encoded
using Anisotropy = BitField<23, 21>;
inline constexpr uint32_t kClampToEdge = 2;      // Of the wraps.
inline constexpr uint32_t kPatternReserved = 1;  // What a pattern texture keeps in the reserved bits.
}  // namespace texture_filter

// The second sampler word, beside the level-of-detail bias.
namespace texture_filter2 {
using LodShortcuts = BitField<1, 0>;
inline constexpr uint32_t kNoLodShortcuts = 1;
}  // namespace texture_filter2

namespace level_size {
using WidthLess1 = BitField<10, 0>;
using HeightLess1 = BitField<21, 11>;
using DepthLog2 = BitField<25, 22>;
using LevelsLess1 = BitField<29, 26>;
}  // namespace level_size

namespace level_format {
inline constexpr uint32_t kTableMask = 0x1FFFFF;  // format, sign flags and component sources
using Format = BitField<4, 0>;
using Signs = BitField<8, 5>;
using Sources = BitField<20, 9>;
using AlphaSource = BitField<11, 9>;  // 0-3 a component, 4 zero, 5 one
using Volume = Bit<25>;
using Cube = Bit<26>;

// The format word's selects: the texel's components in memory order, or a constant.
inline constexpr uint32_t kC0 = 0, kC1 = 1, kC2 = 2, kC3 = 3, kZero = 4, kOne = 5;
inline constexpr uint32_t kSelectBits = 3;
enum Channel : uint32_t { kAlphaChannel, kRedChannel, kGreenChannel, kBlueChannel };
constexpr uint32_t Selects(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
  return Sources::Encode(alpha | red << kSelectBits | green << 2 * kSelectBits | blue << 3 * kSelectBits);
}
inline constexpr uint32_t kRgba = Selects(kC3, kC0, kC1, kC2);
inline constexpr uint32_t kRgb = Selects(kOne, kC0, kC1, kC2);
inline constexpr uint32_t kBgra = Selects(kC3, kC2, kC1, kC0);
inline constexpr uint32_t kBgr = Selects(kOne, kC2, kC1, kC0);
inline constexpr uint32_t kAbgr = Selects(kC0, kC3, kC2, kC1);
inline constexpr uint32_t kLuminanceAlpha = Selects(kC1, kC0, kC0, kC0);
inline constexpr uint32_t kLuminance = Selects(kOne, kC0, kC0, kC0);
inline constexpr uint32_t kRedOnly = Selects(kZero, kC0, kZero, kZero);
inline constexpr uint32_t kGreenOnly = Selects(kZero, kZero, kC0, kZero);
inline constexpr uint32_t kBlueOnly = Selects(kZero, kZero, kZero, kC0);
inline constexpr uint32_t kAlphaOnly = Selects(kC0, kZero, kZero, kZero);
inline constexpr uint32_t kIntensity = Selects(kC0, kC0, kC0, kC0);
inline constexpr uint32_t kAlphaOverWhite = Selects(kC0, kOne, kOne, kOne);
inline constexpr uint32_t kSecondEverywhere = Selects(kC1, kC1, kC1, kC1);
inline constexpr uint32_t kDudv = Selects(kZero, kC0, kC1, kZero);
// A 16-bit depth read as two bytes, and a 24-bit depth read from the three bytes above the stencil.
inline constexpr uint32_t kShortDepth = Selects(kC0, kC1, kC0, kC1);
inline constexpr uint32_t kDepthHighBytes = Selects(kC2, kC3, kC0, kC1);
inline constexpr uint32_t kDepthHighBytesOnly = Selects(kC2, kC3, kZero, kZero);

// The texel layout in the format word's low bits.
enum Texel : uint32_t {
  kTexel8 = 0x00,
  kTexel16 = 0x01,
  kTexel8x2 = 0x03,
  kTexel16x2 = 0x04,
  kTexel332 = 0x05,
  kTexel565 = 0x06,
  kTexel4444 = 0x0A,
  kTexel1555 = 0x0B,
  kTexel8888 = 0x0C,
  kTexel2101010 = 0x0D,
  kTexelDxt1 = 0x0F,
  kTexelDxt3 = 0x10,
  kTexelDxt5 = 0x11,
  kTexel16x4 = 0x0E,
  kTexelHalf = 0x18,
  kTexelHalf2 = 0x19,
  kTexelHalf4 = 0x1A,
  kTexelFloat = 0x1B,
  kTexelFloat2 = 0x1C,
  kTexelFloat4 = 0x1D,
  kTexelDepth = 0x1E,  // A depth buffer sampled into a depth buffer.
};
inline constexpr uint32_t kSigned = Signs::kMask;
}  // namespace level_format

}  // namespace g3

struct G3TextureData {
  uint32_t filterWord = 0;
  uint32_t filterWord2 = 0;
  uint32_t sizeWord = 0;
  uint32_t formatWord = 0;
  uint32_t borderColorWord = 0;
  uint32_t offsetWord = 0;
  uint32_t extraWord = 0;
  std::array<uint32_t, g3::kTextureLevels> levelOffsetWords{};
  std::array<uint32_t, g3::kTextureLevels> levelSizeWords{};
  std::array<uint32_t, g3::kTextureLevels> levelFormatWords{};
  uint32_t wideTexelFlag = 0;
  uint32_t unfilterableFlag = 0;
};
static_assert(sizeof(G3TextureData) == 45 * sizeof(uint32_t));

// The hooks of the texture-word slots; each edits only its own fields and keeps the other bits of its words.
void G3SetTextureMinFilter(GlContext& ctx, TextureObject& texture, GLenum filter);
void G3SetTextureMagFilter(GlContext& ctx, TextureObject& texture, GLenum filter);
void G3SetTextureWrapS(GlContext& ctx, TextureObject& texture, GLenum mode);
void G3SetTextureWrapT(GlContext& ctx, TextureObject& texture, GLenum mode);
void G3SetTextureWrapR(GlContext& ctx, TextureObject& texture, GLenum mode);
void G3SetTextureBorderColor(GlContext& ctx, TextureObject& texture, uint32_t argb);
void G3SetTextureLodBias(GlContext& ctx, TextureEnvRecord& environment);
void G3ApplyTextureParameters(GlContext& ctx, TextureObject& texture);
void G3SetTextureFormat(GlContext& ctx, TextureObject& texture, int levelIndex);
void G3SetTextureLevelOffset(GlContext& ctx, TextureObject& texture, int levelIndex);
void G3SetTextureLevelRange(GlContext& ctx, TextureObject& texture);
void G3SetTextureTiling(GlContext& ctx, TextureObject& texture, uint32_t tiling);
void G3CopyTextureHardwareState(GlContext& ctx, TextureObject& destination, const TextureObject& source);

// With nearest minification and magnification the clamped wraps sample as clamped to the edge.
void G3ResolveNearestClamp(uint32_t& filterWord);

// The words of a primitive emulation's pattern texture: nearest texels of its only level, with no level-of-detail
// shortcuts and no extra word.
void G3SetPatternTextureWords(TextureObject& texture);

}  // namespace zrv::gl
