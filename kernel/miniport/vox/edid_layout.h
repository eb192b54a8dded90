// The layout of an EDID: the 128-byte block of version 1 and the 256-byte structure of version 2.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/bit_field.h"
#include "kernel/miniport/outputs/display_interface.h"

namespace zrv::mini {

namespace edid {

inline constexpr uint32_t kBlockSize = 128;
inline constexpr uint32_t kVersion1 = 0x100;
inline constexpr uint32_t kVersion1_2 = 0x102;
inline constexpr uint32_t kVersion1_3 = 0x103;
// Keeps every field that the driver reads where 1.3 has it.
inline constexpr uint32_t kVersion1_4 = 0x104;
inline constexpr std::array<uint8_t, 8> kHeader = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

inline constexpr size_t kManufacturer = 8;
inline constexpr size_t kProduct = 10;
inline constexpr size_t kVersionMajor = 18;
inline constexpr size_t kVersionMinor = 19;
inline constexpr size_t kVideoInput = 20;
inline constexpr size_t kWidthCentimetres = 21;
inline constexpr size_t kHeightCentimetres = 22;
inline constexpr size_t kFeatures = 24;
inline constexpr size_t kEstablishedTimings = 35;  // 16 bits
inline constexpr size_t kStandardTimings = 38;
inline constexpr size_t kStandardTimingCount = 8;
inline constexpr size_t kDescriptors = 54;
inline constexpr size_t kDescriptorCount = 4;
inline constexpr size_t kExtensionCount = 126;
inline constexpr size_t kChecksum = 127;
inline constexpr uint32_t kHertzPerClockUnit = 10'000;

// A standard timing is the width in units of 8 pixels less this, then the aspect and the refresh less 60.
inline constexpr uint32_t kStandardWidthUnit = 8;
inline constexpr uint32_t kStandardWidthBias = 31;
inline constexpr uint32_t kStandardRefreshBias = 60;
enum class Aspect : uint8_t { kSquare = 0, k4To3 = 1, k5To4 = 2, k16To9 = 3 };
using StandardAspect = BitField<7, 6, Aspect>;
using StandardRefresh = BitField<5, 0>;

enum class DescriptorTag : uint8_t { kStandardTimings = 0xFA, kName = 0xFC, kRangeLimits = 0xFD };

// The range limits' rate offsets (1.4), in the byte before the range: two bits for the frame rates, two for the line
// rates above them.
inline constexpr uint32_t kFrameRateOffsetShift = 0;
inline constexpr uint32_t kLineRateOffsetShift = 2;
inline constexpr uint8_t kRateOffsetMask = 0x3;
inline constexpr uint8_t kHighestRateOffset = 0x2;
inline constexpr uint8_t kBothRatesOffset = 0x3;

// A descriptor that is not a timing.
struct DisplayDescriptor {
  std::array<uint8_t, 3> zero;
  DescriptorTag tag;
  uint8_t reserved;
  std::array<uint8_t, 13> data;
};

// Each value's low bits have a byte to themselves, and its high bits share one.
struct DetailedTiming {
  static constexpr uint8_t kInterlaced = 0x80;
  static constexpr uint8_t kDigitalSeparateSync = 0x18;
  static constexpr uint8_t kHSyncPositive = 0x02;
  static constexpr uint8_t kVSyncPositive = 0x04;

  constexpr uint32_t PixelClock() const { return clock[0] | clock[1] << 8; }  // 10 kHz
  constexpr uint32_t HActive() const { return hActive | (hHigh >> 4) << 8; }
  constexpr uint32_t HBlank() const { return hBlank | (hHigh & 0xF) << 8; }
  constexpr uint32_t VActive() const { return vActive | (vHigh >> 4) << 8; }
  constexpr uint32_t VBlank() const { return vBlank | (vHigh & 0xF) << 8; }
  constexpr uint32_t HSyncOffset() const { return hSyncOffset | (syncHigh >> 6) << 8; }
  constexpr uint32_t HSyncWidth() const { return hSyncWidth | (syncHigh >> 4 & 3) << 8; }
  constexpr uint32_t VSyncOffset() const { return vSync >> 4 | (syncHigh >> 2 & 3) << 4; }
  constexpr uint32_t VSyncWidth() const { return (vSync & 0xF) | (syncHigh & 3) << 4; }
  constexpr bool IsTiming() const { return PixelClock() != 0 || hActive != 0; }

  std::array<uint8_t, 2> clock;
  uint8_t hActive, hBlank, hHigh;
  uint8_t vActive, vBlank, vHigh;
  uint8_t hSyncOffset, hSyncWidth, vSync, syncHigh;
  std::array<uint8_t, 3> imageSize;
  uint8_t hBorder, vBorder;
  uint8_t flags;
};
static_assert(sizeof(DetailedTiming) == 18 && sizeof(DisplayDescriptor) == 18);

using Descriptors = std::array<DetailedTiming, kDescriptorCount>;

}  // namespace edid

namespace edid2 {

inline constexpr uint32_t kSize = 256;
inline constexpr uint32_t kVersion = 0x200;
inline constexpr uint8_t kFirstByte = 0x20;

inline constexpr size_t kManufacturer = 1;
inline constexpr size_t kProduct = 3;
inline constexpr size_t kInterfaceType = 79;
inline constexpr size_t kMaxWidth = 118;
inline constexpr size_t kMaxHeight = 120;
inline constexpr size_t kTimingMap = 126;  // 16 bits
inline constexpr size_t kTimingArea = 128;

}  // namespace edid2

inline bool IsEdid1(const EdidBuffer& buffer) {
  return buffer.version >= edid::kVersion1 && buffer.version <= edid::kVersion1_4;
}

inline uint32_t EdidWord(const EdidBuffer& buffer, size_t offset) {
  return buffer.data[offset] | buffer.data[offset + 1] << 8;
}

// The size that the first eight bytes announce; 0 when they begin no EDID.
uint32_t VoxGetEdidSize(std::span<const uint8_t> data);

// How many bytes of `data` the EDID takes: a version 1 block with the extension blocks that it announces, as many as
// there is room for, or the structure of version 2; 0 when the first eight bytes begin no EDID.
uint32_t VoxGetEdidLength(std::span<const uint8_t> data);

// The display types that the monitor can be: kAnalogDisplays, kDigitalDisplays, or 0 when it does not say.
uint32_t VoxGetEdidDisplayKind(const EdidBuffer& buffer);

// Corrects the monitors that send a version 1 block but call it 2.1.
void VoxFixEdidVersion(EdidBuffer& buffer);

bool VoxEdidEqual(const EdidBuffer& a, const EdidBuffer& b);

}  // namespace zrv::mini
