// The chip registers that MM uses, with their bits. Registers of the PLL space stay beside their single user.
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

// ---- Interrupts ----

// Each group's enable and status registers; writing 1 to a status bit clears it.
inline constexpr ChipRegister kInterruptEnable = DwordRegister(16);
inline constexpr ChipRegister kInterruptStatus = DwordRegister(17);
inline constexpr ChipRegister kSecondInterruptEnable = DwordRegister(578);
inline constexpr ChipRegister kSecondInterruptStatus = DwordRegister(579);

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

// The two descriptor-list walkers, either of which can serve the video channel.
namespace video_walker {
inline constexpr ChipRegister kStart = RegisterAt(0x7A0);
inline constexpr ChipRegister kStatus = RegisterAt(0x7B0);
inline constexpr uint32_t kIdle = 8;  // A value of WalkerState
}  // namespace video_walker
namespace engine_walker {
inline constexpr ChipRegister kStart = RegisterAt(0x780);
inline constexpr uint32_t kStartBits = 1;
inline constexpr ChipRegister kStatus = RegisterAt(0x790);
inline constexpr uint32_t kIdle = 2;
}  // namespace engine_walker
using WalkerState = BitField<4, 0>;  // Of a walker's kStatus

// Each of the four stream channels of the VIP port: the FIFO it moves, its length and what is left of it.
namespace vip_channel {
constexpr ChipRegister Target(uint32_t channel) { return RegisterAt(0xC10 + 4 * channel); }
using Fifo = BitField<3, 0>;
using Enabled = Bit<4>;
using IsRead = Bit<5>;
using Device = BitField<7, 6>;

constexpr ChipRegister Length(uint32_t channel) { return RegisterAt(0xC20 + 4 * channel); }
constexpr ChipRegister Remainder(uint32_t channel) { return RegisterAt(0xC30 + 4 * channel); }
using RemainderBytes = BitField<19, 0>;
}  // namespace vip_channel

// ---- The I2C engine, whose registers are bytes ----

namespace i2c_engine {
inline constexpr ChipRegister kStatus = RegisterAt(0x90);
inline constexpr uint8_t kDone = 0x1, kNotAcknowledged = 0x2, kHalted = 0x4, kSoftReset = 0x20, kDriveLines = 0x80;
inline constexpr uint8_t kOutcome = kDone | kNotAcknowledged | kHalted;
inline constexpr ChipRegister kControl = RegisterAt(0x91);
inline constexpr uint8_t kReceive = 0x4, kAbort = 0x8, kGo = 0x10;
inline constexpr ChipRegister kPrescaleLow = RegisterAt(0x92);
inline constexpr ChipRegister kPrescaleHigh = RegisterAt(0x93);
inline constexpr uint8_t kPrescale = 0x32;
inline constexpr ChipRegister kDataCount = RegisterAt(0x94);
inline constexpr uint8_t kDataCountBits = 0xF;
inline constexpr ChipRegister kAddressCount = RegisterAt(0x95);
inline constexpr uint8_t kAddressCountBits = 0x7;
inline constexpr ChipRegister kEnable = RegisterAt(0x96);
inline constexpr uint8_t kHeldInReset = 0x1, kEnabled = 0x2;
inline constexpr ChipRegister kTimeLimit = RegisterAt(0x97);
inline constexpr ChipRegister kData = RegisterAt(0x98);
}  // namespace i2c_engine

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
