// The registers of the overlay's colour matrix and gamma curves; the switch between the curves is in the one list.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini::overlay_registers {

// Two registers for each of red, green and blue.
namespace matrix {
inline constexpr ChipRegister kFirst{0xD20};
inline constexpr uint32_t kRowBytes = 8;
using Cb = BitField<15, 1>;
using Luminance = BitField<31, 17>;
using Offset = BitField<12, 0>;
using Cr = BitField<31, 17>;
}  // namespace matrix

// A gamma segment's register holds its slope above its start.
namespace gamma_segment {
inline constexpr unsigned kSlopeShift = 16;
inline constexpr uint32_t kUnitSlope = 0x100;
// The four dark segments, the middle ones that earlier chips lack, and the two bright ones.
inline constexpr ChipRegister kDark[] = {{0xD40}, {0xD44}, {0xD48}, {0xD4C}};
inline constexpr uint32_t kMiddleBase = 0xE00;
inline constexpr uint32_t kBrightBase = 0xD50;
// Field widths: the slopes of the dark segments shrink as they widen, and their starts grow.
inline constexpr uint32_t kWideSlope = 0x7FF;
inline constexpr uint32_t kMiddleSlope = 0x3FF;
inline constexpr uint32_t kNarrowSlope = 0x1FF;
inline constexpr uint32_t kNarrowStart = 0x1FF;
inline constexpr uint32_t kMiddleStart = 0x3FF;
inline constexpr uint32_t kWideStart = 0x7FF;
// Earlier chips have fewer bits for the last two starts.
inline constexpr uint32_t kShortStart = 0x1FF;
}  // namespace gamma_segment

}  // namespace zrv::mini::overlay_registers
