// The fields of the engine and memory clocks' registers in the clock block. Those of the memory controller are in the
// one list.
#pragma once

#include <cstdint>

#include "kernel/miniport/jqh/registers.h"

namespace zrv::mini {
inline namespace chip_registers {

namespace chip_clock_dividers {
using Reference = BitField<7, 0>;
using MemoryFeedback = BitField<15, 8>;
using EngineFeedback = BitField<23, 16>;
// Source codes: 0 bypasses the PLL, 1 to 4 divide it by 1 to 8.
inline constexpr uint32_t kFromOtherPll = 7;
}  // namespace chip_clock_dividers

// The delay loops that time the memory's clock and read strobes. The upper half of each register is a second loop.
namespace memory_loops {
inline constexpr uint32_t kSleep = 1u << 0;
inline constexpr uint32_t kReset = 1u << 1;
using Range = BitField<3, 2>;
using SecondRange = BitField<19, 18>;
inline constexpr unsigned kSecondLoopShift = 16;
}  // namespace memory_loops

namespace clock_sharing_control {
using EngineTap = BitField<3, 2>;
inline constexpr uint32_t kMemoryPllTap = 2;
}  // namespace clock_sharing_control

}  // namespace chip_registers
}  // namespace zrv::mini
