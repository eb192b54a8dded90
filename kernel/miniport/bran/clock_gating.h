// Whether the chip may stop the clocks of its idle blocks.
#pragma once

#include <cstdint>

#include "kernel/miniport/bran/chip.h"

namespace zrv::mini::bran {

// The levels after kDynamic stop clocks ever sooner.
enum class ClockGating : uint32_t { kAllOn, kDynamic, kLevel2, kLevel3, kLevel4, kLevel5 };

inline constexpr uint32_t kMoreEngineClocksForced = 0x700;
inline constexpr uint32_t kPixelClockMayStop = 0xC0;
inline constexpr uint32_t kDisplayClocksMayStop = 0xF8C0;

// kFailed for a value that is no level.
BranStatus SetClockGating(const Chip& chip, ClockGating gating);

}  // namespace zrv::mini::bran
