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

  // OffsetOfPixel of a surface whose place has no `placeOf`, taken apart into what the row gives and what the column
  // adds to it, so that the pixels of two rows and two columns need two of each. A macro tile row of an even count of
  // tiles swaps its tiles in pairs below every other one, which the row says.
  struct RowPlace {
    uint32_t offset = 0;
    uint32_t swapsTiles = 0;  // 0 or 1.
  };
  RowPlace PlaceOfRow(uint32_t y) const {
    if (tiling == 0) return {y * pitch, 0};
    const bool micro = (tiling & kMicroTiled) != 0;
    // A micro tile's second row lies 16 bytes on, in the same tile; the micro tiles' row pairs are the rows below.
    const uint32_t row = micro ? y / 2 : y;
    const uint32_t inPair = micro ? y % 2 * kMicroBytes : 0;
    const uint32_t rowPitch = micro ? pitch * 2 : pitch;
    if (!(tiling & kMacroTiled)) return {row * rowPitch + inPair, 0};
    const uint32_t tilesPerRow = rowPitch / kMacroBytes;
    const uint32_t tileRow = row / kMacroRows;
    return {tileRow * tilesPerRow * kMacroRows * kMacroBytes + row % kMacroRows * kMacroBytes + inPair,
            tilesPerRow % 2 == 0 ? tileRow % 2 : 0};
  }
  uint32_t PlaceInRow(uint32_t x, const RowPlace& row) const {
    uint32_t byte = x * bytesPerPixel;
    if (tiling == 0) return row.offset + byte;
    if (tiling & kMicroTiled) byte = byte / kMicroBytes * 2 * kMicroBytes + byte % kMicroBytes;
    if (!(tiling & kMacroTiled)) return row.offset + byte;
    return row.offset + ((byte / kMacroBytes) ^ row.swapsTiles) * kMacroRows * kMacroBytes + byte % kMacroBytes;
  }

 private:
  static constexpr uint32_t kMicroBytes = 16;
  static constexpr uint32_t kMacroBytes = 256;
  static constexpr uint32_t kMacroRows = 8;
};

}  // namespace sim
