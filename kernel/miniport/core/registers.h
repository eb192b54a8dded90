// The sets of registers that the miniport's core walks together; the registers themselves are in the one list
// (support/chip_registers.h).
#pragma once

#include <array>
#include <cstdint>

#include "kernel/miniport/support/chip_registers.h"

namespace zrv::mini::core_reg {

inline constexpr std::array kControllerControl{first_crtc::kControl, second_crtc::kControl};

struct RegisterBits {
  ChipRegister reg;
  uint32_t bits;
};

// Units that the video BIOS does not know, and so would leave running in text mode.
inline constexpr std::array<RegisterBits, 3> kUnitsOffInTextMode{{
    {vip_host::kControl, vip_host_control::kUnitOffInTextMode},
    {i2c_engine::kDataCount, i2c_data_count::kUnitOffInTextMode},
    {reg_0120::kRegister, reg_0120::kBit0},
}};

struct OverlayBuffer {
  std::array<ChipRegister, 3> planeBases;
  ChipRegister pitch;
  uint32_t pitchSelect;   // Bit 0 of each base address says which pitch register applies.
  uint32_t bufferSelect;  // What overlay_flip::Buffer holds while the buffer is shown.
};

inline constexpr std::array<OverlayBuffer, 2> kOverlayBuffers{{
    {{overlay_buffer::kFirstPlane0, overlay_buffer::kFirstPlane1, overlay_buffer::kFirstPlane2},
     overlay_buffer::kFirstPitch,
     0,
     0},
    {{overlay_buffer::kSecondPlane0, overlay_buffer::kSecondPlane1, overlay_buffer::kSecondPlane2},
     overlay_buffer::kSecondPitch,
     1,
     overlay_flip::kShowLastBuffer},
}};

}  // namespace zrv::mini::core_reg
