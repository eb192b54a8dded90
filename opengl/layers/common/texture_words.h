// The words of a texture unit's registers that a texture object carries with it, alike in the first two generations.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "common/numeric.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/tiling.h"

namespace zrv::gl {

struct GlContext;
struct TextureEnvRecord;
struct TextureLevel;
struct TextureObject;

namespace texture_unit {

struct SamplerWords {
  uint32_t filter = 0;
  uint32_t format = 0;
  uint32_t address = 0;
};

struct RectangleWords {
  uint32_t size = 0;
  uint32_t pitch = 0;
};

// The sixth face lies at the sampler's address.
using CubeFaceAddresses = std::array<uint32_t, 5>;

inline constexpr int32_t kTextureLevels = 12;

enum class MinifyCode : uint32_t {
  kNearest = 0,
  kLinear = 1,
  kNearestMipNearest = 2,
  kLinearMipNearest = 3,
  kNearestMipLinear = 6,
  kLinearMipLinear = 7,
  kAnisotropicNearest = 8,
  kAnisotropicLinear = 9,
  kAnisotropicNearestMip = 10,
  kAnisotropicLinearMip = 11,
};

enum class WrapCode : uint32_t {
  kRepeat = 0,
  kMirror = 1,
  kClampToEdge = 2,
  kMirrorClampToEdge = 3,
  kClampToBorder = 6,
  kMirrorClampToBorder = 7,
};

namespace texture_filter {
using Magnify = Bit<0>;  // Linear.
using Minify = BitField<4, 1, MinifyCode>;
using Anisotropic = Bit<4>;  // The part of Minify that says so.
using AnisotropyLog2 = BitField<7, 5>;
using LodBias = BitField<15, 8>;
using LastLevel = BitField<19, 16>;  // Counted from the base level.
using WrapS = BitField<25, 23, WrapCode>;
using WrapT = BitField<29, 27, WrapCode>;
using PureBorder = Bit<31>;  // Beyond the edge there is the border colour alone, not half of it as under GL_CLAMP.
}  // namespace texture_filter

enum class TextureCode : uint32_t {
  kIntensity8 = 0,
  kAlphaIntensity88 = 1,
  kRgb332 = 2,
  kArgb1555 = 3,
  kRgb565 = 4,
  kArgb4444 = 5,
  kArgb8888 = 6,
  kDxt1 = 12,
  kDxt3 = 14,
  kDxt5 = 15,
  kSigned88 = 20,
  kAbgr8888 = 22,
};

namespace texture_format {
using Code = BitField<4, 0, TextureCode>;
using HasAlpha = Bit<6>;
using Rectangle = Bit<7>;  // Size and pitch come from the unit's RectangleWords.
using WidthLog2 = BitField<11, 8>;
using HeightLog2 = BitField<15, 12>;
using FaceWidthLog2 = BitField<19, 16>;
using FaceHeightLog2 = BitField<23, 20>;
using CoordinateSet = BitField<25, 24>;
using CubeMap = Bit<30>;
using Perspective = Bit<31>;
}  // namespace texture_format

namespace texture_address {
using Address = BitField<31, 5>;  // In place.
using Tiling = BitField<3, 2>;    // kMacroTiled and kMicroTiled.
}  // namespace texture_address

constexpr uint32_t CeilLog2(int32_t size) { return std::bit_width(static_cast<uint32_t>(std::max(size, 1) - 1)); }

// The engine fetches 32 bytes at a time: of one row, or of the two of a micro tile.
constexpr uint32_t SmallestTexturePitch(uint32_t tiling) {
  return tiling & kMicroTiled ? kMicroTileBytes : kMicroTileBytes * kMicroTileRows;
}

constexpr RectangleWords RectangleWordsOf(int32_t width, int32_t height, uint32_t pitch, uint32_t tiling) {
  using ExtraFetches = BitField<13, 5>;  // In a row, after the first.
  const uint32_t unit = SmallestTexturePitch(tiling);
  return {ScissorPoint::Encode(width - 1, height - 1), ExtraFetches::Encode(std::max(pitch, unit) / unit - 1)};
}

// The layer's private part of a texture object.
struct TextureWords {
  SamplerWords sampler;  // For the base level.
  uint32_t border;
  uint32_t cubeSize;
  CubeFaceAddresses cubeFaces;
  std::array<uint32_t, kTextureLevels> levelAddresses;
  std::array<uint32_t, kTextureLevels> levelFormats;
  RectangleWords rectangle;
  WrapCode wrapR;
};

// A level as rows of bytes; a compressed one has a row for each row of blocks.
struct LevelRows {
  uint32_t rowBytes;
  uint32_t rows;
  TileLayout video;

  uint32_t VideoBytes() const { return video.pitch * AlignUp(rows, video.TileRows()); }
};

LevelRows RowsOf(const TextureObject& texture, const TextureLevel& level, uint32_t tiling);

}  // namespace texture_unit

// The slots of the same names.
void G1SetTextureMinFilter(GlContext& ctx, TextureObject& texture, GLenum filter);
void G1SetTextureMagFilter(GlContext& ctx, TextureObject& texture, GLenum filter);
void G1SetTextureWrapS(GlContext& ctx, TextureObject& texture, GLenum mode);
void G1SetTextureWrapT(GlContext& ctx, TextureObject& texture, GLenum mode);
void G1SetTextureWrapR(GlContext& ctx, TextureObject& texture, GLenum mode);
void G1SetTextureBorderColor(GlContext& ctx, TextureObject& texture, uint32_t color);
void G1SetTextureLodBias(GlContext& ctx, TextureEnvRecord& environment);
void G1ApplyTextureParameters(GlContext& ctx, TextureObject& texture);
void G1SetTextureFormat(GlContext& ctx, TextureObject& texture, int level);
void G1SetTextureLevelOffset(GlContext& ctx, TextureObject& texture, int level);
void G1SetTextureLevelRange(GlContext& ctx, TextureObject& texture);
void G1SetTextureSizeLog2(GlContext& ctx, TextureObject& texture, int widthLog2, int heightLog2);
void G1SetCubeFaceOffset(GlContext& ctx, TextureObject& texture, int face);
void G1SetTextureTiling(GlContext& ctx, TextureObject& texture, uint32_t tiling);
void G1CopyTextureHardwareState(GlContext& ctx, TextureObject& destination, const TextureObject& source);

}  // namespace zrv::gl
