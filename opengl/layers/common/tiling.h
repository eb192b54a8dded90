// Where a pixel lies in a surface, linear or tiled, for the first two generations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "opengl/base/surface_format.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;

// A micro tile interleaves 16 bytes of two rows. A macro tile is 256 bytes of eight rows, or of eight such pairs.
inline constexpr uint32_t kMicroTileBytes = 16;
inline constexpr uint32_t kMicroTileRows = 2;
inline constexpr uint32_t kMacroTileBytes = 256;
inline constexpr uint32_t kMacroTileRows = 8;

// The arrangement of a colour surface or a texture level.
struct TileLayout {
  uint32_t pitch = 0;  // The bytes of one row.
  uint32_t tiling = 0;

  constexpr bool Micro() const { return (tiling & kMicroTiled) != 0; }
  constexpr bool Macro() const { return (tiling & kMacroTiled) != 0; }

  // A surface takes a whole number of these.
  constexpr uint32_t TileRows() const { return (Micro() ? kMicroTileRows : 1) * (Macro() ? kMacroTileRows : 1); }

  // How many bytes of a row lie together in memory, from `byte` on.
  constexpr uint32_t RunAt(uint32_t byte) const {
    const uint32_t run = Micro() ? kMicroTileBytes : Macro() ? kMacroTileBytes : pitch;
    return run - byte % run;
  }

  constexpr size_t OffsetOf(uint32_t byte, uint32_t row) const {
    size_t stride = pitch;
    if (Micro()) {
      byte =
          (byte / kMicroTileBytes * kMicroTileRows + row % kMicroTileRows) * kMicroTileBytes + byte % kMicroTileBytes;
      row /= kMicroTileRows;
      stride *= kMicroTileRows;
    }
    if (!Macro()) return row * stride + byte;

    const size_t tilesPerRow = stride / kMacroTileBytes;
    const uint32_t tileRow = row / kMacroTileRows;
    // Tiles above one another are kept in different memory banks.
    const bool swapped = tilesPerRow % 2 == 0 && tileRow % 2 == 1;
    const size_t tile = (tileRow * tilesPerRow + byte / kMacroTileBytes) ^ (swapped ? 1 : 0);
    return (tile * kMacroTileRows + row % kMacroTileRows) * kMacroTileBytes + byte % kMacroTileBytes;
  }
};

// Depth surfaces have tiles of their own.
size_t TiledDepthOffset(uint32_t bytesPerPixel, uint32_t pitchPixels, uint32_t x, uint32_t y);

// The words of a depth buffer's tile status, which a fast clear sets all at once.
uint32_t HwTileStatusWords(const DrawableBuffer& depth, bool compressed);

// In device coordinates.
std::byte* G1GetPixelAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y);
std::byte* G1GetDepthAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y);
// In window coordinates.
std::byte* G1SurfaceDepthAddress(Drawable& drawable, const DrawableBuffer& buffer, int x, int y);

}  // namespace zrv::gl
