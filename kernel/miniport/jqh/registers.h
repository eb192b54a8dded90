// The registers of the display controllers and their outputs. Those of the engine and memory clocks and of the overlay
// have headers of their own; those of the component-video encoder lie beside their only user.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini {
inline namespace display_registers {

// A register of the clock block, reached through the clock index and data registers.
struct ClockRegister {
  uint32_t index;
};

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
  ChipRegister crcControl;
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
    .control{0x050},
    .status{0x05C},
    .hTotalDisplay{0x200},
    .hSync{0x204},
    .vTotalDisplay{0x208},
    .vSync{0x20C},
    .currentLine{0x210},
    .offset{0x224},
    .offsetControl{0x228},
    .pitch{0x22C},
    .overscanColor{0x230},
    .hOverscan{0x234},
    .vOverscan{0x238},
    .shadowHSync{0x2C4},
    .shadowVSync{0x2C8},
    .origin{0x350},
    .fifo{0x2F0},
    .crcControl{0x058},
    .crcLow{0xD18},
    .crcHigh{0xD1C},
    .merge{0xD60},
    .compositeSync = 1u << 4,
    .clockSource{0x08},
    .pllControl{0x02},
    .pllReference{0x03},
    .pllDividers{0x07},
    .pllFraction{0x04},
    .clockControl{0x09},
};

inline constexpr CrtcRegisters kSecondCrtc{
    .control{0x3F8},
    .status{0x3FC},
    .hTotalDisplay{0x300},
    .hSync{0x304},
    .vTotalDisplay{0x308},
    .vSync{0x30C},
    .currentLine{0x310},
    .offset{0x324},
    .offsetControl{0x328},
    .pitch{0x32C},
    .overscanColor{0x330},
    .hOverscan{0x334},
    .vOverscan{0x338},
    .shadowHSync{0x3C4},
    .shadowVSync{0x3C8},
    .origin{0x358},
    .fifo{0x3F0},
    .crcControl{0x07C},
    .crcLow{0xD70},
    .crcHigh{0xD74},
    .merge{0xD68},
    .compositeSync = 1u << 27,
    .clockSource{0x2D},
    .pllControl{0x2A},
    .pllReference{0x2B},
    .pllDividers{0x2C},
    .pllFraction{0x2C},
    .clockControl{0x2E},
};

constexpr const CrtcRegisters& Crtc(uint32_t controller) { return controller == 0 ? kFirstCrtc : kSecondCrtc; }

// Horizontal totals and widths count characters.
inline constexpr uint32_t kCharacterPixels = 8;

namespace crtc_control {
inline constexpr uint32_t kDoubleScan = 1u << 0;
inline constexpr uint32_t kInterlace = 1u << 1;
using PixelFormat = BitField<11, 8>;
inline constexpr uint32_t kCursor = 1u << 16;
inline constexpr uint32_t kEnable = 1u << 25;
inline constexpr uint32_t kNoMemoryRequests = 1u << 26;
// First controller only
inline constexpr uint32_t kExtendedDisplay = 1u << 24;  // Takes both controllers out of VGA operation.
// Second controller only, whose register also serves the second DAC
inline constexpr uint32_t kSecondDacBlank = 1u << 4;
inline constexpr uint32_t kSecondDacOn = 1u << 7;
inline constexpr uint32_t kSecondDisplayOff = 1u << 23;
inline constexpr uint32_t kSecondHSyncOff = 1u << 28;
inline constexpr uint32_t kSecondVSyncOff = 1u << 29;
}  // namespace crtc_control

namespace crtc_ext_control {
inline constexpr ChipRegister kRegister{0x054};
using CursorBlinkRate = BitField<2, 1>;
inline constexpr uint32_t kSyncsOff = 3u << 8;
inline constexpr uint32_t kDisplayOff = 1u << 10;
inline constexpr uint32_t kDacBlank = 1u << 11;
inline constexpr uint32_t kDacOn = 1u << 15;
}  // namespace crtc_ext_control

namespace crtc_status {
inline constexpr uint32_t kVerticalBlank = 1u << 0;
}

namespace crtc_horizontal {
using Total = BitField<9, 0>;
using Display = BitField<24, 16>;
}  // namespace crtc_horizontal

namespace crtc_vertical {
using Total = BitField<11, 0>;
using Display = BitField<27, 16>;
}  // namespace crtc_vertical

inline constexpr uint32_t kCrtcSyncNegative = 1u << 23;

namespace crtc_hsync {
using Start = BitField<12, 0>;  // In pixels: the next two fields together
using StartPixel = BitField<2, 0>;
using StartCharacter = BitField<12, 3>;
using Width = BitField<21, 16>;
}  // namespace crtc_hsync

namespace crtc_vsync {
using Start = BitField<11, 0>;
using Width = BitField<20, 16>;
}  // namespace crtc_vsync

namespace crtc_line {
using Current = BitField<27, 16>;
}

namespace crtc_offset_control {
using TileLine = BitField<3, 0>;
inline constexpr uint32_t kMacroTiled = 1u << 13;
inline constexpr uint32_t kTiled = 1u << 15;
}  // namespace crtc_offset_control

namespace crtc_pitch {
using Characters = BitField<10, 0>;
}

namespace crtc_overscan {
using HBorderA = BitField<5, 0>;
using HBorderB = BitField<21, 16>;
using VBorderA = BitField<9, 0>;
using VBorderB = BitField<25, 16>;
}  // namespace crtc_overscan

namespace crtc_origin {
using X = BitField<11, 0>;
using Y = BitField<27, 16>;
inline constexpr uint32_t kPanelTypeTwo = 1u << 31;
}  // namespace crtc_origin

namespace crtc_shadow {
inline constexpr ChipRegister kHTotalDisplay{0x250};
inline constexpr ChipRegister kVTotalDisplay{0x254};
}  // namespace crtc_shadow

namespace crtc_merge {
inline constexpr uint32_t kMode = 3u << 0;
inline constexpr uint32_t kGlobalAlpha = 1u << 1;
inline constexpr uint32_t kLuminanceOffset = 1u << 8;
using OverlayAlpha = BitField<31, 24>;
}  // namespace crtc_merge

// ---- Pixel clocks ----

namespace clock_window {
inline constexpr ChipRegister kIndex{0x008};
inline constexpr ChipRegister kData{0x00C};
using Address = BitField<5, 0>;
inline constexpr uint32_t kWriteEnable = 1u << 7;
inline constexpr uint32_t kDividerSet3 = 3u << 8;
}  // namespace clock_window

namespace pixel_clock_source {
using Select = BitField<1, 0>;
inline constexpr uint32_t kReferenceClock = 0;
inline constexpr uint32_t kPll = 3;
inline constexpr uint32_t kGating = 1u << 6;  // Lets an idle controller's clock stop.
inline constexpr uint32_t kDacGating = 1u << 7;
inline constexpr uint32_t kHalveOverlayClock = 1u << 8;
}  // namespace pixel_clock_source

namespace pixel_pll_control {
inline constexpr uint32_t kReset = 1u << 0;
inline constexpr uint32_t kSleep = 1u << 1;
using Gain = BitField<10, 8>;
inline constexpr uint32_t kLoopSettings = 0xFFu << 8;
inline constexpr uint32_t kAtomicUpdate = 1u << 16;
inline constexpr uint32_t kUpdateAtSync = 1u << 18;
}  // namespace pixel_pll_control

namespace pixel_pll_reference {
using Divider = BitField<9, 0>;
using HighDivider = BitField<27, 18>;  // Where the chips with fractional dividers keep it
inline constexpr uint32_t kUpdate = 1u << 15;
inline constexpr uint32_t kHostClockSource = 3u << 16;
}  // namespace pixel_pll_reference

namespace pixel_pll_dividers {
using Feedback = BitField<10, 0>;
using PostCode = BitField<18, 16>;
using FractionCode = BitField<21, 19>;
inline constexpr uint32_t kFractionEnable = 1u << 22;
inline constexpr uint32_t kFractionValid = 1u << 23;
inline constexpr std::array<uint8_t, 8> kPostDividerOfCode{1, 2, 4, 8, 3, 16, 6, 12};
}  // namespace pixel_pll_dividers

namespace pixel_clock_control {
using Slip = BitField<3, 0>;
inline constexpr uint32_t kHalfClock = 1u << 24;
}  // namespace pixel_clock_control

// ---- Scratch registers shared with the video BIOS ----

namespace bios_output_state {
inline constexpr ChipRegister kRegister{0x010};
inline constexpr uint32_t kCrtOn = 1u << 16;
inline constexpr uint32_t kDfpOn = 1u << 18;
}  // namespace bios_output_state

namespace bios_panel_state {
inline constexpr ChipRegister kRegister{0x01C};
using RefreshCode = BitField<28, 24>;
}  // namespace bios_panel_state

namespace bios_connected {
inline constexpr ChipRegister kRegister{0x020};
inline constexpr uint32_t kCrt = 1u << 1;
inline constexpr uint32_t kLcd = 1u << 2;
inline constexpr uint32_t kDfp = 1u << 3;
inline constexpr uint32_t kTv = 3u << 4;
inline constexpr uint32_t kCrt2 = 1u << 9;
inline constexpr uint32_t kDfp2 = 1u << 11;
inline constexpr uint32_t kDriverOwned = 0x0B0B;
}  // namespace bios_connected

namespace bios_routing {
inline constexpr ChipRegister kRegister{0x024};
using Active = BitField<7, 0>;
using OnSecondController = BitField<15, 8>;
using Connected = BitField<23, 16>;
using Requested = BitField<31, 24>;
}  // namespace bios_routing

namespace bios_driver_state {
inline constexpr ChipRegister kRegister{0x028};
inline constexpr uint32_t kSwitchInProgress = 1u << 0;
inline constexpr uint32_t kDriverRunning = 1u << 2;
inline constexpr uint32_t kBothControllersInUse = 1u << 3;
inline constexpr uint32_t kLidClosed = 1u << 4;
inline constexpr uint32_t kExpansion = 0xFu << 8;
inline constexpr uint32_t kTextExpansion = 1u << 9 | 1u << 11;
inline constexpr uint32_t kModeSetInProgress = 1u << 27;
inline constexpr uint32_t kHotKeysOff = 1u << 30;
}  // namespace bios_driver_state

// ---- The palette ----

// The index selects an entry; a data register takes all three channels of it at once.
inline constexpr ChipRegister kPaletteIndex{0x0B0};
inline constexpr uint8_t kParkedPaletteIndex = 0xFF;  // Where the index rests between loads
inline constexpr ChipRegister kEightBitPaletteData{0x0B4};
inline constexpr ChipRegister kTenBitPaletteData{0x0B8};

// ---- DACs ----

namespace primary_dac {
inline constexpr ChipRegister kRegister{0x058};
inline constexpr uint32_t kRangeLow = 1u << 0;
inline constexpr uint32_t kRangeHigh = 1u << 1;
inline constexpr uint32_t kComponentRange = kRangeLow | kRangeHigh;
inline constexpr uint32_t kBlank = 1u << 2;
inline constexpr uint32_t kComparator = 1u << 3;
inline constexpr uint32_t kLoadSensed = 1u << 7;
inline constexpr uint32_t kEightBit = 1u << 8;
inline constexpr uint32_t kTvOutput = 1u << 10;
inline constexpr uint32_t kVgaPalette = 1u << 14;
inline constexpr uint32_t kPowerDown = 1u << 15;
inline constexpr uint32_t kPaletteMask = 0xFFu << 24;
}  // namespace primary_dac

namespace dac_routing {
inline constexpr ChipRegister kRegister{0x07C};
inline constexpr uint32_t kPrimaryFromSecondCrtc = 1u << 0;
inline constexpr uint32_t kSecondDacIsCrt = 1u << 1;
inline constexpr uint32_t kSecondPalette = 1u << 5;
}  // namespace dac_routing

namespace dac_force {
inline constexpr ChipRegister kRegister{0x280};
inline constexpr uint32_t kPrimary = 0xF0;
inline constexpr uint32_t kSecond = 0xC3;
using Level = BitField<17, 8>;
}  // namespace dac_force

namespace dac_macro {
inline constexpr ChipRegister kRegister{0xD04};
inline constexpr uint32_t kWhiteLevel = 0xF;
inline constexpr uint32_t kComponentLevel = 0x5;
inline constexpr uint32_t kRgbLevel = 0x8;
inline constexpr uint32_t kChannelsOff = 7u << 16;
}  // namespace dac_macro

namespace second_dac_source {
inline constexpr ChipRegister kRegister{0xD14};
inline constexpr uint32_t kFirstCrtc = 1u << 5;
}  // namespace second_dac_source

namespace output_select {
inline constexpr ChipRegister kRegister{0xD64};
inline constexpr uint32_t kPrimaryDacComponent = 3u << 0;
using TvDacSource = BitField<3, 2>;
inline constexpr uint32_t kTransformSource = 3u << 4;
inline constexpr uint32_t kTmdsTransform = 1u << 10;
}  // namespace output_select

namespace tv_master {
inline constexpr ChipRegister kRegister{0x800};
using LineDivisor = BitField<9, 0>;
inline constexpr uint32_t kClockGating = 1u << 30;
inline constexpr uint32_t kEncoderOn = 1u << 31;
}  // namespace tv_master

namespace tv_dac {
inline constexpr ChipRegister kRegister{0x88C};
inline constexpr uint32_t kUnblank = 1u << 0;
inline constexpr uint32_t kRun = 1u << 1;
inline constexpr uint32_t kComparator = 1u << 4;
inline constexpr uint32_t kLoadSensed = 1u << 5;
inline constexpr uint32_t kReferenceOff = 1u << 6;
using Standard = BitField<9, 8>;
inline constexpr uint32_t kStandardCrt = 2;
using Calibration = BitField<23, 16>;
inline constexpr uint32_t kFirstSiliconCalibration = 0x88;  // Values of Calibration
inline constexpr uint32_t kRecalibrated = 0x28;
inline constexpr uint32_t kPowerDown = 7u << 24 | kReferenceOff;
inline constexpr uint32_t kLuminanceLoadSensed = 1u << 31;
}  // namespace tv_dac

// ---- Digital outputs ----

// The control registers of the internal and the external transmitter share their low bits.
namespace transmitter {
inline constexpr ChipRegister kInternal{0x284};
inline constexpr ChipRegister kExternal{0x288};
inline constexpr uint32_t kPanelOn = 1u << 0;
inline constexpr uint32_t kBlank = 1u << 1;
inline constexpr uint32_t kEnable = 1u << 2;
inline constexpr uint32_t kFullColor = 1u << 3;
using FrameModulation = BitField<5, 4>;
inline constexpr uint32_t kPanelSensed = 1u << 8;
using Source = BitField<11, 10>;  // The controller's index, or the scaler
inline constexpr uint32_t kSourceScaler = 2;
inline constexpr uint32_t kHotPlugArmed = 1u << 12;
inline constexpr uint32_t kFromSecondCrtc = 1u << 13;  // On chips without Source
// Internal only: which timing the panel follows
inline constexpr uint32_t kShadowForExternal = 3u << 14;
inline constexpr uint32_t kOwnBlanking = 3u << 16;
inline constexpr uint32_t kShadowTiming = 1u << 18 | 1u << 24;
inline constexpr uint32_t kShadowSync = 1u << 21;
inline constexpr uint32_t kShadowLock = 1u << 23 | 1u << 26;
// External only
inline constexpr uint32_t kPortEnable = 1u << 25;
inline constexpr uint32_t kPortSingleRate = 1u << 27;
}  // namespace transmitter

namespace tmds_link {
inline constexpr ChipRegister kRegister{0x2A4};
inline constexpr uint32_t kPllPower = 1u << 0;  // Its sense differs between chips.
inline constexpr uint32_t kPllReset = 1u << 1;
inline constexpr uint32_t kCoherentMode = 1u << 28;
inline constexpr uint32_t kPhaseReset = 1u << 31;
}  // namespace tmds_link

inline constexpr ChipRegister kTmdsPllControl{0x2A8};

namespace lvds_control {
inline constexpr ChipRegister kRegister{0x2D0};
inline constexpr uint32_t kOn = 1u << 0;
inline constexpr uint32_t kBlank = 1u << 1;
inline constexpr uint32_t kEnable = 1u << 7;
inline constexpr uint32_t kBacklight = 1u << 19;
inline constexpr uint32_t kFromSecondCrtc = 1u << 23;
using SyncAdjust = BitField<31, 28>;
}  // namespace lvds_control

namespace lvds_pll {
inline constexpr ChipRegister kRegister{0x2D4};
inline constexpr uint32_t kJitterPath = 1u << 13;
}  // namespace lvds_pll

namespace lvds_spread {
inline constexpr ChipRegister kRegister{0x2EC};
inline constexpr uint32_t kEnable = 1u << 1;
inline constexpr uint32_t kFromSecondCrtc = 1u << 2;
inline constexpr uint32_t kDirectPath = 1u << 3;
inline constexpr uint32_t kStartPulse = 1u << 11;
}  // namespace lvds_spread

namespace spread_pll {
inline constexpr ClockRegister kControl{0x30};
inline constexpr ClockRegister kReference{0x31};
inline constexpr ClockRegister kDividers{0x32};
inline constexpr ClockRegister kModulation{0x33};
inline constexpr uint32_t kResetAndSleep = 3u << 0;  // kControl
inline constexpr uint32_t kModulate = 1u << 0;       // kModulation
}  // namespace spread_pll

// ---- The panel scaler ----

namespace panel_scaler {
inline constexpr ChipRegister kControl{0x27C};
inline constexpr uint32_t kAutoCentre = 3u << 2;
inline constexpr uint32_t kHorizontalOn = 1u << 4;
inline constexpr uint32_t kVerticalOn = 1u << 5;
inline constexpr uint32_t kHorizontalFilter = 1u << 27;
inline constexpr uint32_t kVerticalFilter = 1u << 31;

inline constexpr ChipRegister kHorizontal{0x28C};
using HRatio = BitField<15, 0>;
using PanelCharacters = BitField<24, 16>;
inline constexpr ChipRegister kVertical{0x290};
using VRatio = BitField<11, 0>;
using PanelLines = BitField<23, 12>;
// In both of these
inline constexpr uint32_t kStretch = 1u << 25;
inline constexpr uint32_t kBlend = 1u << 26;
inline constexpr uint32_t kAutoRatio = 1u << 27;
inline constexpr uint32_t kAutoIncrement = 1u << 31;

inline constexpr ChipRegister kPhase{0xDBC};
inline constexpr uint32_t kHorizontalPhase = 0xFFFu << 0;
inline constexpr uint32_t kPhaseHold = 1u << 13;
inline constexpr uint32_t kVerticalPhase = 0xFFFu << 16;
}  // namespace panel_scaler

// ---- General-purpose pins ----

struct GpioBank {
  ChipRegister select;
  ChipRegister value;
  ChipRegister drive;
  ChipRegister input;
};
inline constexpr GpioBank kPadGpio{{0x198}, {0x19C}, {0x1A0}, {0x1A4}};
inline constexpr GpioBank kMediaGpio{{0x1A8}, {0x1AC}, {0x1B0}, {0x1B4}};

// The DDC lines, by the number that the BIOS gives them from 1; each register has both wires of its pair.
inline constexpr ChipRegister kDdcLines[] = {{0x068}, {0x064}, {0x060}, {0x06C}};
namespace ddc_line {
inline constexpr uint32_t kDataOutput = 1u << 0;
inline constexpr uint32_t kClockOutput = 1u << 1;
inline constexpr uint32_t kDataInput = 1u << 8;
inline constexpr uint32_t kClockInput = 1u << 9;
inline constexpr uint32_t kDataDrive = 1u << 16;
inline constexpr uint32_t kClockDrive = 1u << 17;
}  // namespace ddc_line

}  // namespace display_registers
}  // namespace zrv::mini
