// The registers that more than one unit of the simulated chip, or its video BIOS, needs. By dword index.
#pragma once

#include <cstdint>

namespace sim::reg {

// Take the second register of a pair by subscript, because the distance differs: 16 and 578 here,
// but 128 and 192 in kHorizontalTiming.
inline constexpr uint32_t kInterruptEnable[] = {16, 578};
inline constexpr uint32_t kInterruptStatus[] = {17, 579};
inline constexpr uint32_t kCrtcControl[] = {20, 254};
inline constexpr uint32_t kDacControl = 22;
inline constexpr uint32_t kDacRouting = 31;
inline constexpr uint32_t kMemorySize = 62;
inline constexpr uint32_t kHostPathControl = 76;
inline constexpr uint32_t kMemoryControl = 80;
inline constexpr uint32_t kMemoryTiming = 81;
inline constexpr uint32_t kVideoMemoryLocation = 82;
inline constexpr uint32_t kMemoryLatency = 85;
inline constexpr uint32_t kMemoryMode = 86;
inline constexpr uint32_t kAgpControl = 93;
inline constexpr uint32_t kMemoryRefresh = 94;
inline constexpr uint32_t kHorizontalTiming[] = {128, 192};
inline constexpr uint32_t kVerticalTiming[] = {130, 194};
inline constexpr uint32_t kDisplayBase[] = {143, 207};

}  // namespace sim::reg

namespace sim::pll {

// These numbers go to ClockGenerator::Pll, while those in sim::reg go to Chip::Write. The two sets
// of numbers overlap in range, so one must not be passed where the other belongs.
inline constexpr uint32_t kClockDividers = 0x0A;
inline constexpr uint32_t kEngineVco = 0x0C;
inline constexpr uint32_t kEngineClock = 0x0D;
inline constexpr uint32_t kMemoryVco = 0x0E;
inline constexpr uint32_t kMemoryClock = 0x12;

}  // namespace sim::pll
