#include "kernel/miniport/vox/i2c.h"

#include <algorithm>

#include "kernel/miniport/support/poll.h"
#include "kernel/miniport/vox/edid_layout.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kEdgeMicroseconds = 10;
constexpr uint32_t kDataReleaseMicroseconds = 13;
constexpr uint32_t kWakeMicroseconds = 1500;
constexpr uint32_t kDataReleaseTries = 11;
constexpr uint32_t kStartsPerTransaction = 11;
constexpr PollLimit kClockWait{.stepMicroseconds = kEdgeMicroseconds, .steps = 127};
constexpr PollLimit kClockStretchWait{.stepMicroseconds = kEdgeMicroseconds, .steps = 10};  // Of whole clock waits
constexpr uint8_t kFirstBit = 0x80;

using enum DdcLine;

bool Read(const VoxDisplayRecord& display, DdcLine line) {
  return display.object->DisplayDdcReadLine(display.data, line);
}

void Set(const VoxDisplayRecord& display, DdcLine line, bool level) {
  display.object->DisplayDdcWriteLine(display.data, level, line);
}

void SetAndSettle(const VoxDisplayRecord& display, DdcLine line, bool level) {
  Set(display, line, level);
  Stall(kEdgeMicroseconds);
}

bool RaiseClock(const VoxDisplayRecord& display) {
  SetAndSettle(display, kClock, true);
  return VoxI2cWaitClockHigh(display);
}

// Within a byte a slow device may hold the clock down for longer.
bool RaiseClockForBit(const VoxDisplayRecord& display) {
  SetAndSettle(display, kClock, true);
  return PollUntil([&] { return VoxI2cWaitClockHigh(display); }, kClockStretchWait);
}

bool ReleaseData(const VoxDisplayRecord& display) {
  for (uint32_t tries = 0; tries < kDataReleaseTries; ++tries) {
    Set(display, kData, true);
    Stall(kDataReleaseMicroseconds);
    if (Read(display, kData)) return true;
  }
  return false;
}

// An EDID ends the read where it says that it ends: at its header, and for version 1 again at the count of the
// extension blocks that follow it.
bool ReadBytes(const VoxDisplayRecord& display, std::span<uint8_t> room) {
  std::span<uint8_t> bytes = room;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (!VoxI2cReadByte(display, bytes[i], i + 1 < bytes.size())) return false;
    uint32_t size = 0;
    if (i + 1 == edid::kHeader.size()) size = VoxGetEdidSize(room);
    if (i == edid::kExtensionCount && VoxGetEdidSize(room) == edid::kBlockSize) size = VoxGetEdidLength(room);
    if (size != 0) bytes = room.first(std::min<size_t>(size, room.size()));
  }
  return true;
}

}  // namespace

bool VoxHasDdcLines(const VoxDisplayRecord& display) {
  return display.HasFeature(VOX_DISPLAY_FEATURE_DDC_READ | VOX_DISPLAY_FEATURE_DDC_WRITE);
}

bool VoxI2cWaitClockHigh(const VoxDisplayRecord& display) {
  return PollUntil([&] { return Read(display, kClock); }, kClockWait);
}

bool VoxI2cWake(const VoxDisplayRecord& display) {
  Set(display, kClock, false);
  Stall(kWakeMicroseconds);
  Set(display, kClock, true);
  Set(display, kData, true);
  Set(display, kClock, false);
  Stall(kWakeMicroseconds);
  Set(display, kClock, true);
  return VoxI2cWaitClockHigh(display);
}

bool VoxI2cStart(const VoxDisplayRecord& display) {
  Set(display, kClock, true);
  if (!ReleaseData(display) || !RaiseClock(display)) return false;
  SetAndSettle(display, kData, false);
  SetAndSettle(display, kClock, false);
  SetAndSettle(display, kData, true);
  return true;
}

bool VoxI2cStop(const VoxDisplayRecord& display) {
  Set(display, kClock, false);
  SetAndSettle(display, kData, false);
  if (!RaiseClock(display)) return false;
  SetAndSettle(display, kData, true);
  return Read(display, kData);
}

bool VoxI2cBeginTransaction(const VoxDisplayRecord& display) {
  for (uint32_t start = 0; start < kStartsPerTransaction; ++start) {
    if (!VoxI2cStart(display)) return false;
  }
  return true;
}

bool VoxI2cWriteByte(const VoxDisplayRecord& display, uint8_t byte) {
  for (uint8_t bit = kFirstBit; bit != 0; bit >>= 1) {
    SetAndSettle(display, kData, byte & bit);
    if (!RaiseClockForBit(display)) return false;
    SetAndSettle(display, kClock, false);
  }
  SetAndSettle(display, kData, true);
  if (!RaiseClock(display)) return false;
  Stall(kEdgeMicroseconds);
  const bool acknowledged = !Read(display, kData);
  SetAndSettle(display, kClock, false);
  return acknowledged;
}

bool VoxI2cReadByte(const VoxDisplayRecord& display, uint8_t& byte, bool acknowledge) {
  byte = 0;
  for (uint8_t bit = kFirstBit; bit != 0; bit >>= 1) {
    if (!RaiseClockForBit(display)) return false;
    if (Read(display, kData)) byte |= bit;
    SetAndSettle(display, kClock, false);
  }
  SetAndSettle(display, kData, !acknowledge);
  if (!RaiseClock(display)) return false;
  SetAndSettle(display, kClock, false);
  SetAndSettle(display, kData, true);
  return true;
}

bool VoxI2cWrite(const VoxDisplayRecord& display, std::span<const uint8_t> bytes) {
  const bool written = VoxI2cBeginTransaction(display) &&
                       std::ranges::all_of(bytes, [&](uint8_t byte) { return VoxI2cWriteByte(display, byte); });
  return VoxI2cStop(display) && written;
}

bool VoxI2cRead(const VoxDisplayRecord& display, std::span<uint8_t> bytes, uint8_t address) {
  if (!VoxI2cBeginTransaction(display)) return false;
  const bool read = VoxI2cWriteByte(display, address) && ReadBytes(display, bytes);
  return VoxI2cStop(display) && read;
}

}  // namespace zrv::mini
