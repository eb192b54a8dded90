// Whether the chip may stop the clocks of its idle blocks.
#pragma once

#include <cstdint>

#include "kernel/miniport/bran/chip.h"

namespace zrv::mini::bran {

// The levels after kDynamic stop clocks ever sooner.
enum class ClockGating : uint32_t { kAllOn, kDynamic, kLevel2, kLevel3, kLevel4, kLevel5 };

// The gatings that let the controllers' clocks, and the second's the other display blocks', stop.
inline constexpr uint32_t kPixelClockGatings = pixel_clock_source::kGating | pixel_clock_source::kDacGating;
inline constexpr uint32_t kDisplayClockGatings = kPixelClockGatings | second_pixel_clock::kBlockGatings;

// kFailed for a value that is no level.
BranStatus SetClockGating(const Chip& chip, ClockGating gating);

}  // namespace zrv::mini::bran
