// The registers that the TV library uses. An encoder register has one number wherever the encoder sits.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"
#include "kernel/miniport/support/chip_registers.h"

namespace zrv::mini {

struct TvRegister {
  enum Space : uint8_t {
    kEncoder,
    kChip,      // By dword index.
    kChipHigh,  // The same, except on the external-encoder boards, which have two banks.
    kClock,
    kAuxiliary,  // Eight bits wide; only beside an indexed encoder.
  };

  Space space;
  uint16_t index;

  constexpr TvRegister operator+(int count) const { return {space, static_cast<uint16_t>(index + count)}; }
};

namespace tv {

constexpr TvRegister Encoder(uint16_t index) { return {TvRegister::kEncoder, index}; }
constexpr TvRegister Chip(uint16_t index) { return {TvRegister::kChip, index}; }
constexpr TvRegister ChipHigh(uint16_t index) { return {TvRegister::kChipHigh, index}; }
constexpr TvRegister Clock(uint16_t index) { return {TvRegister::kClock, index}; }
constexpr TvRegister Auxiliary(uint16_t index) { return {TvRegister::kAuxiliary, index}; }

// ---- The encoder, from its one list ----

#define ZRV_INLINE_SPACE(space) \
  inline namespace space {}
#define ZRV_ENCODER(space, name, number, layout)      \
  namespace space {                                   \
  inline constexpr TvRegister name = Encoder(number); \
  }
#define ZRV_FIELD(space, name, high, low) \
  namespace space {                       \
  using name = BitField<high, low>;       \
  }
#define ZRV_SIGNED_FIELD(space, name, high, low) \
  namespace space {                              \
  using name = BitField<high, low, int32_t>;     \
  }
#define ZRV_BIT(space, name, bit) \
  namespace space {               \
  using name = Bit<bit>;          \
  }
#define ZRV_FLAG(space, name, bits)      \
  namespace space {                      \
  inline constexpr uint32_t name = bits; \
  }
#define ZRV_VALUE(space, name, value)     \
  namespace space {                       \
  inline constexpr uint32_t name = value; \
  }
#include "kernel/miniport/support/tv_encoder_registers.inc"
#undef ZRV_INLINE_SPACE
#undef ZRV_ENCODER
#undef ZRV_FIELD
#undef ZRV_SIGNED_FIELD
#undef ZRV_BIT
#undef ZRV_FLAG
#undef ZRV_VALUE

// A pin that powers the encoder's output stage: three registers in a row (claim, level, drive), then its input.
struct PowerPin {
  TvRegister claim;
  uint32_t bit;

  constexpr TvRegister Level() const { return claim + 1; }
  constexpr TvRegister Drive() const { return claim + 2; }
  constexpr TvRegister Input() const { return claim + 3; }
};
inline constexpr PowerPin kFamily44PowerPin{family44_power_pin::kClaim, 0x1};
inline constexpr PowerPin kSplitPowerPin{split_power_pin::kClaim, 0x80000};
// On family 44 the pin beside the power pin reads whether the board's switch holds the power block off.
inline constexpr uint32_t kFamily44SwitchPin = 0x4;

// The fixed pairs of sync level words.
namespace sync_levels {
inline constexpr std::array<uint32_t, 2> kPal = {0x4D8D3030, 0xB0CF};
inline constexpr std::array<uint32_t, 2> kOtherStandards = {0x3F7F382D, 0xB7CF};
}  // namespace sync_levels

inline constexpr TvRegister kAuxiliaryOutputs[] = {auxiliary_output::kFirst, auxiliary_output::kSecond,
                                                   auxiliary_output::kThird};

// ---- The chip ----

inline constexpr TvRegister kClockIndex = Chip(2);
namespace clock_index {
inline constexpr uint32_t kIndexBits = 0xFF;
inline constexpr uint32_t kWriteEnable = 0x80;
using DividerSet = BitField<9, 8>;
}  // namespace clock_index
inline constexpr TvRegister kClockData = Chip(3);
// Clock registers of the engine's PLL, reached through kClockIndex.
inline constexpr uint32_t kEnginePllFeedback = chip_clock_dividers::kRegister.index;
using EngineFeedback = chip_clock_dividers::EngineFeedback;
inline constexpr uint32_t kEnginePllPost = 0x0F;
using EnginePost = BitField<2, 0>;
inline constexpr TvRegister kCrtcControl[] = {Chip(20), Chip(254)};
using PixelFormat = BitField<10, 8>;
// Of the second controller's kCrtcControl: the two bits that power the second DAC, the one that says it is on, and
// the second controller's sync.
inline constexpr uint32_t kSecondDacPower = 0xC0;
inline constexpr uint32_t kSecondDacOn = 0x80;
inline constexpr uint32_t kSecondSyncOff = 1u << 29;
inline constexpr TvRegister kCrtcExtendedControl = Chip(21);
inline constexpr uint32_t kFirstSyncOff = 0x200;
inline constexpr TvRegister kReg837 = Chip(837);
inline constexpr uint32_t kReg837FirstController =
    0x20;  // With kSecondDacOn: the second DAC shows the first controller.
inline constexpr TvRegister kMainDacControl = Chip(22);
inline constexpr TvRegister kSecondDacSource = Chip(31);
inline constexpr uint32_t kSecondDacFromController = 0x2;
inline constexpr TvRegister kStraps = Chip(57);
// Of kStraps: the legacy chips' encoder on the video port, and whether the indexed encoders share the controller's
// timing (family 39 has that strap one bit higher).
using StrapCompanionEncoder = Bit<12>;
using StrapSharedTiming = Bit<21>;
using Family39StrapSharedTiming = Bit<22>;
inline constexpr TvRegister kSecondDacForce = Chip(160);
// How family 44's load detection forces the second DAC: the bits it replaces, then its first and second pass.
namespace second_dac_force {
inline constexpr uint32_t kDetectionBits = 0x27F00;
inline constexpr uint32_t kFirstPass = 0x180C3;
inline constexpr uint32_t kSecondPass = 0xCEC3;
}  // namespace second_dac_force
namespace legacy_link_control {
inline constexpr TvRegister kRegister = Chip(857);
using Settings = BitField<26, 16>;
// Of Settings
inline constexpr uint32_t kFamily8 = 0x1;
inline constexpr uint32_t kWithoutDecimation = 0x2;
inline constexpr uint32_t kFixed = 0x18;
}  // namespace legacy_link_control
namespace legacy_source_control {
inline constexpr TvRegister kRegister = Chip(859);
inline constexpr uint32_t kSettings = 0x78777;  // All that a mode set writes
using Controller = Bit<16>;
inline constexpr uint32_t kHalveWidth = 0x8555;         // For 512 x 768
inline constexpr uint32_t kHalveWidthWhileOn = 0x8000;  // Switched with the encoder
}  // namespace legacy_source_control
inline constexpr TvRegister kMergeControl[] = {Chip(856), Chip(858)};
inline constexpr uint32_t kMergeFastLineRate = 0x100;  // Of the late chips' kMergeControl

// The pixels that a controller's total in characters leaves over, where neither the legacy nor the mapped class keeps
// them in the clock block, and the link from the chip's I2C engine to the encoder, outside the legacy class.
namespace external_sync_select {
inline constexpr TvRegister kRegister = ChipHigh(64);
inline constexpr uint32_t kNtscOnly = 0x10;
using I2cLink = Bit<31>;
}  // namespace external_sync_select

// Four in a row for each controller: horizontal totals and sync, vertical totals and sync.
inline constexpr TvRegister kCrtcTiming[] = {Chip(128), Chip(192)};
inline constexpr TvRegister kExternalCrtcTiming = Chip(256);
namespace crtc_timing {
inline constexpr int kHorizontalSync = 1;
inline constexpr int kVerticalTotals = 2;
inline constexpr int kVerticalSync = 3;
}  // namespace crtc_timing

// Of a controller's timing registers: characters of eight pixels, or lines, less one. Outside the second kind of the
// legacy class the totals' fields are narrower.
namespace crtc_h_totals {
using Total = BitField<9, 0>;
using Display = BitField<24, 16>;
using NarrowTotal = BitField<7, 0>;
using NarrowDisplay = BitField<23, 16>;
}  // namespace crtc_h_totals
namespace crtc_h_sync {
using Start = BitField<12, 0>;  // In pixels
using StartCharacter = BitField<12, 3>;
using NarrowStartCharacter = BitField<11, 3>;  // Family 4's
using IndexedStartCharacter = BitField<7, 0>;  // Of the indexed encoders' chip
using Width = BitField<21, 16>;
using NarrowWidth = BitField<20, 16>;
}  // namespace crtc_h_sync
namespace crtc_v_totals {
using Total = BitField<11, 0>;
using Display = BitField<27, 16>;
using NarrowTotal = BitField<10, 0>;
using NarrowDisplay = BitField<26, 16>;
}  // namespace crtc_v_totals
namespace crtc_v_sync {
using Start = BitField<11, 0>;
}  // namespace crtc_v_sync

// The indexed encoders' chip keeps the controller's pixel format beside its timing.
namespace indexed_crtc_control {
inline constexpr TvRegister kRegister = kExternalCrtcTiming + 7;
using PixelFormat = BitField<19, 17>;
}  // namespace indexed_crtc_control

// An indexed encoder's chip has one set of registers for both controllers.
inline constexpr TvRegister kReg297 = Chip(297);
inline constexpr uint32_t kReg297Cleared = 0x3E;  // When a controller is selected
inline constexpr uint32_t kReg297Set = 0x1;
using RetraceOfSecondController = Bit<9>;  // Of kReg297: which controller's retrace the status register shows
namespace retrace_status {
inline constexpr TvRegister kRegister = Chip(262);
using FirstController = Bit<0>;
using SecondController = Bit<11>;
}  // namespace retrace_status
namespace crtc_select {
inline constexpr TvRegister kRegister = Chip(298);
inline constexpr uint32_t kSecondController = 1u << 27;
}  // namespace crtc_select

// Where the encoder finds the borders of the controller's picture that it takes its cues from: a colour, then two
// words, in the first of each controller's registers or in the mapped ones.
namespace dac_routing {
inline constexpr TvRegister kPacked[] = {Chip(140), Chip(204)};
inline constexpr TvRegister kMapped = Chip(272);
using Colour = BitField<15, 8>;  // Of the mapped colour word; packed ones take it in the low byte
inline constexpr uint32_t kOwnClockColour = 8;
inline constexpr uint32_t kColour = 1;
inline constexpr uint32_t kPackedWord = 1;  // Both words of the packed registers
inline constexpr uint32_t kMappedSecondWord = 0x10000;
inline constexpr uint32_t kMappedThirdWord = 0x20000;
}  // namespace dac_routing

// The way to an indexed encoder.
inline constexpr TvRegister kEncoderIndex = Chip(285);
inline constexpr TvRegister kEncoderData = Chip(295);
inline constexpr uint32_t kEncoderAwake = 0x100;

// Where the video BIOS keeps the state of the outputs: dwords, and bytes of the aperture.
inline constexpr TvRegister kScratch[] = {Chip(8), Chip(9)};
inline constexpr TvRegister kIndexedScratch[] = {Chip(290), Chip(291)};
namespace scratch_byte {
inline constexpr uint32_t kLegacyState = 18;
inline constexpr uint32_t kLegacyStandard = 19;
inline constexpr uint32_t kConnected = 32;
inline constexpr uint32_t kActive = 34;
inline constexpr uint32_t kEarlyStandard = 35;
inline constexpr uint32_t kOn = 36;
inline constexpr uint32_t kOnSecondController = 37;
inline constexpr uint32_t kActiveCopy = 38;
inline constexpr uint32_t kStandard = 42;
inline constexpr uint32_t kExternalStandard = 1161;
inline constexpr uint32_t kIndexedOn = 1164;
inline constexpr uint8_t kWholeByte = 0xFF;
inline constexpr uint8_t kTv = 0x4;
inline constexpr uint8_t kLegacyTv = 0x2;
// Of kLegacyState
inline constexpr uint8_t kLegacyCompositeFound = 0x20;
inline constexpr uint8_t kLegacySVideoFound = 0x80;
}  // namespace scratch_byte
// The bits of the BIOS's scratch dwords that say that the TV is on, and that it is on the second controller.
struct ScratchMarks {
  TvRegister reg;
  uint32_t on;
  uint32_t onSecond;
};
inline constexpr ScratchMarks kLateActiveMarks{kScratch[0], 0x40000, 0};
inline constexpr ScratchMarks kLateOnMarks{kScratch[1], 0x4, 0x400};
inline constexpr ScratchMarks kFamily4OnMarks{kScratch[1], 0x404, 0x4040};
inline constexpr ScratchMarks kIndexedActiveMarks{kIndexedScratch[0], 0x40000, 0x400000};
inline constexpr ScratchMarks kIndexedOnMarks{kIndexedScratch[1], 0x4, 0x40};
inline constexpr uint32_t kCompositeFound = 0x10;
inline constexpr uint32_t kSVideoFound = 0x20;

// ---- Clocks ----

inline constexpr TvRegister kPixelClockSource[] = {Clock(first_pixel_clock::kSource.index),
                                                   Clock(second_pixel_clock::kSource.index)};
inline constexpr uint32_t kPixelClockSelect = 0x3;
inline constexpr uint32_t kPixelClockFromEncoder = 0x2;
inline constexpr uint32_t kPixelClockGating = 0xC0;
inline constexpr uint32_t kEncoderFromSecondController = 0x100;
inline constexpr TvRegister kHTotalRemainder[] = {Clock(first_pixel_clock::kControl.index),
                                                  Clock(second_pixel_clock::kControl.index)};
inline constexpr TvRegister kMappedPllFine = Clock(0x20);
inline constexpr TvRegister kMappedPll = Clock(0x21);

namespace mapped_pll_control {
inline constexpr TvRegister kRegister = Clock(0x22);
inline constexpr uint32_t kReset = 0x2;
inline constexpr uint32_t kSleep = 0x8;
inline constexpr uint32_t kEarlyRunning = 0x18;
inline constexpr uint32_t kSelected = 1u << 30;
// How the controller's clock starts when the encoder does not make its own.
inline constexpr uint32_t kLateStart = 0xC000A400;
inline constexpr uint32_t kEarlyStart = 0x8000AC18;
}  // namespace mapped_pll_control

inline constexpr TvRegister kIndexedPllReference = Auxiliary(31);
inline constexpr TvRegister kIndexedPllFeedback = Auxiliary(32);
inline constexpr TvRegister kIndexedPllControl = Auxiliary(34);
inline constexpr uint32_t kIndexedPllControlByController[] = {0x58, 0x78};
inline constexpr uint32_t kIndexedPllSleep = 0x4;
using IndexedPllFeedbackHigh = Bit<0>;  // The feedback divider's ninth bit, which kIndexedPllFeedback has no room for

// ---- The video interface port, through which a companion encoder is reached ----

namespace vip_port {
inline constexpr TvRegister kAddress = Chip(32);
using Channel = BitField<15, 14>;
using ReadCycle = Bit<13>;
using ByteOffset = BitField<11, 0>;  // Of the companion chip's register
inline constexpr TvRegister kData = Chip(33);
inline constexpr TvRegister kPortPins = Chip(72);
inline constexpr uint32_t kPortPinZero = 0x1;  // Taken from the host port while the link is used.
inline constexpr TvRegister kOutputPins = Chip(112);
inline constexpr TvRegister kLinkControl = Chip(114);
inline constexpr uint32_t kLinkOn = 0x4000;
inline constexpr uint32_t kPinsToLink = 1u << 31;  // Of kLinkControl and kOutputPins.
inline constexpr TvRegister kControl = Chip(784);
inline constexpr uint32_t kHostSettings = 0x3F0008;
inline constexpr uint32_t kBusy = 0x2000;
inline constexpr TvRegister kLatency = Chip(785);
inline constexpr uint32_t kLatencySettings = 0x444400FF;
inline constexpr TvRegister kStatus = Chip(788);
inline constexpr uint32_t kAcknowledgeBits = 0xFF;
inline constexpr uint32_t kTimedOut = 0x10;
inline constexpr uint32_t kHoldReads = 0x1000000;
}  // namespace vip_port

// The window onto the auxiliary registers beside an indexed encoder.
namespace auxiliary_window {
inline constexpr TvRegister kRegister = Chip(292);
inline constexpr uint32_t kKept = 0x3;
inline constexpr uint32_t kWrite = 0x200;
using Index = BitField<15, 10>;
using Data = BitField<23, 16>;
}  // namespace auxiliary_window

}  // namespace tv
}  // namespace zrv::mini
