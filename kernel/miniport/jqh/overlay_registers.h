// The overlay's colour matrix and gamma curves as sets of the registers that the one list names, with the widths of
// each gamma segment's fields.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "kernel/miniport/support/chip_registers.h"

namespace zrv::mini::overlay_registers {

// Each colour's two registers of the matrix: its luminance and Cb weights, then its Cr weight and offset.
struct MatrixRegisters {
  ChipRegister weights;
  ChipRegister offset;
};
inline constexpr MatrixRegisters kMatrix[] = {{overlay_matrix::kRedWeights, overlay_matrix::kRedOffset},
                                              {overlay_matrix::kGreenWeights, overlay_matrix::kGreenOffset},
                                              {overlay_matrix::kBlueWeights, overlay_matrix::kBlueOffset}};

// A gamma segment's register holds its slope above its start.
namespace gamma_segment {
inline constexpr unsigned kSlopeShift = overlay_gamma_segment::Slope::kShift;
inline constexpr uint32_t kUnitSlope = 0x100;
// The four dark segments, the middle ones that earlier chips lack, and the two bright ones.
inline constexpr ChipRegister kDark[] = {overlay_gamma::kDark0, overlay_gamma::kDark1, overlay_gamma::kDark2,
                                         overlay_gamma::kDark3};
inline constexpr ChipRegister kMiddle[] = {overlay_gamma::kMiddle0, overlay_gamma::kMiddle1,  overlay_gamma::kMiddle2,
                                           overlay_gamma::kMiddle3, overlay_gamma::kMiddle4,  overlay_gamma::kMiddle5,
                                           overlay_gamma::kMiddle6, overlay_gamma::kMiddle7,  overlay_gamma::kMiddle8,
                                           overlay_gamma::kMiddle9, overlay_gamma::kMiddle10, overlay_gamma::kMiddle11};
inline constexpr ChipRegister kBright[] = {overlay_gamma::kBright0, overlay_gamma::kBright1};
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
