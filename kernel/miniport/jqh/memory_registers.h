// The registers of the memory controller and of the engine and memory clocks.
#pragma once

#include <cstdint>

#include "kernel/miniport/jqh/registers.h"

namespace zrv::mini {
inline namespace display_registers {

namespace memory_config {
inline constexpr ChipRegister kRegister{0x140};
using Channels = BitField<1, 0>;
inline constexpr uint32_t kTwoChannels = 1;
inline constexpr uint32_t kUpperPairOnly = 1u << 2;
}  // namespace memory_config

// The delays count memory clocks, less the smallest value that each can have.
namespace memory_timing {
inline constexpr ChipRegister kRegister{0x144};
using Precharge = BitField<1, 0>;
using RowToColumn = BitField<3, 2>;
using RowActive = BitField<6, 4>;
inline constexpr uint32_t kSelfRefresh = 1u << 20;
using RefreshInterval = BitField<31, 24>;
// The layout of later chips
using WideRowToColumn = BitField<2, 0>;
using WidePrecharge = BitField<10, 8>;
using WideRowActive = BitField<15, 12>;
using DeepFifoRowActive = BitField<14, 11>;
}  // namespace memory_timing

namespace memory_status {
inline constexpr ChipRegister kRegister{0x150};
inline constexpr uint32_t kFirstChannelReady = 1u << 0;
inline constexpr uint32_t kSecondChannelReady = 1u << 1;
inline constexpr uint32_t kIdle = 1u << 2;
}  // namespace memory_status

inline constexpr ChipRegister kMemoryLatencyTimers{0x154};
// Timers above these leave too little bandwidth for an overlay on a large mode.
inline constexpr uint32_t kLongLatencyTimers = 0x3434244;

namespace memory_mode {
inline constexpr ChipRegister kRegister{0x158};
using Command = BitField<14, 0>;
using SingleControllerLatency = BitField<3, 2>;
using ColumnLatency = BitField<22, 20>;
inline constexpr uint32_t kNormalOperation = 1u << 28;
inline constexpr uint32_t kDoubleRate = 1u << 30;
inline constexpr uint32_t kIssueCommand = 1u << 31;
}  // namespace memory_mode

// On chips with two memory channels
namespace memory_refresh {
inline constexpr ChipRegister kRegister{0x178};
using Interval = BitField<7, 0>;
inline constexpr uint32_t kSelfRefresh = 1u << 8;
}  // namespace memory_refresh

namespace memory_read_delay {
inline constexpr ChipRegister kLowerPair{0x17C};
inline constexpr uint32_t kUpperPairIndex = 0x24;  // In the indexed space
using HalfClocks = BitField<2, 0>;
}  // namespace memory_read_delay

namespace memory_window {
inline constexpr ChipRegister kIndex{0x1F8};
inline constexpr ChipRegister kData{0x1FC};
using WidestAddress = BitField<5, 0>;
inline constexpr uint32_t kWriteEnable = 1u << 8;
}  // namespace memory_window

namespace engine_status {
inline constexpr ChipRegister kRegister{0xE40};
inline constexpr uint32_t kBusy = 1u << 31;
}  // namespace engine_status

// The faster the AGP bus, the more of the engine's time its interface takes.
namespace agp_mirror {
inline constexpr ChipRegister kStatus{0xF5C};
inline constexpr uint32_t kRate2x = 1u << 1;  // 8x with kAgp3
inline constexpr uint32_t kRate4x = 1u << 2;
inline constexpr uint32_t kAgp3 = 1u << 3;
inline constexpr ChipRegister kCommand{0xF60};
using Rate = BitField<2, 0>;
}  // namespace agp_mirror

namespace chip_clock_dividers {
inline constexpr ClockRegister kRegister{0x0A};
using Reference = BitField<7, 0>;
using MemoryFeedback = BitField<15, 8>;
using EngineFeedback = BitField<23, 16>;
// Source codes: 0 bypasses the PLL, 1 to 4 divide it by 1 to 8.
inline constexpr uint32_t kFromOtherPll = 7;
}  // namespace chip_clock_dividers

namespace engine_clock {
inline constexpr ClockRegister kRegister{0x0D};
using Source = BitField<2, 0>;
inline constexpr uint32_t kForceOn = 1u << 17;
}  // namespace engine_clock

namespace memory_clock {
inline constexpr ClockRegister kRegister{0x12};
using Source = BitField<2, 0>;
inline constexpr uint32_t kInterfaceBits = 0xFu << 3;
using InterfaceSource = BitField<6, 4>;
using SecondSource = BitField<10, 8>;
inline constexpr unsigned kSecondChannelShift = 8;  // The second channel repeats all of the above.
}  // namespace memory_clock

// The delay loops that time the memory's clock and read strobes. The upper half of each register is a second loop.
namespace memory_loops {
inline constexpr ClockRegister kClock{0x0F};
inline constexpr ClockRegister kFirstChannelStrobes{0x10};
inline constexpr ClockRegister kSecondChannelStrobes{0x11};
inline constexpr uint32_t kSleep = 1u << 0;
inline constexpr uint32_t kReset = 1u << 1;
using Range = BitField<3, 2>;
using SecondRange = BitField<19, 18>;
inline constexpr unsigned kSecondLoopShift = 16;
}  // namespace memory_loops

namespace clock_sharing_control {
inline constexpr ClockRegister kRegister{0x1F};
using EngineTap = BitField<3, 2>;
inline constexpr uint32_t kMemoryPllTap = 2;
}  // namespace clock_sharing_control

namespace power_save {
inline constexpr ClockRegister kClockControl{0x34};
inline constexpr uint32_t kDynamicStop = 1u << 27;
inline constexpr ClockRegister kEngineControl{0x35};
inline constexpr uint32_t kForceIdleClocks = 1u << 10;
inline constexpr uint32_t kDynamicClocks = 1u << 16;
inline constexpr uint32_t kDynamicVoltage = 1u << 17;
}  // namespace power_save

}  // namespace display_registers
}  // namespace zrv::mini
