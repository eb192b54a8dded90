// The registers that the TV library uses. An encoder register has one number wherever the encoder sits.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"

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

// ---- The encoder ----

inline constexpr TvRegister kRevision = Encoder(3);

namespace chroma_filter {
inline constexpr TvRegister kRegister = Encoder(4);
using Format = BitField<9, 8>;
inline constexpr uint32_t kOutputsOn = 0xF000;
}  // namespace chroma_filter

namespace output_control {
inline constexpr TvRegister kRegister = Encoder(16);
inline constexpr uint32_t kHoldEncoder = 0x1;
inline constexpr uint32_t kHoldLink = 0x2;
inline constexpr uint32_t kHoldRestart = 0x10;
inline constexpr uint32_t kHoldAll = kHoldEncoder | kHoldLink | kHoldRestart;
inline constexpr uint32_t kHoldFifos = 0xE0;
inline constexpr uint32_t kClocksOn = 0x600;
inline constexpr uint32_t kClockAlwaysOn = 1u << 30;
inline constexpr uint32_t kPowerOn = 1u << 31;
}  // namespace output_control

inline constexpr TvRegister kSourceControl = Encoder(18);
inline constexpr TvRegister kClockOutput = Encoder(19);
inline constexpr uint32_t kClockOutputOn = 0x1;
inline constexpr uint32_t kModernClockOutput = 0x29;
inline constexpr uint32_t kEarlyClockOutput = 0x09;
inline constexpr TvRegister kSyncControl = Encoder(20);
inline constexpr uint32_t kSyncForRgb = 0x101;
inline constexpr uint32_t kSyncFromLink = 0x20;  // When the encoder makes its own clocks

// The encoder's picture timing, a field to a register: totals and displayed sizes less one, the rest as they are.
inline constexpr TvRegister kHTotal = Encoder(32);
using HTotal = BitField<10, 0>;
inline constexpr TvRegister kHDisplay = Encoder(33);
using HDisplay = BitField<9, 0>;
inline constexpr TvRegister kHSize = Encoder(34);
using HSize = BitField<9, 0>;
using IndexedHSize = BitField<10, 0>;  // The indexed encoders' is a bit wider
inline constexpr TvRegister kHStart = Encoder(35);
using HStart = BitField<10, 0>;
inline constexpr TvRegister kVTotal = Encoder(37);
using VTotal = BitField<9, 0>;
inline constexpr TvRegister kVDisplay = Encoder(38);
using VDisplay = BitField<9, 0>;
inline constexpr TvRegister kFieldTotal = Encoder(40);
using FieldTotal = BitField<3, 0>;
inline constexpr uint32_t kPalMFieldTerm = 3;
// Where the controller is when the encoder starts a frame.
inline constexpr TvRegister kStartField = Encoder(42);
using StartField = BitField<3, 0>;
inline constexpr TvRegister kStartPixel = Encoder(43);
using StartPixel = BitField<10, 0>;
inline constexpr TvRegister kStartLine = Encoder(44);
using StartLine = BitField<9, 0>;
inline constexpr TvRegister kSyncSize = Encoder(45);
using SyncSize = BitField<9, 0>;

inline constexpr TvRegister kEncoderPllFine = Encoder(46);
inline constexpr TvRegister kControllerPllFine = Encoder(47);
inline constexpr uint32_t kControllerPllFineOwnClocks = 0x10000000;
inline constexpr TvRegister kEncoderPll = Encoder(48);
inline constexpr uint32_t kEncoderPllStream = 1u << 17;  // Of the encoders with clocks of their own
inline constexpr TvRegister kControllerPll = Encoder(49);
inline constexpr TvRegister kPllControl = Encoder(50);
inline constexpr uint32_t kPllsRunning = 0x18;
// The loop settings of the two PLLs in kPllControl.
namespace pll_loop {
using ForController = BitField<23, 16>;
using ForEncoder = BitField<15, 8>;
inline constexpr uint32_t kModern = 0xAC;
inline constexpr uint32_t kLegacyController = 0xD0;
inline constexpr uint32_t kEarlyController = 0xD4;
inline constexpr uint32_t kOldestEncoder = 0xD4;
inline constexpr uint32_t kEarlyEncoder = 0xD2;
}  // namespace pll_loop

// The layout of both PLL words. The high parts exist only on the newer encoders.
namespace pll_word {
using ReferenceLow = BitField<7, 0>;
using FeedbackLow = BitField<16, 8>;
using ReferenceHigh = BitField<20, 18>;
using FeedbackHigh = BitField<22, 21>;
// The oldest encoders have eight bits of feedback.
inline constexpr uint32_t kOldestFeedbackMask = 0xFF;
// Of the newer encoders' PLL word: their fixed settings and post divider, and the encoder's clock from the host.
inline constexpr uint32_t kModernSettings = 0x10800000;
using Post = BitField<28, 24>;
inline constexpr uint32_t kFromHostClock = 1u << 30;
// Of the controller's PLL word on the newer encoders: a doubled clock is halved once more.
inline constexpr uint32_t kHalveAgain = 1u << 25;
}  // namespace pll_word

namespace link_clock {
inline constexpr TvRegister kRegister = Encoder(52);
using PostDivider = BitField<3, 2>;
// The stream format, of the encoders with clocks of their own: cleared whole for the 625-line streams, else one.
using StreamFormat = BitField<15, 12>;
using OtherStreamFormat = BitField<15, 13>;
inline constexpr uint32_t kRunning = 0x20;
using Skew = BitField<10, 8>;
inline constexpr uint32_t kSettings = 0x33;
inline constexpr uint32_t kModernKept = 0x1880;  // What the newer encoders keep when the controller's clock is set.
}  // namespace link_clock

inline constexpr TvRegister kLinkDelayControl = Encoder(64);
inline constexpr uint32_t kLinkDelaysOwnClocks = 0xF;
inline constexpr TvRegister kLinkTiming = Encoder(65);
inline constexpr uint32_t kLinkTimingOwnClocks = 0x1000000;
inline constexpr TvRegister kLineThresholds = Encoder(80);  // And the next.
// A byte for each of the link's wires, four to a word.
namespace line_threshold {
inline constexpr uint32_t kDelayMask = 0xFF;
inline constexpr uint32_t kDelayBits = 8;
// The lowest mode of the oldest encoder outside PAL: the same delay on every wire.
inline constexpr uint32_t kLowestModeWord = 0x17171717;
}  // namespace line_threshold

inline constexpr TvRegister kProgramReadData = Encoder(96);
inline constexpr TvRegister kProgramWriteData = Encoder(97);
using ProgramData = BitField<27, 0>;
namespace program_control {
inline constexpr TvRegister kRegister = Encoder(98);
using Address = BitField<8, 0>;
inline constexpr uint32_t kRead = 0x1000;
inline constexpr uint32_t kReadDone = 0x2000;
inline constexpr uint32_t kWrite = 0x4000;
inline constexpr uint32_t kWriteDone = 0x8000;
}  // namespace program_control

// A pin that powers the encoder's output stage: three registers in a row (claim, level, drive), then its input.
struct PowerPin {
  TvRegister claim;
  uint32_t bit;

  constexpr TvRegister Level() const { return claim + 1; }
  constexpr TvRegister Drive() const { return claim + 2; }
  constexpr TvRegister Input() const { return claim + 3; }
};
inline constexpr PowerPin kFamily44PowerPin{Encoder(102), 0x1};
inline constexpr PowerPin kSplitPowerPin{Encoder(106), 0x80000};
// On family 44 the pin beside the power pin reads whether the board's switch holds the power block off.
inline constexpr uint32_t kFamily44SwitchPin = 0x4;

namespace vertical_scaler {
inline constexpr TvRegister kRegister = Encoder(112);
using Increment = BitField<15, 0>;
inline constexpr uint32_t kControlShift = 16;
// Of the control half
using CoarseIncrement = BitField<6, 0>;
inline constexpr uint32_t kOn = 0x100;
inline constexpr uint32_t kOldestOn = 0x200;  // Beside kOn
inline constexpr uint32_t kFifoShift = 10;
using OwnClockFifo = BitField<11, 10>;
inline constexpr uint32_t kMappedFifo = 0x8;  // Beside the FIFO mode, before the shift
}  // namespace vertical_scaler
namespace horizontal_scaler {
inline constexpr TvRegister kRegister = Encoder(113);
using Increment = BitField<11, 0>;
using Prescale = BitField<19, 16>;
inline constexpr uint32_t kPrescaleBase = 8;  // Beside the pixel repeat
using IndexedStream = Bit<21>;
using ChromaGain = BitField<31, 24>;
using NoFilter = Bit<23>;
using LineRate = BitField<31, 24>;
}  // namespace horizontal_scaler

namespace picture {
inline constexpr TvRegister kRegister = Encoder(114);
using ContrastStep = BitField<2, 0>;
using ContrastField = BitField<10, 8>;
using ContrastHalf = BitField<15, 0>;  // What a contrast change rewrites.
using BrightnessScale = BitField<22, 16>;
using FilterMode = BitField<31, 24>;
// The oldest encoder repeats the step in two more places, and has a signed brightness.
inline constexpr uint32_t kContrastStepCopies = 0x1010;
using BrightnessMagnitude = BitField<21, 16>;
using Darker = Bit<23>;
using WideMode = Bit<24>;
}  // namespace picture

inline constexpr TvRegister kFlickerTaps = Encoder(115);
inline constexpr TvRegister kFlickerFall = Encoder(116);
inline constexpr TvRegister kFlickerRise = Encoder(117);
namespace flicker_taps {
using Gain = BitField<15, 0>;
using Carry = Bit<16>;
using Select = Bit<17>;
using Weight = BitField<31, 24>;
}  // namespace flicker_taps
// Also where the mapped and indexed chips keep the stream settings.
namespace flicker_fall {
using Phase = BitField<15, 0>;
using PastLine = Bit<16>;
using MappedStream = Bit<17>;
using StreamFormat = BitField<23, 20>;
inline constexpr uint32_t kIndexedStreamFormat = 1u << 20;  // What the indexed chips clear where the phase is written
}  // namespace flicker_fall
namespace flicker_rise {
using Phase = BitField<15, 0>;
using Step = BitField<31, 16>;
}  // namespace flicker_rise

namespace gain {
inline constexpr TvRegister kControl = Encoder(120);
inline constexpr uint32_t kUpsample = 0x5;
inline constexpr uint32_t kEnable = 0x500;
inline constexpr TvRegister kLimits = Encoder(121);
inline constexpr TvRegister kFactors = Encoder(122);
using LumaLimit = BitField<10, 0>;
using Luma = BitField<8, 0>;
using Chroma = BitField<24, 16>;  // In both registers.
}  // namespace gain

namespace modulator {
inline constexpr TvRegister kRegister = Encoder(128);
using LumaA = Bit<0>;
using ChromaA = Bit<1>;
using ChromaB = Bit<4>;
using LumaB = Bit<5>;
using Pal = Bit<6>;
using SecondSetup = Bit<7>;
using BlackLevel = BitField<14, 8>;
using BlankLevel = BitField<22, 16>;
using Bypass = Bit<24>;
using LumaC = Bit<25>;
using LumaFilter = BitField<30, 28>;
inline constexpr uint32_t kLumaFilterTaps = 0x30000000;
// Bits of no known purpose that each generation of encoder wants set.
inline constexpr uint32_t kOldestFixed = 0xC;
inline constexpr uint32_t kMiddleFixed = 0x0800000C;
inline constexpr uint32_t kModernFixed = 0x6880000C;
}  // namespace modulator

namespace burst {
inline constexpr TvRegister kRegister = Encoder(129);
using SaturationOffset = BitField<8, 0, int32_t>;
using Level = BitField<24, 16>;
}  // namespace burst

inline constexpr TvRegister kLineCode = Encoder(130);
namespace line_code {
using Code = BitField<5, 2>;  // Of the standard's kind of line
using Has625Lines = Bit<6>;
}  // namespace line_code
inline constexpr TvRegister kReg131 = Encoder(131);
inline constexpr TvRegister kSyncLevels = Encoder(132);  // And the next.
namespace sync_levels {
// The four levels of the first word, and the one of the second, as the third revision of the companion chip builds
// them from black and blank.
using Level0 = BitField<6, 0>;
using Level1 = BitField<14, 8>;
using Level2 = BitField<23, 16>;
using Level3 = BitField<30, 24>;
using SecondLevel = BitField<7, 0>;
// The fixed pairs of words, and the fixed parts of those that are built.
inline constexpr std::array<uint32_t, 2> kPal = {0x4D8D3030, 0xB0CF};
inline constexpr std::array<uint32_t, 2> kOtherStandards = {0x3F7F382D, 0xB7CF};
inline constexpr uint32_t kNtscUpper = 0x4D8D0000;
inline constexpr uint32_t kNtscLower = 0x382D;
inline constexpr uint32_t kNtscSecond = 0xB7DD;
inline constexpr uint32_t kNtscSecondLowTrim = 0xB7DA;
inline constexpr uint32_t kBuiltNtscUpper = 0x3F7F0000;
inline constexpr uint32_t kBuiltNtscSecond = 0x8A00;
inline constexpr uint32_t kBuiltPalSecond = 0x8000;
}  // namespace sync_levels

namespace dac_source {
inline constexpr TvRegister kRegister = Encoder(144);
inline constexpr uint32_t kChannelsOn = 0x7;
inline constexpr uint32_t kNormal = 0xF;
inline constexpr uint32_t kRgb = 0x1110;
inline constexpr uint32_t kComponent = 0x2220;
// Drives every output with a level at which a 75-ohm load trips the comparators, and a higher one.
inline constexpr uint32_t kTestLevel = 0x1F56667;
inline constexpr uint32_t kHighTestLevel = 0x31E6667;
// The sampled load test of the older encoders: the outputs of one input, plus a level that depends on the engine.
inline constexpr uint32_t kCompositeTestOutputs = 0x900C;
inline constexpr uint32_t kSVideoTestOutputs = 0x99;
inline constexpr uint32_t kTestDrive = 0xAF0000;
inline constexpr uint32_t kEarlyTestDrive = 0x2C0000;
inline constexpr uint32_t kFamily4TestLevel = 0xB09995;
// The latched load test of the oldest encoders.
inline constexpr uint32_t kCompositeLatchTest = 0xC;
inline constexpr uint32_t kSVideoLatchTest = 0x9;
}  // namespace dac_source

namespace dac {
inline constexpr TvRegister kRegister = Encoder(160);
// What a mode set writes anew; the rest keeps what load detection left.
inline constexpr uint32_t kProgrammedBits = 0xF31E;
inline constexpr uint32_t kUnblank = 0x1;
inline constexpr uint32_t kRun = 0x2;
inline constexpr uint32_t kSleep = 0x8;
inline constexpr uint32_t kCompare = 0x10;
inline constexpr uint32_t kLoaded = 0x20;
inline constexpr uint32_t kBandGapSleep = 0x40;
using OutputMode = BitField<9, 8>;
using Trim = BitField<23, 16>;
using TrimHigh = BitField<23, 20>;
using ChannelsOff = BitField<26, 24>;
inline constexpr uint32_t kEarlySVideoLoaded = 1u << 29;
inline constexpr uint32_t kSVideoLoaded = 1u << 30;
inline constexpr uint32_t kCompositeLoaded = 1u << 31;
// Values of Trim. Load detection drives the DACs at one of them and leaves the high trim behind it where that is due.
inline constexpr uint32_t kHighTrim = 0x88;
inline constexpr uint32_t kDualLateTrim = 0x78;
inline constexpr uint32_t kLateTrim = 0x28;
inline constexpr uint32_t kFamily44CompareTrim = 0x68;
inline constexpr uint32_t kSplitChipCompareTrim = 0x77;
inline constexpr uint32_t kDualLateRunTrim = 0x68;
inline constexpr uint32_t kSplitChipNtscRunTrim = 0x67;
}  // namespace dac

inline constexpr TvRegister kReg176 = Encoder(176);

namespace line_buffer {
inline constexpr TvRegister kRegister = Encoder(192);
using Start = BitField<7, 0>;
using StreamSelect = BitField<28, 24>;
inline constexpr uint32_t kRunning = 1u << 31;
}  // namespace line_buffer

inline constexpr TvRegister kUpsampleCoefficients = Encoder(208);  // Fifteen in a row.
inline constexpr uint32_t kCoefficientForBoth = 0x10001;  // A byte times this gives luma its low half, chroma its high
inline constexpr TvRegister kAuxiliaryOutputs[] = {Encoder(232), Encoder(228), Encoder(233)};

// ---- The chip ----

inline constexpr TvRegister kClockIndex = Chip(2);
namespace clock_index {
inline constexpr uint32_t kIndexBits = 0xFF;
inline constexpr uint32_t kWriteEnable = 0x80;
using DividerSet = BitField<9, 8>;
}  // namespace clock_index
inline constexpr TvRegister kClockData = Chip(3);
// Clock registers of the engine's PLL, reached through kClockIndex.
inline constexpr uint32_t kEnginePllFeedback = 0x0A;
using EngineFeedback = BitField<23, 16>;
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

inline constexpr TvRegister kPixelClockSource[] = {Clock(8), Clock(0x2D)};
inline constexpr uint32_t kPixelClockSelect = 0x3;
inline constexpr uint32_t kPixelClockFromEncoder = 0x2;
inline constexpr uint32_t kPixelClockGating = 0xC0;
inline constexpr uint32_t kEncoderFromSecondController = 0x100;
inline constexpr TvRegister kHTotalRemainder[] = {Clock(9), Clock(46)};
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
