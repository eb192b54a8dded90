// The display controllers and their outputs as sets of the registers that the one list names
// (support/chip_registers.h), with the clock block's indexes and the codes of their fields. Those of the overlay have
// a header of their own; those of the component-video encoder lie beside their only user.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/bit_field.h"
#include "kernel/miniport/support/chip_registers.h"

namespace zrv::mini {
inline namespace chip_registers {

// ---- The two controllers ----

struct CrtcRegisters {
  ChipRegister control;
  ChipRegister status;
  ChipRegister hTotalDisplay;
  ChipRegister hSync;
  ChipRegister vTotalDisplay;
  ChipRegister vSync;
  ChipRegister currentLine;
  ChipRegister offset;
  ChipRegister offsetControl;
  ChipRegister pitch;
  ChipRegister overscanColor;
  ChipRegister hOverscan;
  ChipRegister vOverscan;
  ChipRegister shadowHSync;
  ChipRegister shadowVSync;
  ChipRegister origin;
  ChipRegister fifo;
  ChipRegister crcControl;  // Shared with a DAC's control
  ChipRegister crcLow;
  ChipRegister crcHigh;
  ChipRegister merge;
  uint32_t compositeSync;  // Its bit in `control`
  ClockRegister clockSource;
  ClockRegister pllControl;
  ClockRegister pllReference;
  ClockRegister pllDividers;
  ClockRegister pllFraction;
  ClockRegister clockControl;
};

inline constexpr CrtcRegisters kFirstCrtc{
    .control = first_crtc::kControl,
    .status = first_crtc::kStatus,
    .hTotalDisplay = first_crtc::kHTotalDisplay,
    .hSync = first_crtc::kHSync,
    .vTotalDisplay = first_crtc::kVTotalDisplay,
    .vSync = first_crtc::kVSync,
    .currentLine = first_crtc::kCurrentLine,
    .offset = first_crtc::kOffset,
    .offsetControl = first_crtc::kOffsetControl,
    .pitch = first_crtc::kPitch,
    .overscanColor = first_crtc::kOverscanColor,
    .hOverscan = first_crtc::kHOverscan,
    .vOverscan = first_crtc::kVOverscan,
    .shadowHSync = first_crtc::kShadowHSync,
    .shadowVSync = first_crtc::kShadowVSync,
    .origin = first_crtc::kOrigin,
    .fifo = first_crtc::kFifo,
    .crcControl = primary_dac::kRegister,
    .crcLow = first_crtc::kCrcLow,
    .crcHigh = first_crtc::kCrcHigh,
    .merge = first_crtc::kMerge,
    .compositeSync = 1u << 4,
    .clockSource = first_pixel_clock::kSource,
    .pllControl = first_pixel_pll::kControl,
    .pllReference = first_pixel_pll::kReference,
    .pllDividers = first_pixel_pll::kDividers,
    .pllFraction = first_pixel_pll::kFraction,
    .clockControl = first_pixel_clock::kControl,
};

inline constexpr CrtcRegisters kSecondCrtc{
    .control = second_crtc::kControl,
    .status = second_crtc::kStatus,
    .hTotalDisplay = second_crtc::kHTotalDisplay,
    .hSync = second_crtc::kHSync,
    .vTotalDisplay = second_crtc::kVTotalDisplay,
    .vSync = second_crtc::kVSync,
    .currentLine = second_crtc::kCurrentLine,
    .offset = second_crtc::kOffset,
    .offsetControl = second_crtc::kOffsetControl,
    .pitch = second_crtc::kPitch,
    .overscanColor = second_crtc::kOverscanColor,
    .hOverscan = second_crtc::kHOverscan,
    .vOverscan = second_crtc::kVOverscan,
    .shadowHSync = second_crtc::kShadowHSync,
    .shadowVSync = second_crtc::kShadowVSync,
    .origin = second_crtc::kOrigin,
    .fifo = second_crtc::kFifo,
    .crcControl = dac_routing::kRegister,
    .crcLow = second_crtc::kCrcLow,
    .crcHigh = second_crtc::kCrcHigh,
    .merge = second_crtc::kMerge,
    .compositeSync = 1u << 27,
    .clockSource = second_pixel_clock::kSource,
    .pllControl = second_pixel_pll::kControl,
    .pllReference = second_pixel_pll::kReference,
    .pllDividers = second_pixel_pll::kDividers,
    .pllFraction = second_pixel_pll::kDividers,
    .clockControl = second_pixel_clock::kControl,
};

constexpr const CrtcRegisters& Crtc(uint32_t controller) { return controller == 0 ? kFirstCrtc : kSecondCrtc; }

// Horizontal totals and widths count characters.
inline constexpr uint32_t kCharacterPixels = 8;

inline constexpr uint32_t kCrtcSyncNegative = 1u << 23;  // In the sync registers of both controllers

namespace pixel_clock_source {  // Values of Select
inline constexpr uint32_t kReferenceClock = 0;
inline constexpr uint32_t kPll = 3;
}  // namespace pixel_clock_source

namespace pixel_pll_dividers {
inline constexpr std::array<uint8_t, 8> kPostDividerOfCode{1, 2, 4, 8, 3, 16, 6, 12};
}

namespace dac_force {  // Values of the channel bits
inline constexpr uint32_t kPrimary = 0xF0;
inline constexpr uint32_t kSecond = 0xC3;
}  // namespace dac_force

namespace dac_macro {  // Values of Level
inline constexpr uint32_t kWhiteLevel = 0xF;
inline constexpr uint32_t kComponentLevel = 0x5;
inline constexpr uint32_t kRgbLevel = 0x8;
}  // namespace dac_macro

namespace tv_dac {
inline constexpr uint32_t kStandardCrt = 2;                 // A value of Standard
inline constexpr uint32_t kFirstSiliconCalibration = 0x88;  // Values of Calibration
inline constexpr uint32_t kRecalibrated = 0x28;
}  // namespace tv_dac

namespace transmitter {
inline constexpr uint32_t kSourceScaler = 2;  // A value of Source
}

// ---- DDC lines ----

// The DDC lines, by the number that the BIOS gives them from 1; each register has both wires of its pair.
inline constexpr ChipRegister kDdcLines[] = {ddc_line::kLine1, ddc_line::kLine2, ddc_line::kLine3, ddc_line::kLine4};

inline constexpr uint8_t kParkedPaletteIndex = 0xFF;  // Where the palette index rests between loads

}  // namespace chip_registers
}  // namespace zrv::mini
