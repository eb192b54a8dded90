#include "opengl/layers/g4/surface/address.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zrv::gl {
namespace {

constexpr uint32_t kTileModeNegative = 5;
constexpr uint32_t kTileModeLinear = 1;
constexpr uint32_t kTileModeTiled = 2;
constexpr uint32_t kTailSide = 16;
// Packed modes hold at most 24 bits of a pixel in a tile's data, in steps of four bits; nothing here makes mode 10.
constexpr uint32_t kTileModeWide = 10;
constexpr int32_t kPackedTileDataStep = 64 * 4 / 8;
constexpr int64_t kMostTileBytes = 4096;
constexpr int32_t kMostPackedTileBytes = 8 * 24;
constexpr uint32_t kSurfaceAlignment = 4096;
constexpr uint32_t kTiledSideStep = 32;
// A linear row must span whole 256-byte units; the bytes per tile are 64 times the bytes per pixel.
constexpr uint64_t kLinearRowStep = 256 * 64;

bool Tiled(const G4AddressState& state) { return state.tiled != 0; }

uint32_t LoadBytes(const std::byte* bytes, uint32_t count) {
  uint32_t value = 0;
  std::memcpy(&value, bytes, std::min<uint32_t>(count, 4));
  return value;
}

}  // namespace

G4AddressState G4InitAddressState(int32_t pipes, int32_t bytesPerTile, uint32_t pitch, uint32_t height, int32_t tiled,
                                  uint32_t base) {
  return {
      .pipes = pipes,
      .dataBytesPerTile = bytesPerTile,
      .tileBytes = bytesPerTile,
      .tileBase = 0,
      .surfaceBase = base,
      .pitch = pitch,
      .height = height,
      .one = 1,
      .tiled = tiled,
      .tileMode = tiled < 0    ? kTileModeNegative
                  : tiled == 0 ? kTileModeLinear
                               : kTileModeTiled,
      .pitchTimesHeight = pitch * height,
  };
}

const char* G4CheckAddressState(const G4AddressState* state) {
  if (state == nullptr) return "Address error: NULL pointer to address state";
  const G4AddressState& s = *state;
  if (s.pipes != 1 && s.pipes != 2 && s.pipes != 4) return "Address error: pipes must equal 1, 2, or 4";
  if (s.dataBytesPerTile < 1) return "Address error: Non-positive number of data bytes per tile";
  if (s.dataBytesPerTile > kMostTileBytes) return "Address error: More than 4K data bytes per tile";
  if (s.tileMode == kTileModeNegative || s.tileMode == kTileModeWide) {
    if (s.dataBytesPerTile % kPackedTileDataStep != 0)
      return "Address error: Tiledata must be a multiple of 4-bits per pixel";
    if (s.dataBytesPerTile > kMostPackedTileBytes) return "Address error: More than 8*24 bytes of per-tile data.";
  }
  if (s.tileBytes < s.dataBytesPerTile) return "Address error: Fewer tile bytes than data bytes per tile";
  if (s.tileBytes > kMostTileBytes) return "Address error: More than 4K total bytes per tile";
  if (s.tileBase < 0) return "Address error: Negative tileBase location";
  if (int64_t{s.tileBytes} < int64_t{s.dataBytesPerTile} + s.tileBase)
    return "Address error: tileBase too large for data to fit in tile";
  if (s.surfaceBase % kSurfaceAlignment != 0) return "Address error: surfaceBase must be a multiple of 4K-bytes";
  if (Tiled(s)) {
    if (s.pitch % kTiledSideStep != 0) return "Address error: pitch must be a multiple of 32 pixels";
    if (s.height % kTiledSideStep != 0) return "Address error: height must be a multiple of 32";
  } else if (uint64_t{s.pitch} * static_cast<uint32_t>(s.dataBytesPerTile) % kLinearRowStep != 0) {
    return "Address error: pitch must be multiple of 256 bytes for linear array";
  }
  return nullptr;
}

uint64_t G4GetTileOffset(uint32_t x, uint32_t y, const G4AddressState& state) {
  const uint64_t pipes = static_cast<uint32_t>(state.pipes);
  const uint64_t data = static_cast<uint32_t>(state.dataBytesPerTile);
  const uint64_t tile = static_cast<uint32_t>(state.tileBytes);
  if (!Tiled(state)) {
    const uint64_t a = state.surfaceBase + (((x + uint64_t{y} * state.pitch) * data) >> 6);
    return (a >> 12) * 2048 / pipes + ((a >> 6) & 31) / pipes * 64 + (a & 63);
  }
  const uint64_t d = ((((y >> 1) & 3) << 3) | (x & 7)) * data / 64;
  const uint64_t tileIndex = uint64_t{state.pitch >> 5} * (y >> 5) + (x >> 5);
  const uint64_t pipeRow = ((((x / 8) & 3) / pipes) << 1) | ((y >> 3) & 1);
  return tileIndex * tile * 8 / pipes + pipeRow * tile + ((y & 1) | ((d >> 4) << 1)) * 16 +
         state.surfaceBase / 2 / pipes + (d & 15) + static_cast<uint32_t>(state.tileBase);
}

uint64_t G4GetSurfaceAddress(uint32_t x, uint32_t y, const G4AddressState& state) {
  const uint64_t data = static_cast<uint32_t>(state.dataBytesPerTile);
  if (!Tiled(state)) return state.surfaceBase + (((x + uint64_t{y} * state.pitch) * data) >> 6);
  const uint64_t pipes = static_cast<uint32_t>(state.pipes);
  const uint64_t c = G4GetTileOffset(x, y, state);
  const uint64_t f = (x >> 3) + ((y & 8) != 0 ? pipes >> 1 : 0);
  return (pipes * ((c >> 6) % (32 / pipes)) + ((y >> 4) & 1) * 32 + f % pipes) * 64 +
         ((c * pipes * 2) & ~kG4PipePageMask) + c % 64;
}

uint32_t G4SurfaceBytesPerPixel(uint32_t formatCode) {
  switch (formatCode) {
    case 2:
    case 7: return 1;
    case 3:
    case 4:
    case 15:
    case 16:
    case 19:
    case 20: return 2;
    case 5:
    case 6:
    case 18:
    case 23:
    case 25: return 4;
    case 17:
    case 21:
    case 24: return 8;
    case 22: return 16;
    default: return 0;
  }
}

void G4ConvertPixel(const std::byte* source, uint32_t sourceBytes, std::byte* destination, uint32_t destinationBytes) {
  std::memset(destination, 0, destinationBytes);
  if (sourceBytes == destinationBytes) {
    std::memcpy(destination, source, sourceBytes);
    return;
  }
  uint32_t value = 0;
  if (sourceBytes < destinationBytes) {
    if (sourceBytes == 1) value = std::to_integer<uint32_t>(source[0]) * kG4EveryByte;
    if (sourceBytes == 2) value = std::to_integer<uint32_t>(source[1]) * kG4EveryByte;
  } else if (destinationBytes == 1 || destinationBytes == 2) {
    const uint32_t samples = sourceBytes / destinationBytes;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < samples; ++i) sum += LoadBytes(source + i * destinationBytes, destinationBytes);
    value = static_cast<uint32_t>(sum / samples);
  }
  std::memcpy(destination, &value, std::min<uint32_t>(destinationBytes, 4));
}

uint32_t G4CountFullMipLevels(uint32_t shift, uint32_t width, uint32_t height) {
  uint32_t levels = 0;
  for (uint32_t m = std::min(width, height); m > (kTailSide >> shift); m >>= 1) ++levels;
  return levels;
}

G4MipTailOffset G4GetMipTailOffset(uint32_t level, uint32_t shift, uint32_t width, uint32_t height, uint32_t base) {
  const uint32_t full = G4CountFullMipLevels(shift, width, height);
  uint32_t along = 0;
  uint32_t across = 0;
  uint32_t extra = 0;
  if (level == full) {
    along = kTailSide;
  } else if (level > full && level - full <= 2) {
    along = kTailSide >> (level - full);
  } else if (level > full) {
    const uint32_t larger = std::max(width, height);
    uint32_t m = full < 32 ? larger >> full : 0;
    if (m == 0 && larger > 0) m = 1;
    const uint32_t steps = level - full - 2;
    across = steps < 32 ? (std::bit_ceil(m) << shift) >> steps : 0;
    if (across <= 3) {
      across = 0;
      extra = level < 32 ? (base >> level) << 2 : 0;
    }
  }
  return height < width ? G4MipTailOffset{across, along, extra} : G4MipTailOffset{along, across, extra};
}

}  // namespace zrv::gl
