// What sets the chip families apart for the controller library, and the registry switches that steer it.
#pragma once

#include <cstdint>

#include "common/flags.h"

namespace zrv::mini {

// The family table also holds bits that describe the chips but that nothing here acts on; those have no names.
enum class JqhChipFlag : uint32_t {
  // Describes the chip itself and stays set when JqhRule::kForceSingleController limits the
  // controllers offered.
  kTwoControllers = 0x00000010,
  kMobile = 0x00000040,
  kClockSlip = 0x00000080,
  kPanelTypeTwo = 0x00000100,
  kWideMemoryTimings = 0x00000400,
  kNoSvgaPanelExpansion = 0x00000800,
  // Without this flag JqhClocksInForce reports the clocks in jqh.pll instead of reading the PLLs,
  // and JqhSetClocks answers kUnsupported.
  kVariableClocks = 0x00001000,
  kPowerLevels = 0x00002000,
  kSourceSelect = 0x00010000,  // Outputs name their source in a field rather than by one bit.
  // The memory clock is taken from jqh.pll as it stands, and the engine clock is computed from the
  // reference clock there rather than from jqh.referenceClock.
  kSystemMemory = 0x00040000,
  kInterlacedOutput = 0x00100000,
  kExplicitScalerRatio = 0x00200000,
  kTwoMemoryChannels = 0x00400000,
  kDynamicClocks = 0x00800000,
  kAlwaysCalibrateDac = 0x01000000,
  kExternalSecondDac = 0x02000000,
  kComponentOnSecondDac = 0x04000000,
  kNoGammaSelector = 0x08000000,
  kScalerFilter = 0x20000000,
  kNarrowBusUnderflow = 0x40000000,
  kHostClockReference = 0x80000000,
};

enum class JqhFeature : uint32_t {
  kWidthLimit = 0x0001,
  kScalerNeedsEnable = 0x0004,
  kScalerPhase = 0x0008,
  kNoVerticalBlend = 0x0020,
  kScalerClockSlip = 0x0040,
  kTvClockDoubling = 0x0080,
  kScalerAutoWidth = 0x0100,
  kScalerAutoHeight = 0x0400,
  kNoSecondCriticalPoint = 0x0800,
  kPllUpdateMayStick = 0x1000,
  kScalerPhaseHold = 0x2000,
  // Leads to a single power level being built, but only where the full set is not offered.
  kOverlayPowerWorkaround = 0x4000,
};

enum class JqhOutputCap : uint32_t {
  kFractionalDividers = 0x0001,
  kDeepFifo = 0x0002,  // Comes with a memory controller that is always double-rate, and with priority classes.
  kReducedBlanking = 0x0010,
  kDoubleExternalClock = 0x0020,
  // The same name also appears in JqhRule and JqhHook with other values. The controller table
  // offers coherent mode only when this capability and the hook are both set.
  kCoherentMode = 0x0040,
  kEvenPostDividers = 0x0400,
  kShortStopRequest = 0x1000,
};

enum class JqhRule : uint32_t {
  kUseBiosToSetModePll = 0x00000001,
  kDfpAutoCenter = 0x00000002,
  kHighDisplayPriority = 0x00000008,
  kExpansion = 0x00000010,
  kRestrictTmdsFrequency = 0x00000020,
  kHdtvConnected = 0x00000040,
  kForceSingleController = 0x00000100,
  kNoGpioPowerSave = 0x00000200,
  kTvClockWorkaround = 0x00000400,
  kNoHotKeyWithOverlay = 0x00000800,
  kNoHotKeyInExclusiveMode = 0x00001000,
  // Works together with JqhChipFlag::kVariableClocks: both are needed before the clock ranges grow
  // beyond the defaults.
  kDynamicClockSetting = 0x00002000,
  kReportTiling = 0x00004000,
  kFlickerWorkaround = 0x00008000,
  kIncreaseMemoryEfficiency = 0x00010000,
  kScalerFilter = 0x00020000,
  kNoExpansionAt1280WithCrt = 0x00040000,
  kFractionalDividers = 0x00080000,
  kInternalReduceBlanking = 0x00100000,
  kInternalReduceRefresh = 0x00200000,
  kInternalMinimumTiming = 0x00400000,
  kExternalReduceBlanking = 0x00800000,
  kExternalReduceRefresh = 0x01000000,
  kExternalMinimumTiming = 0x02000000,
  kOldBrightnessRange = 0x04000000,
  kOldGammaRange = 0x08000000,
  kCentredComponentTimings = 0x10000000,
  kNoReducedBlanking = 0x20000000,
  kCoherentMode = 0x40000000,
  kPowerLevelWithoutModeSet = 0x80000000,
};

// Each bit asks for entries in the controller's operation table, but it is not always sufficient.
// kPowerLevels, kSystemBiosInfo and kGpioState also depend on the chip family, and kCoherentMode
// on an output capability.
enum class JqhHook : uint32_t {
  // Not required for 8-bit gamma on its own: those entries are also installed when kGamma16 is
  // clear.
  kGamma8 = 0x00000001,
  kGamma16 = 0x00000002,
  kBandwidth = 0x00000004,
  kCursorBlink = 0x00000010,
  kAdjustmentTimings = 0x00000020,
  kSetDfpSize = 0x00000040,
  kCrtcTimings = 0x00000080,
  kCrtcLine = 0x00000100,
  kEnableOverlay = 0x00000200,
  kDisplayOffset = 0x00000400,
  kValidateMode = 0x00000800,
  kBiosTables = 0x00001000,
  kSetModeExtended = 0x00002000,
  kCrc = 0x00004000,
  kModeTiming = 0x00008000,
  kOverlayBrightness = 0x00010000,
  kOverlayGamma = 0x00020000,
  kOverlayContrast = 0x00040000,
  kOverlaySaturation = 0x00080000,
  kOverlayHue = 0x00100000,
  kOverlayAllocation = 0x00200000,
  kDeviceMapping = 0x00800000,
  kSystemBiosInfo = 0x01000000,
  kOverlayAlpha = 0x02000000,
  // Separate from JqhChipFlag::kPowerLevels; the controller table is filled according to this
  // hook, the family and the board.
  kPowerLevels = 0x04000000,
  kGpioState = 0x08000000,
  kClockInfo = 0x10000000,
  kSetEvent = 0x20000000,
  kCoherentMode = 0x40000000,
};

// Programming that an emulated chip cannot take.
enum class JqhDebugFlag : uint32_t { kNoPalette = 0x1, kNoCriticalPoint = 0x2, kNoFifo = 0x4 };

// Keeps one word of flags per enum. The enums reuse the same values, so the overloads of Has pick
// the word from the argument's type: JqhChipFlag::kMobile and JqhRule::kHdtvConnected are both
// 0x40 but are looked up in different words. A new enum needs its own member and its own overload.
struct JqhTraits {
  Flags<JqhChipFlag> chipFlags;
  Flags<JqhFeature> features;
  Flags<JqhOutputCap> outputCaps;
  Flags<JqhRule> rules;
  Flags<JqhHook> hooks;
  Flags<JqhDebugFlag> debugFlags;

  bool Has(JqhChipFlag flag) const { return chipFlags.Has(flag); }
  bool Has(JqhFeature feature) const { return features.Has(feature); }
  bool Has(JqhOutputCap cap) const { return outputCaps.Has(cap); }
  bool Has(JqhRule rule) const { return rules.Has(rule); }
  bool Has(JqhHook hook) const { return hooks.Has(hook); }
  bool Has(JqhDebugFlag flag) const { return debugFlags.Has(flag); }
};

}  // namespace zrv::mini
