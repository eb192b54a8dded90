/*
 * Works out how texture and surface memory is laid out: block alignments, row pitches, slice and
 * level sizes, and the offsets of levels and cube faces. The tiling bits of an offset word choose
 * the rules, so the words in G3TextureData must be set before a size or slice offset is asked for.
 * For a texture that lives in a drawable buffer, G3LayoutTextureLevels derives those words from a
 * G3SurfaceShape. Sizes must cover both the padded step between levels and the rows a level
 * occupies at its pitch, so SliceBytes takes the larger of the two.
 */
#include "opengl/layers/g3/texture/tex_layout.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "opengl/layers/g3/surface/tiling.h"
#include "opengl/layers/g3/texture/tex_words_of.h"
#include "opengl/state/texel_format_code.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_target.h"

namespace zrv::gl {
namespace {

using namespace g3;

// Serves two rules: the rows of a macro tile are this divided by the bytes of its row, and a
// surface level of this size or less loses macro tiling.
constexpr uint32_t kMacroTileBytes = 2048;
constexpr uint32_t kCubeFaces = 6;
constexpr uint32_t kBlockEdge = 4;
constexpr uint32_t kRowAlignmentBytes = 32;

struct Alignment {
  uint32_t width;
  uint32_t height;
};

constexpr uint32_t AlignUp(uint32_t value, uint32_t alignment) {
  // Divides instead of masking, so the alignment need not be a power of two; 100 aligned to 32
  // gives 128. An alignment of 0 leaves the value as it is.
  return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}
// Rounds up, so a side runs 5, 3, 2, 1 and then stays at 1; a nonzero side never reaches 0.
constexpr uint32_t Halved(uint32_t value) { return (value + 1) >> 1; }
constexpr uint32_t Ceil(uint32_t value, uint32_t divisor) { return (value + divisor - 1) / divisor; }

constexpr bool IsDxt1(uint32_t code) { return code == TEXEL_DXT1; }
constexpr bool IsDxt35(uint32_t code) { return code == TEXEL_DXT3 || code == TEXEL_DXT5; }
constexpr bool IsCompressed(uint32_t code) { return IsDxt1(code) || IsDxt35(code); }
constexpr uint32_t BlockBytes(uint32_t code) { return IsDxt1(code) ? 8 : 16; }

// Of the other codes under micro tiling, by bytes per texel; 16-byte texels are tiled as 8-byte ones.
constexpr Alignment MicroAlignment(uint32_t bytes) {
  // Up to 8 bytes per texel each tile comes to 32 bytes: 8 x 4 x 1, 8 x 2 x 2, 4 x 2 x 4 and 2 x 2
  // x 8.
  if (bytes <= 1) return {8, 4};
  if (bytes == 2) return {8, 2};
  if (bytes <= 4) return {4, 2};
  return {2, 2};
}

// Empty for a tiling mode that the chip lacks.
std::optional<Alignment> BlockAlignment(LevelTiling mode, uint32_t code, uint32_t bytesPerTexel) {
  switch (mode) {
    case LevelTiling::kLinear:
      // Both linear widths are 32 bytes of blocks, the same as kRowAlignmentBytes: 16 texels are
      // four DXT1 blocks of 8 bytes, and 8 texels are two DXT3 or DXT5 blocks of 16.
      if (IsDxt1(code)) return Alignment{16, 4};
      if (IsDxt35(code)) return Alignment{8, 4};
      return Alignment{kRowAlignmentBytes / std::max<uint32_t>(bytesPerTexel, 1), 1};
    case LevelTiling::kMicro:
      if (IsDxt1(code)) return Alignment{8, 8};
      // The same as the linear case, because these codes gain nothing from micro tiling here;
      // G3ComputeTexturePitch also passes them over in its micro case.
      if (IsDxt35(code)) return Alignment{8, 4};
      return MicroAlignment(bytesPerTexel);
    case LevelTiling::kSquare: return Alignment{4, 4};
  }
  return std::nullopt;
}

// Every level of a complete texture has the object's format.
uint32_t TextureCode(const TextureObject&, const TextureLevel& level) { return level.texelCode; }

std::optional<Alignment> TextureAlignment(const TextureObject& texture, const TextureLevel& level) {
  // The mode comes from the object's offset word, not from the level's own, so every level of a
  // texture is padded alike.
  const LevelTiling mode = level_offset::Tiling::Get(G3Texture(texture).offsetWord);
  return BlockAlignment(mode, TextureCode(texture, level), static_cast<uint32_t>(level.bytesPerTexel));
}

// The fallback of 1 x 1 pads nothing. It equals what the upload gets when G3GetTextureLayout
// leaves its initial values of 1 untouched, so sizing and upload still agree.
Alignment LayoutOf(const TextureObject& texture, const TextureLevel& level) {
  return TextureAlignment(texture, level).value_or(Alignment{1, 1});
}

// The bytes of a macro tile's row, to which macro-tiled pitches are aligned.
uint32_t MacroRowBytes(uint32_t bytes, LevelTiling mode) {
  switch (mode) {
    // These are the macro alignments of G3ComputeTexturePitch in bytes, and the two must change
    // together: 64 for 1-byte elements, 128 for 2, 4 and 8, and 256 for 16.
    case LevelTiling::kMicro: return bytes <= 2 ? 64 * bytes : bytes == 4 ? 128 : 16 * bytes;
    case LevelTiling::kSquare: return 32 * bytes;
    default: return 256;
  }
}

// One slice of a level of w x h texels: at least the block-aligned size, and at least the rows of its pitch that it is
// written with, whole macro tiles when it has them.
uint32_t SliceBytes(uint32_t width, uint32_t height, Alignment alignment, uint32_t code, uint32_t bitsPerTexel,
                    uint32_t offsetWord) {
  // Multiplies before dividing by 8, so that formats of less than a byte per texel, such as DXT1
  // with 4 bits, keep their size.
  const uint32_t aligned = std::max(width, alignment.width) * std::max(height, alignment.height) * bitsPerTexel / 8;
  const bool compressed = IsCompressed(code);
  const uint32_t elementBytes = compressed ? BlockBytes(code) : bitsPerTexel / 8;
  // Uncompressed texels of less than a byte have no whole element; going on would make the macro
  // row 0 bytes and divide by it below.
  if (elementBytes == 0) return aligned;
  const uint32_t elements = compressed ? Ceil(width, kBlockEdge) : width;
  uint32_t rows = compressed ? Ceil(std::max(height, alignment.height), kBlockEdge)
                             : AlignUp(std::max(height, alignment.height), alignment.height);
  const uint32_t pitch = G3ComputeTexturePitch(elements, elementBytes, code, offsetWord);
  if (level_offset::Macro::Get(offsetWord)) {
    // Take 100 x 100 texels of 4 bytes, macro and micro tiled. The block-aligned size is 40000
    // bytes, but the pitch is 128 x 4 = 512 and the rows go up from 100 to 112 in tiles of 2048 /
    // 128 = 16, so the slice needs 57344.
    const uint32_t tileRows = kMacroTileBytes / MacroRowBytes(elementBytes, level_offset::Tiling::Get(offsetWord));
    rows = AlignUp(rows, std::max<uint32_t>(tileRows, 1));
  }
  return std::max(aligned, pitch * rows);
}

}  // namespace

void G3GetTextureLayout(GlContext&, const TextureObject& texture, const TextureLevel& level, int& widthAlignment,
                        int& heightAlignment) {
  const std::optional<Alignment> alignment = TextureAlignment(texture, level);
  // The caller's values stay as they were, so it must set them beforehand.
  if (!alignment) return;
  widthAlignment = static_cast<int>(alignment->width);
  heightAlignment = static_cast<int>(alignment->height);
}

uint32_t G3ComputeTextureSize(GlContext&, TextureObject& texture) {
  // A cube map's own level array holds no images; its faces' arrays do.
  TextureLevel** const levels =
      texture.faceLevels[texture.FirstFace()] ? texture.faceLevels[texture.FirstFace()] : texture.levels;
  if (texture.levelCount <= 0 || levels == nullptr) return 0;
  const G3TextureData& data = G3Texture(texture);
  const bool rectangle = texture.targetIndex == kTextureRectangle || texture.targetIndex == kProxyTextureRectangle;
  // A rectangle texture has just one level to size, so its base level setting is ignored.
  const int32_t base = rectangle ? 0 : std::clamp(texture.baseLevel, 0, texture.levelCount - 1);
  const TextureLevel* first = levels[base];
  if (first == nullptr) return 0;
  const Alignment alignment = LayoutOf(texture, *first);
  const uint32_t code = TextureCode(texture, *first);
  const auto bits = static_cast<uint32_t>(first->bitsPerTexel);

  auto width = static_cast<uint32_t>(first->width);
  auto height = static_cast<uint32_t>(first->height);
  auto depth = static_cast<uint32_t>(std::max(first->depth, 1));
  if (rectangle) {
    // Padded to whole blocks first. The object's own offset word decides macro tiling here, as no
    // per-level words are consulted.
    const uint32_t blocks = Ceil(width, alignment.width) * alignment.width;
    const uint32_t rows = Ceil(height, alignment.height) * alignment.height;
    return SliceBytes(blocks, rows, alignment, code, bits, data.offsetWord);
  }
  // The levels keep the base level's tiling mode, and macro tiles only where their own words have them: a level
  // smaller than a macro tile has none.
  const int32_t last = std::min({texture.levelCount - 1, texture.maxLevel, kTextureLevels - 1});
  uint32_t sum = 0;
  for (int32_t level = base; level <= last; ++level) {
    uint32_t word = data.offsetWord;
    // Only the macro bit differs between levels. It changes both the pitch and the row rounding,
    // so a size computed before the level words are set can be too small.
    level_offset::Macro::Set(word, level_offset::Macro::Get(data.levelOffsetWords[level]));
    sum += SliceBytes(width, height, alignment, code, bits, word) * depth;
    width = Halved(width);
    height = Halved(height);
    depth = Halved(depth);
  }
  return texture.targetIndex == kTextureCubeMap || texture.targetIndex == kProxyTextureCubeMap ? sum * kCubeFaces : sum;
}

// Padding is counted in elements for tiled rows and in bytes for linear ones: 100 linear texels of
// 2 bytes take 200 bytes, padded to 224. Macro tiling is tested first because its padding is the
// wider.
uint32_t G3ComputeTexturePitch(uint32_t elements, uint32_t elementBytes, uint32_t texelCode, uint32_t offsetWord) {
  const LevelTiling mode = level_offset::Tiling::Get(offsetWord);
  const uint32_t b = elementBytes;
  if (level_offset::Macro::Get(offsetWord)) {
    switch (mode) {
      case LevelTiling::kMicro: return AlignUp(elements, b <= 2 ? 64 : b == 4 ? 32 : 16) * b;
      case LevelTiling::kSquare: return AlignUp(elements, 32) * b;
      default: return AlignUp(elements, std::max<uint32_t>(256 / std::max<uint32_t>(b, 1), 1)) * b;
    }
  }
  // DXT3 and DXT5 fall through to the linear rule at the end.
  if (mode == LevelTiling::kMicro && !IsDxt35(texelCode)) return AlignUp(elements, b <= 2 ? 8 : b == 4 ? 4 : 2) * b;
  if (mode == LevelTiling::kSquare) return AlignUp(elements, 4) * b;
  return AlignUp(elements * b, kRowAlignmentBytes);
}

uint32_t G3LevelStepBytes(const TextureLevel& level, int widthAlignment, int heightAlignment) {
  // Small levels are padded up, not rounded to a multiple: a 1 x 1 DXT1 level in linear memory
  // steps by 16 x 4 x 4 / 8 = 32 bytes.
  return static_cast<uint32_t>(std::max(level.width, widthAlignment) * std::max(level.height, heightAlignment) *
                               level.bitsPerTexel / 8);
}

uint32_t G3ComputeSliceOffset(GlContext&, const TextureObject& texture, int levelIndex, int slice) {
  // The level must exist and already have its videoOffset; neither is checked.
  const TextureLevel& level = *texture.levels[levelIndex];
  const Alignment alignment = LayoutOf(texture, level);
  const uint32_t bytes = G3LevelStepBytes(level, static_cast<int>(alignment.width), static_cast<int>(alignment.height));
  return level.videoOffset + static_cast<uint32_t>(slice) * bytes;
}

G3SurfaceLevel G3ComputeSurfaceLayout(const G3SurfaceShape& shape, uint32_t width, uint32_t height,
                                      uint32_t levelsBefore) {
  const uint32_t p = shape.bytesPerPixel;
  uint32_t flags = shape.tiling;
  // The six faces of a cube are never macro tiled, whatever the shape asks for.
  if (shape.cubeMap) flags &= ~kG3MacroTiled;
  Alignment tile = (flags & kG3MicroTiled)    ? MicroAlignment(p)
                   : (flags & kG3SquareTiled) ? Alignment{4, 4}
                                              : Alignment{kRowAlignmentBytes / std::max<uint32_t>(p, 1), 1};
  const uint32_t faces = shape.cubeMap ? kCubeFaces : 1;
  // Captures the tile by reference, so it must only be called before the tile is enlarged for
  // macro tiling below.
  const auto levelBytes = [&](uint32_t w, uint32_t h) {
    return std::max(w, tile.width) * std::max(h, tile.height) * p;
  };

  uint32_t sum = 0;
  uint32_t w = width;
  uint32_t h = height;
  for (uint32_t level = 0; level < levelsBefore; ++level) {
    const uint32_t bytes = levelBytes(w, h) * faces;
    // Once cleared, the flag stays cleared for all later levels. For 64 x 64 pixels of 4 bytes the
    // levels take 16384, 4096 and 1024 bytes, so levels 0 and 1 keep macro tiling and level 2
    // loses it at offset 20480.
    if (bytes <= kMacroTileBytes) flags &= ~kG3MacroTiled;
    sum += bytes;
    w = Halved(w);
    h = Halved(h);
  }
  const uint32_t faceBytes = levelBytes(w, h);
  if (faceBytes * faces <= kMacroTileBytes) flags &= ~kG3MacroTiled;
  // A macro tile is 8 x 8 of the smaller tiles. Only the reported width and height use this;
  // offsets and face sizes were already computed from the small tile.
  if (flags & kG3MacroTiled) tile = {tile.width * 8, tile.height * 8};

  G3SurfaceLevel result;
  // The shift can reach 0 for a narrow surface, and the maximum lifts it to one tile.
  result.width = AlignUp(std::max(width >> levelsBefore, tile.width), tile.width);
  result.height = AlignUp(std::max(height >> levelsBefore, tile.height), tile.height);
  result.offset = sum;
  result.flags = flags;
  result.faceBytes = faceBytes;
  for (uint32_t face = 0; face < kCubeFaces; ++face) result.faceOffsets[face] = sum + face * faceBytes;
  return result;
}

uint32_t G3ComputeSurfaceSize(const G3SurfaceShape& shape, uint32_t width, uint32_t height) {
  // Asks for the level after the last one, whose offset is the sum of all before it. A 256 x 64
  // surface has bit_width(320) = 9 levels, from 256 down to 1.
  const uint32_t levels = shape.mipmapped ? static_cast<uint32_t>(std::bit_width(width | height)) : 1;
  return G3ComputeSurfaceLayout(shape, width, height, levels).offset;
}

bool G3LayoutTextureLevels(const G3SurfaceShape& shape, TextureObject& texture, uint32_t bufferOffset) {
  G3TextureData& data = G3Texture(texture);
  const TextureLevel* first = texture.levels ? texture.levels[0] : nullptr;
  if (first == nullptr) return true;
  const int32_t levels = std::min(texture.levelCount, kTextureLevels);
  for (int32_t i = 0; i < levels; ++i) {
    // Each level is laid out anew from level 0's size, so sizes recorded in the other levels do
    // not matter.
    const G3SurfaceLevel layout = G3ComputeSurfaceLayout(
        shape, static_cast<uint32_t>(first->width), static_cast<uint32_t>(first->height), static_cast<uint32_t>(i));
    const uint32_t offset = bufferOffset + layout.offset;
    if (TextureLevel* level = texture.levels[i]) level->videoOffset = offset;
    const LevelTiling mode = (layout.flags & kG3SquareTiled)  ? LevelTiling::kSquare
                             : (layout.flags & kG3MicroTiled) ? LevelTiling::kMicro
                                                              : LevelTiling::kLinear;
    uint32_t& word = data.levelOffsetWords[i];
    // Replaces the address bits and keeps the other fields; macro and tiling are then set from
    // what survives at this level. The word is written even where the level itself is missing.
    word = (word & ~level_offset::kAddressMask) | (offset & level_offset::kAddressMask);
    level_offset::Macro::Set(word, (layout.flags & kG3MacroTiled) != 0);
    level_offset::Tiling::Set(word, mode);
  }
  // Sizing and alignment read the mode from this word, so it must follow level 0.
  data.offsetWord = data.levelOffsetWords[0];
  return true;
}

}  // namespace zrv::gl
