/*
 * Turns a texture object's GL settings and levels into the values of its G4TextureData, works out
 * how many bytes the levels take, and copies texels from the levels' images to their places.
 * G4ComputeTextureSize and the three upload walks share PlacedBytes, so the size and the places
 * follow one rule: levels start on pages, and with tiling the small ones share one tail. The walks
 * write a level's place with Place before they run its loadProc, because G4LoadTextureLevel copies
 * to whatever address the level holds at that moment. The record's tiled word picks the copy, so
 * G4SetTextureFormat has to run before a load.
 */
#include "opengl/layers/g4/texture/textures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "opengl/base/call_if_set.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/surface/address.h"
#include "opengl/lwp/format_codes.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/shared_section.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/texture_target.h"
#include "opengl/texture/texel/wrap.h"

namespace zrv::gl {
namespace {

using namespace g4;

constexpr uint32_t kRowAlignment = 32;  // Texels.
constexpr uint32_t kPageBytes = 4096;
constexpr uint32_t kCubeFaces = 6;
constexpr uint32_t kBlockEdge = 4;
constexpr uint32_t kLargestAnisotropyIndex = 4;
// Every format packs the same tail: its side is 16 texels.
constexpr uint32_t kSizeShift = 0;

constexpr uint32_t kFirstBlockKind = 11;  // Blocks of four by four texels, eight bytes each.
constexpr uint32_t kSmallBlockKind = 11;
constexpr uint32_t kLastBlockKind = 13;
// Bounds kFormatCodes; a new kind needs this raised and an entry added to the table.
constexpr uint32_t kLastKnownKind = 14;

// Indexed by a level's texelCode, so the order is fixed. The three DXT entries sit at 11 to 13,
// the range that CopyOf treats as blocks.
constexpr std::array<uint32_t, kLastKnownKind + 1> kFormatCodes{
    kLwpTexLuminance8, kLwpTexAlpha8,   kLwpTexIntensity8,  kLwpTexLuminanceAlpha88,
    kLwpTex565Bgrx,    kLwpTex4444Bgra, kLwpTex1555Bgra,    kLwpTex8888Bgra,
    kLwpTex8888Bgrx,   kLwpTex8888,     kLwpTex8888Rgbx,    kLwpTexDxt1,
    kLwpTexDxt3,       kLwpTexDxt5,     kLwpTexSigned88Rgxx};

enum Dimension : uint32_t { kDimension1D = 0, kDimension2D = 1, kDimension3D = 2, kDimensionCube = 3 };

// Works for any nonzero step, not only powers of two: 33 with step 32 gives (33 + 31) / 32 * 32 =
// 64. The sum is taken in 32 bits, so value + step - 1 has to fit.
uint32_t RoundUp(uint32_t value, uint32_t step) { return (value + step - 1) / step * step; }
// Rounds up and stops at 1: 5 gives 3, then 2, then 1.
uint32_t Half(uint32_t value) { return std::max<uint32_t>((value + 1) / 2, 1); }

bool Tiling(const GlContext& ctx) { return ctx.textureSettings->textureMicroTiling; }

// Targets without a case of their own count as 2D, the rectangle among them; G4SetTextureFormat
// marks that one through nonPowerOfTwo.
uint32_t DimensionOf(const TextureObject& texture) {
  switch (texture.targetIndex) {
    case kTexture3D: return kDimension3D;
    case kTextureCubeMap: return kDimensionCube;
    case kTexture1D: return kDimension1D;
    default: return kDimension2D;
  }
}

// The index of the last level, held back by the parameter, by the levels present and by the
// array's length. A levelCount of 0 gives -1, so loops that start at a base of 0 or more do not
// run.
int32_t LastUsable(const TextureObject& texture) {
  return std::min({texture.maxLevel, texture.levelCount - 1, static_cast<int32_t>(kTextureLevels) - 1});
}

// Faces are counted from 1 in faceLevels, so a cube map is judged by the levels of face 1,
// whichever face `levels` points to at the time.
TextureLevel** FirstFaceLevels(const TextureObject& texture) {
  return texture.IsCubeMap() ? texture.faceLevels[1] : texture.levels;
}

// Where maxLevel is the limit, the span is the number of steps from the base to it: base 1,
// maxLevel 3 and ten levels give a count of 3 and a span of 2. A maxLevel below the base leaves
// one level, a span of 0.
void SetLevelRange(const TextureObject& texture, G4TextureData& data) {
  const int32_t base = std::max(texture.baseLevel, 0);
  int32_t count = texture.levelCount;
  if (count >= texture.maxLevel - base + 1) count = texture.maxLevel < base ? 1 : texture.maxLevel - base + 1;
  data.baseLevel = static_cast<uint32_t>(base);
  // The floor of 0 matters for a texture without levels, whose count - 1 is -1 and would become a
  // huge number in the cast.
  data.levelSpan = static_cast<uint32_t>(std::max(std::min(texture.maxLevel, count - 1), 0));
}

void SetWrap(TextureObject& texture, uint32_t axis, GLenum mode) {
  G4TextureDataOf(texture).wrap[axis] = G4WrapCodeOf(mode);
}

// Stores 0 for no anisotropy and the logarithm plus one otherwise. The forced setting counts only
// for a texture that asks for none itself: forced 8 has a bit width of 4, so index 3 and a stored
// 4; forced 6 rounds down to index 2 and stores 3.
void SetAnisotropy(const GlContext& ctx, const TextureObject& texture, G4TextureData& data) {
  int32_t index = texture.anisotropyLog2;
  if (index == 0 && !ctx.textureSettings->forceAnisotropy) {
    data.anisotropy = 0;
    return;
  }
  if (index == 0) {
    const auto forced = static_cast<uint32_t>(std::max(ctx.textureSettings->forcedAnisotropy, 1.0f));
    index = std::bit_width(forced) - 1;
  }
  // An index outside 0 to 4 leaves the value that the record had.
  if (index >= 0 && index <= static_cast<int32_t>(kLargestAnisotropyIndex)) data.anisotropy = index + 1;
}

// The bytes of one level as placed: a full level (or any level without tiling) whole, the tail once.
struct LevelSizes {
  uint32_t full;   // Levels before this one are full.
  uint32_t shift;  // Of the format.
  bool tiling;
};

uint32_t PlacedBytes(const LevelSizes& sizes, uint32_t index, uint32_t width, uint32_t height, uint32_t depth,
                     uint32_t bitsPerTexel) {
  // The products are taken in 64 bits, since texels times bits can pass 32 bits before the
  // division by 8.
  const uint64_t rowTexels = RoundUp(width, kRowAlignment);
  if (!sizes.tiling || index < sizes.full) {
    // The slices of a full level are rounded to pages together. A level of 16 by 16 texels at 32
    // bits has rows padded to 32 texels, 2048 bytes in all, and takes one page of 4096.
    return RoundUp(static_cast<uint32_t>(rowTexels * height * depth * bitsPerTexel / 8), kPageBytes);
  }
  // The space of these levels was counted with the level at index `full`, which owns the tail.
  if (index > sizes.full) return 0;
  const uint64_t tail = rowTexels * RoundUp(height, kRowAlignment) * bitsPerTexel / 8;
  // In the tail each slice is rounded to whole pages by itself, then multiplied by the depth, so
  // that each slice has a tail of its own.
  return RoundUp(static_cast<uint32_t>(tail), kPageBytes) * depth;
}

// Sizes from PlacedBytes are whole pages already, so the padding is 0 unless the placement began
// off a page: offset 6000 plus 4096 is 10096, and 2192 more bring it to 12288. A null address
// stays null while the offset still moves.
void Advance(VideoPlacement& placement, uint32_t bytes) {
  placement.offset += bytes;
  if (placement.address != nullptr) placement.address += bytes;
  // The next level starts on a page; the processor's address moves by as much as the card's.
  const uint32_t padding = (kPageBytes - placement.offset % kPageBytes) % kPageBytes;
  placement.offset += padding;
  if (placement.address != nullptr) placement.address += padding;
}

// The full levels are counted from the base level's size, so the indexes compared with `full` have
// to be relative to the base too.
LevelSizes SizesOf(const GlContext& ctx, const TextureLevel& base) {
  return {G4CountFullMipLevels(kSizeShift, static_cast<uint32_t>(base.width), static_cast<uint32_t>(base.height)),
          kSizeShift, Tiling(ctx)};
}

// Goes by the level's own width, height and depth, whereas G4ComputeTextureSize halves the base's.
// A depth of 0 counts as one slice.
uint32_t LevelBytes(const LevelSizes& sizes, const TextureLevel& level, int32_t index, int32_t base) {
  return PlacedBytes(sizes, static_cast<uint32_t>(index - base), static_cast<uint32_t>(level.width),
                     static_cast<uint32_t>(level.height), static_cast<uint32_t>(std::max(level.depth, 1)),
                     static_cast<uint32_t>(level.bitsPerTexel));
}

// Levels after the tail's own lie in it: they are placed where it starts, not past it, where other memory begins.
bool BeyondTail(const LevelSizes& sizes, int32_t index, int32_t base) {
  // With base 1 and five full levels, level 6 owns the tail and level 7 is the first beyond it.
  // The index must not be below the base, as the difference is cast to unsigned.
  return sizes.tiling && static_cast<uint32_t>(index - base) > sizes.full;
}

void Place(TextureLevel& level, VideoPlacement placement) {
  level.videoOffset = placement.offset;
  level.videoAddress = placement.address;
}

// Passes on the dirty rectangle as it stands, so ResetDirtyRegion may only come after this.
void Load(GlContext& ctx, TextureObject& texture, TextureLevel& level, int32_t index) {
  CallIfSet(level.loadProc, ctx, texture, level, index, level.dirtyX, level.dirtyY, level.dirtyWidth,
            level.dirtyHeight);
}

}  // namespace

// The texture must already have its record, as layerData is dereferenced directly. The record
// stays writable even through a const texture.
G4TextureData& G4TextureDataOf(const TextureObject& texture) { return *static_cast<G4TextureData*>(texture.layerData); }

// The old mirror-clamp values share the codes of the newer ones. Everything without a case becomes
// clamp to border.
WrapCode G4WrapCodeOf(GLenum mode) {
  switch (mode) {
    case GL_REPEAT: return WrapCode::kRepeat;
    case GL_MIRRORED_REPEAT: return WrapCode::kMirroredRepeat;
    case GL_CLAMP_TO_EDGE: return WrapCode::kClampToEdge;
    case kOldMirrorClampToEdge:
    case GL_MIRROR_CLAMP_TO_EDGE_ZRV: return WrapCode::kMirrorOnceToEdge;
    case GL_CLAMP: return WrapCode::kClamp;
    case kOldMirrorClamp:
    case GL_MIRROR_CLAMP_ZRV: return WrapCode::kMirrorOnce;
    default: return WrapCode::kClampToBorder;
  }
}

// This is also where the record's anisotropy is refreshed, so a change of the texture's anisotropy
// reaches the record only through this call. A filter that is not in the table leaves both filter
// words as they were.
void G4SetTextureMinFilter(GlContext& ctx, TextureObject& texture, GLenum filter) {
  G4TextureData& data = G4TextureDataOf(texture);
  struct Row {
    GLenum filter;
    uint32_t min;
    uint32_t mip;
  };
  // Linear is 1 both within a level and between levels, so GL_LINEAR_MIPMAP_NEAREST gives 1 and 0.
  // The two filters without mipmaps carry kNoMipFilter.
  constexpr Row kRows[] = {{GL_NEAREST, 0, kNoMipFilter},     {GL_LINEAR, 1, kNoMipFilter},
                           {GL_NEAREST_MIPMAP_NEAREST, 0, 0}, {GL_LINEAR_MIPMAP_NEAREST, 1, 0},
                           {GL_NEAREST_MIPMAP_LINEAR, 0, 1},  {GL_LINEAR_MIPMAP_LINEAR, 1, 1}};
  for (const Row& row : kRows) {
    if (row.filter == filter) {
      data.minFilter = row.min;
      data.mipFilter = row.mip;
    }
  }
  SetAnisotropy(ctx, texture, data);
}

void G4SetTextureMagFilter(GlContext&, TextureObject& texture, GLenum filter) {
  if (filter == GL_NEAREST) G4TextureDataOf(texture).magFilter = 0;
  if (filter == GL_LINEAR) G4TextureDataOf(texture).magFilter = 1;
}

void G4SetTextureWrapS(GlContext&, TextureObject& texture, GLenum mode) { SetWrap(texture, 0, mode); }
void G4SetTextureWrapT(GlContext&, TextureObject& texture, GLenum mode) { SetWrap(texture, 1, mode); }
void G4SetTextureWrapR(GlContext&, TextureObject& texture, GLenum mode) { SetWrap(texture, 2, mode); }

// Replays the object's stored parameters through the single setters. The format and the level
// addresses are not touched; they come from G4SetTextureFormat and G4SetTextureLevelOffset.
void G4ApplyTextureParameters(GlContext& ctx, TextureObject& texture) {
  G4SetTextureMagFilter(ctx, texture, texture.magFilter);
  G4SetTextureMinFilter(ctx, texture, texture.minFilter);
  G4SetTextureWrapS(ctx, texture, texture.wrapS);
  G4SetTextureWrapT(ctx, texture, texture.wrapT);
  G4SetTextureWrapR(ctx, texture, texture.wrapR);
  SetLevelRange(texture, G4TextureDataOf(texture));
}

// Fills in the words of one level and, from that same level, those of the whole texture. Without
// the level nothing changes.
void G4SetTextureFormat(GlContext& ctx, TextureObject& texture, int levelIndex) {
  G4TextureData& data = G4TextureDataOf(texture);
  if (levelIndex < 0 || levelIndex >= static_cast<int>(kTextureLevels) || texture.levels == nullptr) return;
  const TextureLevel* level = texture.levels[levelIndex];
  if (level == nullptr) return;
  // A code past the table keeps the format already in the record.
  if (uint32_t{level->texelCode} <= kLastKnownKind) data.format = kFormatCodes[level->texelCode];
  data.tiled = Tiling(ctx) ? 1 : 0;
  data.levelWidth[levelIndex] = static_cast<uint32_t>(level->width);
  data.levelHeight[levelIndex] = static_cast<uint32_t>(level->height);
  // The pitch is that of the padded row: 100 texels of four bytes become 128 texels, 512 bytes.
  data.levelPitchBytes[levelIndex] =
      RoundUp(static_cast<uint32_t>(level->width), kRowAlignment) * static_cast<uint32_t>(level->bytesPerTexel);
  data.dimension = DimensionOf(texture);
  data.nonPowerOfTwo = texture.targetIndex == kTextureRectangle ? 1 : 0;
  SetLevelRange(texture, data);
}

// Reads the videoOffset that Place wrote, so it has to follow Place. One address is kept for each
// level; for a cube map it is the first face's, and the other faces lie after it.
void G4SetTextureLevelOffset(GlContext&, TextureObject& texture, int levelIndex) {
  if (levelIndex < 0 || levelIndex >= static_cast<int>(kTextureLevels)) return;
  const TextureLevel* level = FirstFaceLevels(texture)[levelIndex];
  if (level != nullptr) G4TextureDataOf(texture).levelAddress[levelIndex] = level->videoOffset;
}

void G4SetTextureLevelRange(GlContext&, TextureObject& texture) { SetLevelRange(texture, G4TextureDataOf(texture)); }

// Example without tiling: 64 by 64 texels at 32 bits with seven levels take 16384 bytes for the
// first and a page of 4096 for each of the other six, 40960 in all. Without a base level the size
// is 0.
uint32_t G4ComputeTextureSize(GlContext& ctx, TextureObject& texture) {
  TextureLevel** levels = FirstFaceLevels(texture);
  const int32_t base = std::max(texture.baseLevel, 0);
  if (levels == nullptr || base >= static_cast<int32_t>(kTextureLevels) || levels[base] == nullptr) return 0;
  const TextureLevel& first = *levels[base];
  const LevelSizes sizes = SizesOf(ctx, first);
  uint32_t width = static_cast<uint32_t>(first.width);
  uint32_t height = static_cast<uint32_t>(first.height);
  uint32_t depth = static_cast<uint32_t>(std::max(first.depth, 1));
  uint64_t total = 0;
  for (int32_t index = base; index <= LastUsable(texture); ++index) {
    total += PlacedBytes(sizes, static_cast<uint32_t>(index - base), width, height, depth,
                         static_cast<uint32_t>(first.bitsPerTexel));
    width = Half(width);
    height = Half(height);
    // Only a 3D texture loses depth from level to level.
    if (texture.targetIndex == kTexture3D) depth = Half(depth);
  }
  // Each face has its own full levels and its own tail.
  if (texture.IsCubeMap()) total *= kCubeFaces;
  // A total too large for the result is held at the largest value instead of wrapping round to a
  // small one.
  return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
}

namespace {

// The part of a level that a load copies: its texels' size, the source's row, and the rectangle in texels.
struct LevelCopy {
  uint32_t unit;
  // The step from one source row to the next; the bytes copied from each row are copyWidth * unit.
  uint32_t rowBytes;
  uint32_t copyWidth;
  uint32_t rows;
  uint32_t pitchTexels;
  int x, y;
};

// A negative width or height becomes 0, which G4LoadTextureLevel takes as nothing to copy.
LevelCopy CopyOf(const TextureLevel& level, int x, int y, int width, int height) {
  const uint32_t kind = level.texelCode;
  LevelCopy copy{static_cast<uint32_t>(level.bytesPerTexel),
                 static_cast<uint32_t>(level.width) * static_cast<uint32_t>(level.bytesPerTexel),
                 static_cast<uint32_t>(std::max(width, 0)),
                 static_cast<uint32_t>(std::max(height, 0)),
                 RoundUp(static_cast<uint32_t>(level.width), kRowAlignment),
                 x,
                 y};
  if (kind >= kFirstBlockKind && kind <= kLastBlockKind) {
    // Blocks of four by four texels, moved whole, as texels of two bytes (eight-byte blocks) or of one.
    const uint32_t across = std::max<uint32_t>(static_cast<uint32_t>(level.width) / kBlockEdge, 1);
    // A level smaller than a block still holds one. In full, 64 by 64 texels of the small kind are
    // 16 rows of 16 blocks: 128 bytes a row, copied as 64 units of two bytes.
    copy.rows = std::max<uint32_t>(static_cast<uint32_t>(level.height) / kBlockEdge, 1);
    copy.unit = kind == kSmallBlockKind ? 2 : 1;
    copy.rowBytes = across * (kind == kSmallBlockKind ? 8 : 16);
    copy.copyWidth = copy.rowBytes / copy.unit;
    copy.pitchTexels = RoundUp(copy.copyWidth, kRowAlignment);
    // The whole level moves, so the start of the rectangle is dropped along with its size.
    copy.x = 0;
    copy.y = 0;
  }
  return copy;
}

void CopyLinearRows(GlContext& ctx, const TextureLevel& level, const LevelCopy& copy, const std::byte* source) {
  const uint32_t pitchBytes = copy.pitchTexels * copy.unit;
  std::byte* destination = level.videoAddress + size_t{pitchBytes} * static_cast<uint32_t>(copy.y) +
                           size_t{copy.unit} * static_cast<uint32_t>(copy.x);
  const uint32_t copyBytes = copy.copyWidth * copy.unit;
  // One copy will do only if the source rows, the copied part and the destination rows are equally
  // long. At four bytes a texel, a full row of 64 texels is 256 bytes on every side, but one of 20
  // has 80 bytes against a pitch of 128 and goes row by row.
  if (copy.rowBytes == copyBytes && copyBytes == pitchBytes) {
    ctx.procs->CopyMemoryBlock(destination, source, size_t{copyBytes} * copy.rows);
    return;
  }
  for (uint32_t row = 0; row < copy.rows; ++row) {
    ctx.procs->CopyMemoryBlock(destination + size_t{row} * pitchBytes, source + size_t{row} * copy.rowBytes, copyBytes);
  }
}

// Where in the packed tail of small levels this level lies, when the device tiles textures.
G4MipTailOffset TailOffsetOf(GlContext& ctx, TextureObject& texture, const TextureLevel& level, int levelIndex) {
  if (!Tiling(ctx)) return {};
  const TextureLevel* base = FirstFaceLevels(texture)[std::max(texture.baseLevel, 0)];
  // The tail's layout follows from the base level's size; this level's own size stands in if the
  // base is missing.
  const uint32_t baseWidth = base != nullptr ? static_cast<uint32_t>(base->width) : static_cast<uint32_t>(level.width);
  const uint32_t baseHeight =
      base != nullptr ? static_cast<uint32_t>(base->height) : static_cast<uint32_t>(level.height);
  return G4GetMipTailOffset(static_cast<uint32_t>(levelIndex - std::max(texture.baseLevel, 0)), kSizeShift, baseWidth,
                            baseHeight, 0);
}

// Goes texel by texel, since neighbours in a row need not be neighbours in a tiled surface.
void CopyTiledTexels(const TextureLevel& level, const LevelCopy& copy, const G4MipTailOffset& tail,
                     const std::byte* source) {
  const G4AddressState state =
      G4InitAddressState(kG4MemoryPipes, static_cast<int32_t>(copy.unit * kG4PixelsPerTile), copy.pitchTexels,
                         RoundUp(static_cast<uint32_t>(level.height), kRowAlignment), 1, 0);
  // Texels of every size are copied: the address gives where each one starts.
  for (uint32_t row = 0; row < copy.rows; ++row) {
    for (uint32_t column = 0; column < copy.copyWidth; ++column) {
      // A level inside the tail has the tail's start as its videoAddress; tail.x and tail.y shift
      // its texels to its own part.
      const uint64_t offset = G4GetSurfaceAddress(static_cast<uint32_t>(copy.x) + column + tail.x,
                                                  static_cast<uint32_t>(copy.y) + row + tail.y, state);
      std::memcpy(level.videoAddress + offset, source + size_t{row} * copy.rowBytes + size_t{column} * copy.unit,
                  copy.unit);
    }
  }
}

}  // namespace

void G4LoadTextureLevel(GlContext& ctx, TextureObject& texture, TextureLevel& level, int levelIndex, int x, int y,
                        int width, int height) {
  // A level without an image or without an address for the processor is passed over silently.
  if (level.image == nullptr || level.videoAddress == nullptr) return;
  // What has been drawn with the old texels may still be on its way.
  if (texture.memory != nullptr && texture.memory->inUse == TEXMEM_DIRTY) ctx.procs->FlushForCpuAccess(ctx);
  const LevelCopy copy = CopyOf(level, x, y, width, height);
  if (copy.unit == 0 || copy.copyWidth == 0 || copy.rows == 0) return;
  // The image holds the whole level, so the rectangle's corner is an offset in it as well: x 4 and
  // y 2 in rows of 256 bytes with four-byte texels start at byte 528.
  const std::byte* source = level.image + size_t{copy.rowBytes} * static_cast<uint32_t>(copy.y) +
                            size_t{copy.unit} * static_cast<uint32_t>(copy.x);
  if (G4TextureDataOf(texture).tiled == 0) {
    CopyLinearRows(ctx, level, copy, source);
  } else {
    CopyTiledTexels(level, copy, TailOffsetOf(ctx, texture, level, levelIndex), source);
  }
}

namespace {

// Walks the levels from the base to the last usable one, each at its place, and counts them as loaded. The levels
// after the packed tail's own lie in the tail. `load` loads one level at the place given, which it takes that many
// bytes of.
template <typename LoadLevel>
void LoadLevels(GlContext& ctx, TextureObject& texture, VideoPlacement placement, LoadLevel load) {
  const int32_t base = std::max(texture.baseLevel, 0);
  const int32_t last = LastUsable(texture);
  if (base > last || texture.levels[base] == nullptr) return;
  const LevelSizes sizes = SizesOf(ctx, *texture.levels[base]);
  VideoPlacement tail = placement;
  int32_t loaded = 0;
  for (int32_t index = base; index <= last; ++index) {
    TextureLevel* level = texture.levels[index];
    // The walk ends at the first gap, and the levels after it are neither loaded nor counted.
    if (level == nullptr || level->loadProc == nullptr) break;
    // `tail` holds the place of the level before this one. The level that owns the tail has
    // already moved the placement past it, so each later level goes back, and having 0 bytes it
    // moves nothing on.
    if (BeyondTail(sizes, index, base)) placement = tail;
    tail = placement;
    const uint32_t bytes = LevelBytes(sizes, *level, index, base);
    load(*level, index, placement, bytes);
    if (bytes != 0) Advance(placement, bytes);
    ++loaded;
  }
  texture.loadedLevelCount = loaded;
}

// The dirty slices of a level one by one, each at its own place within the level's.
void LoadDirtySlices(GlContext& ctx, TextureObject& texture, TextureLevel& level, int32_t index,
                     VideoPlacement placement, uint32_t levelBytes) {
  const uint32_t depth = static_cast<uint32_t>(std::max(level.depth, 1));
  const uint32_t sliceBytes = levelBytes / depth;
  const size_t imageSliceBytes =
      static_cast<size_t>(level.texelCount2D) * static_cast<uint32_t>(level.bitsPerTexel) / 8;
  std::byte* const image = level.image;
  for (int32_t z = level.dirtyZ; z < level.dirtyZ + level.dirtyDepth; ++z) {
    // A load copies one flat rectangle, so both ends move for each slice: in a level of 65536
    // bytes with four slices, slice 2 goes 32768 bytes past the level's start.
    Place(level,
          {placement.offset + sliceBytes * static_cast<uint32_t>(z),
           placement.address != nullptr ? placement.address + size_t{sliceBytes} * static_cast<uint32_t>(z) : nullptr});
    level.image = image + imageSliceBytes * static_cast<uint32_t>(z);
    Load(ctx, texture, level, index);
  }
  // The level gets its own image pointer back, but its place stays at the last slice loaded;
  // G4UploadTextureImage puts that right.
  level.image = image;
}

}  // namespace

void G4LoadTextureMipChain(GlContext& ctx, TextureObject& texture, VideoPlacement placement) {
  LoadLevels(ctx, texture, placement, [&](TextureLevel& level, int32_t index, VideoPlacement at, uint32_t) {
    // The order counts: the record's address and the load both read the place, and the load needs
    // the dirty region that the reset clears.
    Place(level, at);
    ctx.layerTextures->SetTextureLevelOffset(ctx, texture, index);
    Load(ctx, texture, level, index);
    level.ResetDirtyRegion();
  });
}

void G4UploadTextureImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement) {
  LoadLevels(ctx, texture, placement, [&](TextureLevel& level, int32_t index, VideoPlacement at, uint32_t bytes) {
    LoadDirtySlices(ctx, texture, level, index, at, bytes);
    level.ResetDirtyRegion();
    // The slices have moved the place, so the level's start is written again before
    // SetTextureLevelOffset reads it.
    Place(level, at);
    ctx.layerTextures->SetTextureLevelOffset(ctx, texture, index);
  });
}

// Has a walk of its own because the faces of one level lie side by side before the next level
// starts.
void G4UploadTextureSubImage(GlContext& ctx, TextureObject& texture, VideoPlacement placement) {
  const int32_t base = std::max(texture.baseLevel, 0);
  const int32_t last = LastUsable(texture);
  TextureLevel** const first = texture.faceLevels[1];
  if (base > last || first == nullptr || first[base] == nullptr) return;
  const LevelSizes sizes = SizesOf(ctx, *first[base]);
  TextureLevel** const current = texture.levels;
  VideoPlacement tail = placement;
  uint32_t tailFaceBytes = 0;
  int32_t loaded = 0;
  for (int32_t index = base; index <= last && first[index] != nullptr; ++index) {
    uint32_t faceBytes = LevelBytes(sizes, *first[index], index, base);
    // Each face's later levels share that face's tail.
    if (BeyondTail(sizes, index, base)) {
      // The faces' tails are a fixed step apart. If the level that owns the tail put its faces at
      // P, P + 4096 and so on, the next level starts at P again and takes the same steps, although
      // its own size is 0.
      placement = tail;
      faceBytes = tailFaceBytes;
    }
    tail = placement;
    tailFaceBytes = faceBytes;
    for (int32_t face = 1; face < texture.faceCount; ++face) {
      // `levels` follows the face being loaded, and the caller's pointer is put back after the
      // walk.
      texture.levels = texture.faceLevels[face];
      TextureLevel* level = texture.levels[index];
      if (level == nullptr) continue;
      Place(*level, placement);
      if (face == 1) ctx.layerTextures->SetTextureLevelOffset(ctx, texture, index);
      Load(ctx, texture, *level, index);
      level->ResetDirtyRegion();
      if (faceBytes != 0) Advance(placement, faceBytes);
    }
    ++loaded;
  }
  texture.levels = current;
  texture.loadedLevelCount = loaded;
}

// Window coordinates carry kWindowOrigin, which is taken off first. With a pitch of 4096 and four
// bytes a pixel, the point 10 right of and 2 below the origin lies at byte 8232.
std::byte* G4GetDepthAddress(GlContext&, const DrawableBuffer& surface, int x, int y) {
  return surface.address + ptrdiff_t{y - kWindowOrigin} * surface.pitchBytes +
         ptrdiff_t{x - kWindowOrigin} * surface.bytesPerPixel;
}

}  // namespace zrv::gl
