// How the fourth generation lays pixels out in video memory: linear rows, or 64-pixel tiles interleaved over the
// memory pipes; and where the small levels of a mip chain are packed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

struct G4AddressState {
  int32_t pipes = 4;
  int32_t dataBytesPerTile = 0;  // Bytes per pixel times 64.
  int32_t tileBytes = 0;
  int32_t tileBase = 0;
  uint32_t surfaceBase = 0;
  uint32_t pitch = 0;  // In pixels.
  uint32_t height = 0;
  uint32_t one = 1;
  int32_t tiled = 0;  // Negative values are accepted as tiled.
  uint32_t tileMode = 1;
  uint32_t pitchTimesHeight = 0;
};

inline constexpr int32_t kG4MemoryPipes = 4;
inline constexpr int32_t kG4PixelsPerTile = 64;
// The pipes share out the 64-byte pieces of each page of this many bytes.
inline constexpr uint64_t kG4PipePageMask = 0xFFF;
// A byte times this fills every byte of a 32-bit pixel.
inline constexpr uint32_t kG4EveryByte = 0x01010101;

G4AddressState G4InitAddressState(int32_t pipes, int32_t bytesPerTile, uint32_t pitch, uint32_t height, int32_t tiled,
                                  uint32_t base);
// The first rule of the card's addressing that the state breaks, as a line for the error log; null when it keeps them
// all. The addresses are worked out whatever it says.
const char* G4CheckAddressState(const G4AddressState* state);
uint64_t G4GetTileOffset(uint32_t x, uint32_t y, const G4AddressState& state);
uint64_t G4GetSurfaceAddress(uint32_t x, uint32_t y, const G4AddressState& state);

// Bytes per pixel of a surface format code, 0 for a code that no surface has.
uint32_t G4SurfaceBytesPerPixel(uint32_t formatCode);

// Converts one pixel of `sourceBytes` into `destinationBytes`: narrower sources replicate, wider ones are averaged.
void G4ConvertPixel(const std::byte* source, uint32_t sourceBytes, std::byte* destination, uint32_t destinationBytes);

struct G4MipTailOffset {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t extra = 0;
};

// How often the smaller side can be halved while it stays above the tail's side (16 texels, less by the shift).
uint32_t G4CountFullMipLevels(uint32_t shift, uint32_t width, uint32_t height);
G4MipTailOffset G4GetMipTailOffset(uint32_t level, uint32_t shift, uint32_t width, uint32_t height, uint32_t base);

}  // namespace zrv::gl
