// The registers that BRAN uses, in their three spaces, and the words and bits that its set-up writes to them. The power
// states' bits are named in power.cpp, beside the steps that change them.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini::bran {

struct PllRegister {
  uint32_t index;
};

// An indirect register of the memory controller.
struct McRegister {
  uint32_t index;
};

// A read-modify-write, as a value, so that each can be given a name.
struct BitChange {
  uint32_t clear = 0;
  uint32_t set = 0;

  constexpr uint32_t Apply(uint32_t value) const { return (value & ~clear) | set; }
  // This change, then the other.
  constexpr BitChange operator+(BitChange next) const { return {clear | next.clear, next.Apply(set)}; }
  constexpr BitChange If(bool condition) const { return condition ? *this : BitChange{}; }
};

constexpr BitChange Set(uint32_t bits) { return {0, bits}; }
constexpr BitChange Clear(uint32_t bits) { return {bits, 0}; }
constexpr BitChange Assign(uint32_t bits, bool on) { return {bits, on ? bits : 0}; }
constexpr BitChange Replace(uint32_t field, uint32_t bits) { return {field, bits & field}; }
constexpr BitChange KeepAndSet(uint32_t keep, uint32_t set) { return {~keep, set}; }

namespace reg {
inline constexpr ChipRegister kWindowIndex = DwordRegister(0);
inline constexpr ChipRegister kWindowData = DwordRegister(1);
inline constexpr ChipRegister kPllIndex = DwordRegister(2);
namespace pll_index {
using Index = BitField<5, 0>;
inline constexpr uint32_t kWriteEnable = 1u << 7;
}  // namespace pll_index
inline constexpr ChipRegister kPllData = DwordRegister(3);
inline constexpr ChipRegister kBiosScratch0 = DwordRegister(4);
inline constexpr ChipRegister kBiosScratch4 = DwordRegister(8);
inline constexpr ChipRegister kBiosScratch5 = DwordRegister(9);
inline constexpr ChipRegister kBiosScratch6 = DwordRegister(10);
inline constexpr ChipRegister kBusControl = DwordRegister(12);
inline constexpr ChipRegister kBusPower = DwordRegister(13);
inline constexpr ChipRegister kCrtcControl = DwordRegister(20);
inline constexpr ChipRegister kCrtcExtendedControl = DwordRegister(21);
inline constexpr ChipRegister kSerialControl = DwordRegister(36);
inline constexpr ChipRegister kSerialSetup = DwordRegister(37);
inline constexpr ChipRegister kSerialData = DwordRegister(38);
inline constexpr ChipRegister kIdleClockLimit = DwordRegister(39);
inline constexpr ChipRegister kConfigControl = DwordRegister(56);
inline constexpr ChipRegister kSoftReset = DwordRegister(60);
inline constexpr ChipRegister kMemorySize = DwordRegister(62);
inline constexpr ChipRegister kFastWriteTiming = DwordRegister(70);
inline constexpr ChipRegister kMemoryControl = DwordRegister(80);
inline constexpr ChipRegister kMemoryTiming = DwordRegister(81);
inline constexpr ChipRegister kVideoMemoryLocation = DwordRegister(82);
inline constexpr ChipRegister kMemoryStatus = DwordRegister(84);
inline constexpr uint32_t kMemoryReady = 1u << 2;  // Of kMemoryStatus, and on a wide bus:
inline constexpr uint32_t kWideMemoryReady = 1u << 4;
inline constexpr ChipRegister kMemoryLatency = DwordRegister(85);
inline constexpr ChipRegister kMemoryMode = DwordRegister(86);
inline constexpr ChipRegister kAgpPads = DwordRegister(90);
inline constexpr ChipRegister kAgpBase = DwordRegister(92);
inline constexpr ChipRegister kAgpControl = DwordRegister(93);
inline constexpr ChipRegister kMemoryRefresh = DwordRegister(94);
inline constexpr ChipRegister kChannelAReadTiming = DwordRegister(95);
inline constexpr ChipRegister kMemoryArbitration = DwordRegister(96);
inline constexpr ChipRegister kChannelBReadTiming = DwordRegister(97);
inline constexpr ChipRegister kMemoryDebug = DwordRegister(98);
inline constexpr ChipRegister kMemoryStrobe = DwordRegister(99);
inline constexpr ChipRegister kGartControl = DwordRegister(116);
// The bus-control registers of a two-chip board's bridge, in its own aperture.
inline constexpr ChipRegister kBridgePorts[] = {DwordRegister(32), DwordRegister(33), DwordRegister(34)};
inline constexpr ChipRegister kMcIndex = DwordRegister(126);
inline constexpr uint32_t kMcWriteEnable = 1u << 8;  // Of kMcIndex
inline constexpr ChipRegister kMcData = DwordRegister(127);
inline constexpr ChipRegister kHorizontalTiming = DwordRegister(128);
inline constexpr ChipRegister kMemoryPower = DwordRegister(138);
inline constexpr ChipRegister kDisplayBase = DwordRegister(143);
inline constexpr ChipRegister kScalerControl = DwordRegister(159);
inline constexpr ChipRegister kFlatPanelControl = DwordRegister(161);
inline constexpr ChipRegister kTransmitterControl = DwordRegister(169);
inline constexpr ChipRegister kPanelControl = DwordRegister(180);
inline constexpr ChipRegister kPanelPll = DwordRegister(181);
inline constexpr ChipRegister kPanelSpread = DwordRegister(187);
inline constexpr ChipRegister kDisplayBase2 = DwordRegister(207);
inline constexpr ChipRegister kCrtc2Control = DwordRegister(254);
inline constexpr ChipRegister kOverlayBase = DwordRegister(271);
inline constexpr ChipRegister kCommandQueueControl = DwordRegister(464);
inline constexpr ChipRegister kScratchMask = DwordRegister(476);
inline constexpr ChipRegister kScratchAddress = DwordRegister(477);
inline constexpr ChipRegister kDisplayPowerMode = DwordRegister(832);
inline constexpr ChipRegister kDisplayPower = DwordRegister(834);
inline constexpr ChipRegister kEngineStatus = DwordRegister(912);
inline constexpr uint32_t kEngineBusy = 1u << 31;  // Of kEngineStatus
inline constexpr ChipRegister kPciCommandMirror = DwordRegister(961);
inline constexpr ChipRegister kEngineScratch0 = DwordRegister(1400);
inline constexpr ChipRegister kEngineArbiter = DwordRegister(1410);
inline constexpr ChipRegister kReg2128 = DwordRegister(2128);
inline constexpr ChipRegister kSetupEngineDebug = DwordRegister(2475);
inline constexpr ChipRegister kDepthCacheMode = DwordRegister(3220);
inline constexpr ChipRegister kColourCacheMode = DwordRegister(3222);
inline constexpr ChipRegister kBlitCacheMode = DwordRegister(3338);
inline constexpr ChipRegister kTileConfig = DwordRegister(4102);
inline constexpr ChipRegister kReg4263 = DwordRegister(4263);
inline constexpr ChipRegister kPipeSelect = DwordRegister(4274);
}  // namespace reg

// Of reg::kVideoMemoryLocation: where video memory lies in the chip's address space, as the high halves of its first
// and last addresses.
namespace memory_location {
using Start = BitField<15, 0>;
using End = BitField<31, 16>;
inline constexpr uint32_t kHalfShift = 16;
}  // namespace memory_location

namespace pll {
inline constexpr PllRegister kClockPins{1};
inline constexpr PllRegister kPixelPllControl{2};
inline constexpr PllRegister kPixelClock{8};
inline constexpr PllRegister kDividers{10};
inline constexpr PllRegister kAgpPllControl{11};
inline constexpr PllRegister kEnginePllControl{12};
inline constexpr PllRegister kEngineClock{13};
inline constexpr PllRegister kMemoryPllControl{14};
inline constexpr PllRegister kMemoryDll{15};
inline constexpr PllRegister kChannelADll{16};
inline constexpr PllRegister kChannelBDll{17};
inline constexpr PllRegister kMemoryClock{18};
inline constexpr PllRegister kClockPower{20};
inline constexpr PllRegister kPllPower{21};
inline constexpr PllRegister kSharedMemoryPower{22};
inline constexpr PllRegister kEngineClock2{30};
inline constexpr PllRegister kMemoryClockMisc{31};
inline constexpr PllRegister kTvClock{36};
inline constexpr PllRegister kDisplayClocks{45};
inline constexpr PllRegister kEngineDivider{52};
inline constexpr uint32_t kHalfSpeedDivider = 1u << 27;  // Of kEngineDivider
inline constexpr PllRegister kMoreEngineClocks{53};
inline constexpr uint32_t kHalfSpeedEnabled = 1u << 16;  // Of kMoreEngineClocks
}  // namespace pll

inline constexpr uint32_t kPanelOn = 1u << 0;
inline constexpr uint32_t kPanelBlanked = 1u << 1;

// ---- The words and bits of the memory controller's set-up, by register ----

namespace bus_control {  // reg::kBusControl, and the bridge's ports
inline constexpr uint32_t kSetUp = 0x5133A2A0;
inline constexpr uint32_t kBridgeSetUp = 0x5133A3B0;
inline constexpr uint32_t kAgpReads = 1u << 5;
inline constexpr uint32_t kReadCombining = 1u << 8;
inline constexpr uint32_t kWriteCombining = 1u << 9;
}  // namespace bus_control
inline constexpr uint32_t kVgaDecode = 1u << 8;            // Of reg::kConfigControl
inline constexpr uint32_t kStaticPowerControl = 1u << 10;  // Of pll::kClockPower
namespace pll_power {
inline constexpr uint32_t kAllMaySleep = 0x7;
inline constexpr uint32_t kSharedMaySleep = 0x6;  // With shared memory, the memory PLL keeps running.
inline constexpr uint32_t kBusPllRunning = 0xFu << 5;
}  // namespace pll_power
using ForcedMemoryClocks = BitField<23, 16>;  // Of pll::kMemoryClock
inline constexpr uint32_t kAllMemoryClocksForced = 0x03;
inline constexpr uint32_t kSetUpClocksForced = 0x810000;  // Of pll::kEngineClock, by the third generation's set-up
inline constexpr uint32_t kFastWriteSetUp = 0x8BBBB;      // Of reg::kFastWriteTiming
namespace tile_config {
inline constexpr uint32_t kOnePipe = 0x10011;
inline constexpr uint32_t kTwoPipes = 0x10017;
}  // namespace tile_config
namespace memory_timing {  // A timing that some boards' BIOS set too tight, and its relaxed form
inline constexpr uint32_t kTooTight = 0x1A3A5523;
inline constexpr uint32_t kRelaxed = 0x1A39B424;
}  // namespace memory_timing
namespace agp_pads {
using PullDown = BitField<4, 0>;
using PullUp = BitField<12, 8>;
inline constexpr uint32_t kFixedStrengths = 0x95190A19;
}  // namespace agp_pads
inline constexpr uint32_t kAutomaticFlush = 1u << 17;  // Of reg::kBlitCacheMode
namespace memory_arbitration {
inline constexpr uint32_t kDisplayShare = 0xEE00;
inline constexpr uint32_t kFavourDisplay = 0x1100;
}  // namespace memory_arbitration
namespace agp_control {
using IdleClocks = BitField<7, 0>;
inline constexpr uint32_t kHoldOff = 0xE0000;
}  // namespace agp_control
// Of reg::kBusPower: the bits that power saving keeps, and those it sets, for each kind of bridge and interface.
namespace bus_power {
inline constexpr uint32_t kEarlierKept = 0x73FFFFFF, kEarlierMobileKept = 0x03FFFFFF;
inline constexpr uint32_t kLaterKept = 0xFFFF3F7F, kLaterMobileKept = 0x1FFF3F7F;
inline constexpr uint32_t kEarlierMobileSet = 0x08000000, kLaterMobileSet = 0x8000;
inline constexpr uint32_t kEarlierSlowSet = 0x84000000;
inline constexpr uint32_t kLaterSlowCleared = 0xC081, kLaterSlowSet = 0x4080;
inline constexpr uint32_t kSharedMemoryBit = 1u << 31;
}  // namespace bus_power
inline constexpr uint32_t kDisplayPowerDelay = 0xFF0000;            // Of reg::kDisplayPower
inline constexpr uint32_t kSetupEngineFixBits = 1u << 4 | 1u << 8;  // Of reg::kSetupEngineDebug
using CacheLineSize = BitField<3, 2>;                               // Of reg::kColourCacheMode
inline constexpr uint32_t kDepthCacheFixBit = 1u << 27;             // Of reg::kDepthCacheMode
inline constexpr uint32_t kDriverLoaded = 1u << 14;                 // Of reg::kBiosScratch6

}  // namespace zrv::mini::bran
