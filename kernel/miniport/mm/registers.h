// The chip registers that MM uses, with their bits. Registers of the PLL space and the I2C engine's own block stay
// beside their single user.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini::mm::reg {

// ---- Identity and memory ----

inline constexpr ChipRegister kStraps = DwordRegister(57);
inline constexpr uint32_t kStrapVipHost = 0x2000;

inline constexpr ChipRegister kMemorySize = DwordRegister(62);
inline constexpr uint32_t kMemorySizeBits = 0x1F000000;

// Reads the chip's PCI vendor identifier in its low word while the chip answers.
inline constexpr ChipRegister kConfigMirror = DwordRegister(960);

// Never all ones on a chip that answers.
inline constexpr ChipRegister kHorizontalTiming = DwordRegister(128);

// ---- Clocks ----

inline constexpr ChipRegister kPllIndex = DwordRegister(2);
inline constexpr ChipRegister kPllData = DwordRegister(3);
using PllIndexField = BitField<5, 0>;

// ---- Overlay, for the capture trace ----

inline constexpr ChipRegister kFrameCounter = DwordRegister(124);

inline constexpr ChipRegister kOverlayLock = DwordRegister(260);
inline constexpr uint32_t kLockWanted = 0x1;
inline constexpr uint32_t kLockHeld = 0x8;

inline constexpr ChipRegister kOverlayFlip = DwordRegister(284);
inline constexpr uint32_t kFlipSelectBits = 0xC0007;
inline constexpr uint32_t kShowLastBuffer = 0x3;
inline constexpr uint32_t kOddField = 0x40000;
inline constexpr uint32_t kFlipToggle = 0x40;

// ---- The bus-master engine ----

inline constexpr ChipRegister kBusControl = DwordRegister(12);
inline constexpr uint32_t kBusMasterDisabled = 0x40;

inline constexpr ChipRegister kRingReadPointer = RegisterAt(0x710);
inline constexpr ChipRegister kRingWritePointer = RegisterAt(0x714);

inline constexpr ChipRegister kEngineStatus = RegisterAt(0xE40);
inline constexpr uint32_t kEngineBusy = 0x80000000;

// The descriptor list that a VIP channel runs.
constexpr ChipRegister VipListStart(uint32_t vipChannel) { return RegisterAt(0xA20 + 0x10 * vipChannel); }

inline constexpr ChipRegister kVipDmaStatus = DwordRegister(644);
inline constexpr uint16_t kVipChannelsIdle = 0x3333;  // The low word while no channel moves data.
// The channel still moves data.
constexpr uint32_t VipChannelBusy(uint32_t channel) { return 0x1000000u << channel; }

inline constexpr ChipRegister kVipChannelReset = DwordRegister(674);
constexpr uint32_t VipChannelResetBit(uint32_t channel) { return 0x8u << channel; }

// ---- The VIP host port ----

namespace vip_host {
inline constexpr ChipRegister kAddress = RegisterAt(0x80);
using Device = BitField<15, 14>;
using IsRead = Bit<13>;
using IsFifo = Bit<12>;
using RegisterNumber = BitField<11, 0>;

inline constexpr ChipRegister kData = RegisterAt(0x84);

inline constexpr ChipRegister kControl = RegisterAt(0xC40);
inline constexpr uint32_t kControlSettings = 0x3F0000;
inline constexpr uint32_t kBusy = 0x2000;

inline constexpr ChipRegister kLatency = RegisterAt(0xC44);
inline constexpr uint32_t kLatencySettings = 0x444400FF;

inline constexpr ChipRegister kStatus = RegisterAt(0xC50);
inline constexpr uint32_t kAcknowledgeBits = 0xFF;  // Writing one back clears what it reports.
inline constexpr uint32_t kTimedOut = 0x10;
// While this is set, reading kData gives what was last fetched; otherwise it starts a cycle on the bus.
inline constexpr uint32_t kHoldData = 0x1000000;
}  // namespace vip_host

}  // namespace zrv::mini::mm::reg
