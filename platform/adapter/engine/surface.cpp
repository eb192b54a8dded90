#include "platform/adapter/engine/surface.h"

#include <algorithm>

namespace sim {
namespace {

// A micro tile interleaves 16 bytes of two rows. A macro tile is 256 bytes of eight rows, or of eight such pairs.
constexpr uint32_t kMicroTileBytes = 16;
constexpr uint32_t kMacroTileBytes = 256;
constexpr uint32_t kMacroTileRows = 8;

}  // namespace

uint32_t Surface::OffsetOf(uint32_t byte, uint32_t row) const {
  uint32_t rowPitch = pitch;
  if (tiling & kMicroTiled) {
    byte = (byte / kMicroTileBytes * 2 + row % 2) * kMicroTileBytes + byte % kMicroTileBytes;
    row /= 2;
    rowPitch *= 2;
  }
  if (!(tiling & kMacroTiled)) return row * rowPitch + byte;

  const uint32_t tilesPerRow = rowPitch / kMacroTileBytes;
  const uint32_t tileRow = row / kMacroTileRows;
  uint32_t tile = tileRow * tilesPerRow + byte / kMacroTileBytes;
  // Tiles above one another must lie in different memory banks.
  if (tilesPerRow % 2 == 0 && tileRow % 2 == 1) tile ^= 1;
  return (tile * kMacroTileRows + row % kMacroTileRows) * kMacroTileBytes + byte % kMacroTileBytes;
}

namespace {

// Calls move(address, bytes) for each part of a row that lies together in memory.
template <typename Byte, typename Move>
bool ForEachRun(const Surface& surface, uint32_t x, uint32_t y, std::span<Byte> pixels, Move move) {
  if (surface.placeOf != nullptr && surface.tiling != 0) {
    // Pixels that the tiling lays side by side go as one run, as a row within a tile does.
    const size_t pixelBytes = std::max<size_t>(surface.bytesPerPixel, 1);
    while (!pixels.empty()) {
      const uint32_t start = surface.placeOf(surface, x, y);
      size_t bytes = std::min(pixels.size(), pixelBytes);
      for (++x; bytes < pixels.size() && surface.placeOf(surface, x, y) == start + bytes; ++x) {
        bytes += std::min(pixels.size() - bytes, pixelBytes);
      }
      if (!move(surface.address + start, pixels.first(bytes))) return false;
      pixels = pixels.subspan(bytes);
    }
    return true;
  }
  const uint32_t runLimit = surface.tiling & Surface::kMicroTiled ? kMicroTileBytes : kMacroTileBytes;
  for (uint32_t byte = x * surface.bytesPerPixel; !pixels.empty();) {
    const size_t run =
        surface.tiling == 0 ? pixels.size() : std::min<size_t>(pixels.size(), runLimit - byte % runLimit);
    if (!move(surface.address + surface.OffsetOf(byte, y), pixels.first(run))) return false;
    pixels = pixels.subspan(run);
    byte += run;
  }
  return true;
}

}  // namespace

Box Box::Intersect(const Box& other) const {
  return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
          std::min(bottom, other.bottom)};
}

uint32_t Surface::OffsetOfTiledPixel(uint32_t x, uint32_t y) const {
  if (placeOf != nullptr && tiling != 0) return placeOf(*this, x, y);
  return OffsetOf(x * bytesPerPixel, y);
}

bool Surface::ReadRow(const Chip& chip, uint32_t x, uint32_t y, std::span<uint8_t> pixels) const {
  return ForEachRun(*this, x, y, pixels, [&chip](uint32_t at, std::span<uint8_t> run) {
    return chip.ReadMemory(at, run.data(), run.size());
  });
}

bool Surface::WriteRow(const Chip& chip, uint32_t x, uint32_t y, std::span<const uint8_t> pixels) const {
  return ForEachRun(*this, x, y, pixels, [&chip](uint32_t at, std::span<const uint8_t> run) {
    return chip.WriteMemory(at, run.data(), run.size());
  });
}

}  // namespace sim
