// The chip registers that the miniport's core uses itself. The libraries name their own.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini::core_reg {

// ---- Identity and memory ----

inline constexpr ChipRegister kChipConfig = DwordRegister(56);
using ChipRevisionField = BitField<19, 16>;

inline constexpr ChipRegister kStraps = DwordRegister(57);
inline constexpr uint32_t kStrapNotPro = 1u << 2;
using ConfigStrapsField = BitField<30, 27>;
inline constexpr uint32_t kConfigStrapWorkstation = 0x1;

inline constexpr ChipRegister kMemorySize = DwordRegister(62);

inline constexpr ChipRegister kHostPathControl = DwordRegister(76);
inline constexpr uint32_t kSingleAperture = 1u << 23;

inline constexpr ChipRegister kFrameBufferLocation = DwordRegister(82);
inline constexpr uint32_t kFrameBufferLocationShift = 16;

inline constexpr ChipRegister kRomControl = DwordRegister(112);
using RomBankField = BitField<31, 24>;

// The chip's own configuration space shows here, its identifiers first.
inline constexpr ChipRegister kPciConfigMirror = DwordRegister(960);
using DeviceIdField = BitField<31, 16>;
using VendorIdField = BitField<15, 0>;

inline constexpr ChipRegister kAgpStatusMirror = DwordRegister(983);
inline constexpr uint32_t kAgpRate4Supported = 1u << 2;

// Shared with the video BIOS and the system's firmware.
inline constexpr ChipRegister kBiosScratch6 = DwordRegister(10);
inline constexpr uint32_t kScratchWorkstation = 1u << 13;
inline constexpr uint32_t kScratchDisplaysPoweredDown = 3u << 24;

// Overwritten by every video BIOS call.
inline constexpr ChipRegister kReg0D14 = DwordRegister(837);

// ---- Bus ----

inline constexpr ChipRegister kGartControl = DwordRegister(116);
inline constexpr uint32_t kGartEnable = 1u << 0;
inline constexpr ChipRegister kGartTableAddress = DwordRegister(118);
inline constexpr ChipRegister kGartWindowStart = DwordRegister(119);
inline constexpr ChipRegister kGartWindowEnd = DwordRegister(120);

inline constexpr ChipRegister kAgpControl = DwordRegister(680);
inline constexpr uint32_t kAgpSelfCalibration = 1u << 13 | 1u << 16;

// ---- Engine and interrupts ----

inline constexpr ChipRegister kInterruptEnable = DwordRegister(16);
inline constexpr ChipRegister kInterruptStatus = DwordRegister(17);  // Writing a 1 acknowledges.
inline constexpr uint32_t kSoftwareInterrupt = 1u << 25;
inline constexpr uint32_t kTimestampInterrupt = 1u << 30;

inline constexpr ChipRegister kRingReadIndex = DwordRegister(452);
inline constexpr ChipRegister kRingWriteIndex = DwordRegister(453);

inline constexpr ChipRegister kEngineStatus = DwordRegister(912);
inline constexpr uint32_t kEngineBusy = 1u << 31;

// ---- Display ----

inline constexpr std::array kControllerControl{DwordRegister(20), DwordRegister(254)};
inline constexpr uint32_t kCursorEnable = 1u << 16;
inline constexpr uint32_t kSecondControllerEnable = 1u << 25;

inline constexpr ChipRegister kVerticalBlankStatus = DwordRegister(23);
inline constexpr uint32_t kInVerticalBlank = 1u << 0;
inline constexpr uint32_t kVerticalBlankSeenClear = 1u << 1;

inline constexpr ChipRegister kFrameCounter = DwordRegister(133);

inline constexpr ChipRegister kFlatPanelControl = DwordRegister(161);
inline constexpr uint32_t kPanelPlugged = 1u << 8;
inline constexpr uint32_t kInterruptOnPlugIn = 1u << 9;
inline constexpr uint32_t kHotPlugSenseEnable = 1u << 12;

inline constexpr ChipRegister kPanelControl = DwordRegister(180);
inline constexpr uint32_t kBacklightOn = 1u << 19;

inline constexpr ChipRegister kMemoryPriority = DwordRegister(96);
inline constexpr uint32_t kDisplayPriorityBits = 0x0F000000;

inline constexpr ChipRegister kMemoryControllerIndex = DwordRegister(126);
inline constexpr ChipRegister kMemoryControllerData = DwordRegister(127);
inline constexpr uint32_t kWriteDisplayLatency = 0x126;
inline constexpr uint32_t kDisplayLatencyRelaxed = 0x40000003;
inline constexpr uint32_t kDisplayLatencyUrgent = 0x40001303;

struct RegisterBits {
  ChipRegister reg;
  uint32_t bits;
};

// Units that the video BIOS does not know, and so would leave running in text mode.
inline constexpr std::array<RegisterBits, 3> kUnitsOffInTextMode{{
    {DwordRegister(784), 1u << 21},
    {DwordRegister(37), 1u << 17},
    {DwordRegister(72), 1u << 0},
}};

// ---- Overlay ----

inline constexpr ChipRegister kOverlayUpdateControl = DwordRegister(260);
inline constexpr uint32_t kOverlayLockRequest = 1u << 0;
inline constexpr uint32_t kOverlayLockGranted = 1u << 3;

inline constexpr ChipRegister kOverlayScaleControl = DwordRegister(264);
inline constexpr uint32_t kOverlayShowsFields = 1u << 12;

struct OverlayBuffer {
  std::array<ChipRegister, 3> planeBases;
  ChipRegister pitch;
  uint32_t pitchSelect;   // Bit 0 of each base address says which pitch register applies.
  uint32_t bufferSelect;  // What kOverlayFlipControl holds while the buffer is shown.
};

inline constexpr std::array<OverlayBuffer, 2> kOverlayBuffers{{
    {{DwordRegister(272), DwordRegister(273), DwordRegister(274)}, DwordRegister(280), 0, 0},
    {{DwordRegister(275), DwordRegister(276), DwordRegister(277)}, DwordRegister(281), 1, 3},
}};

inline constexpr ChipRegister kOverlayFlipControl = DwordRegister(284);
using OverlayBufferField = BitField<2, 0>;
inline constexpr uint32_t kOverlayFlipToggle = 1u << 6;
using OverlayOddField = Bit<16>;

// ---- The pins that join the two chips of a board ----

inline constexpr ChipRegister kLinkPinMask = DwordRegister(102);
inline constexpr ChipRegister kLinkPinOutput = DwordRegister(103);
inline constexpr ChipRegister kLinkPinDirection = DwordRegister(104);
inline constexpr ChipRegister kAuxPinMask = DwordRegister(106);
inline constexpr ChipRegister kAuxPinDirection = DwordRegister(108);
inline constexpr uint32_t kLinkPins = 0x3FF;
inline constexpr uint32_t kLinkOutputPins = 0x3FE;
inline constexpr uint32_t kAuxPins = 0xFF;
inline constexpr uint32_t kLinkLeads = 0x84;
inline constexpr uint32_t kLinkFollows = 0x80;

}  // namespace zrv::mini::core_reg
