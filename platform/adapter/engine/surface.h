// A surface as the engines address it: linear or tiled, anywhere that the chip can reach.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "platform/adapter/chip.h"

namespace sim {

// The right and bottom edges lie outside.
struct Box {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  Box Intersect(const Box& other) const;
  bool operator==(const Box&) const = default;
};

// A pitch of `bytes`-sized pixels in pixels: a shift where the size is a power of two, as it nearly always is.
inline uint32_t PitchInPixels(uint32_t pitch, uint32_t bytes) {
  return bytes != 0 && (bytes & (bytes - 1)) == 0 ? pitch >> std::countr_zero(bytes) : pitch / bytes;
}

struct Surface {
  static constexpr uint32_t kMacroTiled = 1;
  static constexpr uint32_t kMicroTiled = 2;
  static constexpr uint32_t kSquareMicroTiled = 4;  // Only where `placeOf` knows it.

  // Where a tiled pixel lies from the surface's address, for a generation whose tiles are not the first two's.
  using PixelPlace = uint32_t (*)(const Surface& surface, uint32_t x, uint32_t y);

  uint32_t address = 0;
  uint32_t pitch = 0;  // Bytes.
  uint32_t tiling = 0;
  uint32_t bytesPerPixel = 0;
  PixelPlace placeOf = nullptr;

  // Where the byte `byte` of row `row` lies, from the surface's address.
  uint32_t OffsetOf(uint32_t byte, uint32_t row) const;

  // Both move the pixels from (x, y) rightwards, and record a fault when they are not all in mapped memory.
  bool ReadRow(const Chip& chip, uint32_t x, uint32_t y, std::span<uint8_t> pixels) const;
  bool WriteRow(const Chip& chip, uint32_t x, uint32_t y, std::span<const uint8_t> pixels) const;
  // Where pixel (x, y) starts, from the surface's address.
  uint32_t OffsetOfPixel(uint32_t x, uint32_t y) const {
    return tiling == 0 ? y * pitch + x * bytesPerPixel : OffsetOfTiledPixel(x, y);
  }
  uint32_t OffsetOfTiledPixel(uint32_t x, uint32_t y) const;
};

// OffsetOfPixel of a surface whose place has no `placeOf`, taken apart into what the row gives and what the column
// adds to it, so that the pixels of two rows and two columns need two of each, and the tiling's steps worked out once
// for the surface as shifts and masks. A micro tile's second row lies 16 bytes on, in the same tile, and its row pairs
// are the rows below; a macro tile row of an even count of tiles swaps its tiles in pairs below every other one.
class PixelPlaces {
 public:
  struct Row {
    uint32_t offset = 0;
    uint32_t swap = 0;  // What the row's tiles swap by.
  };

  explicit PixelPlaces(const Surface& surface) : bytes_(surface.bytesPerPixel), rowStride_(surface.pitch) {
    const bool micro = (surface.tiling & Surface::kMicroTiled) != 0;
    const bool macro = (surface.tiling & Surface::kMacroTiled) != 0;
    if (micro) {
      pairShift_ = 1;
      pairMask_ = 1;
      columnLowMask_ = kMicroBytes - 1;
      columnShift_ = 1;
      rowStride_ *= 2;
    }
    if (macro) {
      const uint32_t tilesPerRow = rowStride_ / kMacroBytes;
      tileRowShift_ = 3;
      rowStride_ = tilesPerRow * kMacroRows * kMacroBytes;
      inTileMask_ = kMacroRows - 1;
      inTileStride_ = kMacroBytes;
      swapMask_ = tilesPerRow % 2 == 0 ? 1 : 0;
      tileLowMask_ = kMacroBytes - 1;
      tileShift_ = 3;
    }
  }

  Row OfRow(uint32_t y) const {
    const uint32_t row = y >> pairShift_;
    const uint32_t tileRow = row >> tileRowShift_;
    return {tileRow * rowStride_ + (row & inTileMask_) * inTileStride_ + ((y & pairMask_) << 4),
            (tileRow & swapMask_) * kMacroRows * kMacroBytes};
  }
  uint32_t InRow(uint32_t x, const Row& row) const {
    uint32_t byte = x * bytes_;
    byte = ((byte & ~columnLowMask_) << columnShift_) + (byte & columnLowMask_);
    return row.offset + ((((byte & ~tileLowMask_) << tileShift_)) ^ row.swap) + (byte & tileLowMask_);
  }

 private:
  static constexpr uint32_t kMicroBytes = 16;
  static constexpr uint32_t kMacroBytes = 256;
  static constexpr uint32_t kMacroRows = 8;

  uint32_t bytes_;
  uint32_t rowStride_;  // Of a row, or of a row of macro tiles.
  uint32_t pairShift_ = 0, pairMask_ = 0;
  uint32_t tileRowShift_ = 0, inTileMask_ = 0, inTileStride_ = 0, swapMask_ = 0;
  uint32_t columnLowMask_ = ~0u, columnShift_ = 0;
  uint32_t tileLowMask_ = ~0u, tileShift_ = 0;
};

}  // namespace sim
