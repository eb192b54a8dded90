// The facts of a board that follow from its description.
#pragma once

#include <cstdint>

#include "platform/adapter/adapter_config.h"

namespace sim {

inline constexpr uint32_t kMegabyte = 1 << 20;
// Clocks are in units of 10 kHz.
inline constexpr uint32_t kReferenceClock = 2700;
inline constexpr uint32_t kClockReferenceDivider = 12;

struct BoardModel {
  explicit BoardModel(const AdapterConfig& config);

  Generation generation;
  uint16_t deviceId;
  uint16_t subsystemId;
  uint8_t pciRevision;
  uint8_t chipRevision;
  uint32_t channels;
  uint32_t channelSize;
  uint32_t memoryFeedback;
  uint32_t engineFeedback;

  // The third generation brought four memory channels, AGP 3.0 and a new layout of the clock dividers.
  bool IsModern() const { return generation >= Generation::kG3; }
  uint32_t MemorySize() const { return channels * channelSize; }
  // The older chips decode their memory twice.
  uint32_t ApertureSize() const { return IsModern() ? MemorySize() : 2 * MemorySize(); }
  int Controllers() const { return generation == Generation::kG1 ? 1 : 2; }
  static uint32_t ClockOf(uint32_t feedback) { return 2 * kReferenceClock * feedback / kClockReferenceDivider; }
};

}  // namespace sim
