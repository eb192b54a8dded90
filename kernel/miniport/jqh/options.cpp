// The controller library's registry values. All are read once, when the object is built.
#include <array>

#include "kernel/miniport/jqh/configuration.h"
#include "kernel/miniport/jqh/shared_helpers.h"
#include "kernel/miniport/support/switches.h"

namespace zrv::mini {
namespace {

// Each row ties a registry name to the rule it switches. The names are looked up as spelled here,
// so a respelled one would no longer find a stored value. JqhReadSwitches turns the whole table
// into jqh.rules, which replaces whatever that set held before.
constexpr SwitchRow kRules[] = {
    OffByDefault("JQHRULE_UseBiosToSetModePLL", JqhRule::kUseBiosToSetModePll),
    OffByDefault("JQHRULE_DfpAutoCenter", JqhRule::kDfpAutoCenter),
    OffByDefault("JQHRULE_HIGHDISPRI", JqhRule::kHighDisplayPriority),
    OffByDefault("JQHRULE_PXSSupport", JqhRule::kExpansion),
    OffByDefault("JQHRULE_RestrictTMDSFreq", JqhRule::kRestrictTmdsFrequency),
    OffByDefault("HDTVRULE_HDTVCONNECTED", JqhRule::kHdtvConnected),
    OffByDefault("JQHRULE_ForceSingleController", JqhRule::kForceSingleController),
    OffByDefault("JQHRULE_DisableGPIOPowerSaveMode", JqhRule::kNoGpioPowerSave),
    OffByDefault("JQHRULE_EbonyTVPLLWA", JqhRule::kTvClockWorkaround),
    OffByDefault("JQHRULE_DisableHotKeyIfOverlayAllocated", JqhRule::kNoHotKeyWithOverlay),
    OffByDefault("JQHRULE_DisableHotKeyIfDDExclusiveMode", JqhRule::kNoHotKeyInExclusiveMode),
    OffByDefault("JQHRULE_ENABLEDYNAMICCLOCKSETTING", JqhRule::kDynamicClockSetting),
    OffByDefault("JQHRULE_ENABLEPXSFILTER", JqhRule::kScalerFilter),
    OffByDefault("JQHRULE_ENABLETILEDMEMORYCALCULATION", JqhRule::kReportTiling),
    OffByDefault("JQHRULE_FlickerWA", JqhRule::kFlickerWorkaround),
    OffByDefault("JQHRULE_IncreaseMinMemEff", JqhRule::kIncreaseMemoryEfficiency),
    OffByDefault("JQHRULE_DISABLEEXPAT1280WITHCRT", JqhRule::kNoExpansionAt1280WithCrt),
    OnByDefault("JQHRULE_FracFbDivSupport", JqhRule::kFractionalDividers),
    OffByDefault("JQHRULE_IntTMDSReduceBlankTiming", JqhRule::kInternalReduceBlanking),
    OffByDefault("JQHRULE_IntTMDSReduceRefreshRate", JqhRule::kInternalReduceRefresh),
    OffByDefault("JQHRULE_IntTMDSUseMinimumTiming", JqhRule::kInternalMinimumTiming),
    OffByDefault("JQHRULE_ExtTMDSReduceBlankTiming", JqhRule::kExternalReduceBlanking),
    OffByDefault("JQHRULE_ExtTMDSReduceRefreshRate", JqhRule::kExternalReduceRefresh),
    OffByDefault("JQHRULE_ExtTMDSUseMinimumTiming", JqhRule::kExternalMinimumTiming),
    OffByDefault("JQHRULE_OldOverlayBrightnessRange", JqhRule::kOldBrightnessRange),
    OffByDefault("JQHRULE_OldOverlayGammaRange", JqhRule::kOldGammaRange),
    OffByDefault("JQHRULE_UseCVCentredTimings", JqhRule::kCentredComponentTimings),
    OffByDefault("JQHRULE_DisableTMDSReducedBlanking", JqhRule::kNoReducedBlanking),
    OnByDefault("JQHRULE_TMDSiCoherentMode", JqhRule::kCoherentMode),
    OnByDefault("JQHRULE_SetEBBtideWithoutSetMode", JqhRule::kPowerLevelWithoutModeSet),
};

// Built like the rules but read under a different policy, so a row moved from one table to the
// other would have its value judged by another test. Not every name shares the common prefix: the
// clock information row is looked up without it.
constexpr SwitchRow kHooks[] = {
    OffByDefault("JQHHOOK_GammaCorrection", JqhHook::kGamma8),
    OnByDefault("JQHHOOK_Gamma16Correction", JqhHook::kGamma16),
    OnByDefault("JQHHOOK_CalculateBandwidth", JqhHook::kBandwidth),
    OnByDefault("JQHHOOK_TextCursorBlinkingAdjustment", JqhHook::kCursorBlink),
    OnByDefault("JQHHOOK_SetAdjustmentTimings", JqhHook::kAdjustmentTimings),
    OnByDefault("JQHHOOK_SetDfpSize", JqhHook::kSetDfpSize),
    OnByDefault("JQHHOOK_GetCrtcTimings", JqhHook::kCrtcTimings),
    OnByDefault("JQHHOOK_GetCrtcLine", JqhHook::kCrtcLine),
    OffByDefault("JQHHOOK_EnableOverlay", JqhHook::kEnableOverlay),
    OffByDefault("JQHHOOK_SetDisplayOffset", JqhHook::kDisplayOffset),
    OnByDefault("JQHHOOK_ValidateMode", JqhHook::kValidateMode),
    OnByDefault("JQHHOOK_GetBiosTables", JqhHook::kBiosTables),
    OnByDefault("JQHHOOK_SetModeExtended", JqhHook::kSetModeExtended),
    OnByDefault("JQHHOOK_GetCrc", JqhHook::kCrc),
    OnByDefault("JQHHOOK_GetModeTiming", JqhHook::kModeTiming),
    OnByDefault("JQHHOOK_OvBrightnessAdjustment", JqhHook::kOverlayBrightness),
    OnByDefault("JQHHOOK_OvGammaAdjustment", JqhHook::kOverlayGamma),
    OnByDefault("JQHHOOK_OvContrastAdjustment", JqhHook::kOverlayContrast),
    OnByDefault("JQHHOOK_OvSaturationAdjustment", JqhHook::kOverlaySaturation),
    OnByDefault("JQHHOOK_OvHueAdjustment", JqhHook::kOverlayHue),
    OnByDefault("JQHHOOK_OvAlloc", JqhHook::kOverlayAllocation),
    OnByDefault("JQHHOOK_IsDeviceMappingSupported", JqhHook::kDeviceMapping),
    OnByDefault("JQHHOOK_GetSystemBIOSInfo", JqhHook::kSystemBiosInfo),
    OnByDefault("JQHHOOK_OvAlphaAdjustment", JqhHook::kOverlayAlpha),
    OnByDefault("JQHHOOK_EbbtideSupport", JqhHook::kPowerLevels),
    OnByDefault("JQHHOOK_SetGPIOState", JqhHook::kGpioState),
    OnByDefault("JQHGetClockInfo", JqhHook::kClockInfo),
    OnByDefault("JQHHOOK_EnableJQHSetEvent", JqhHook::kSetEvent),
    OnByDefault("JQHHOOK_TMDSiCoherentMode", JqhHook::kCoherentMode),
};

// The internal and external halves of the reduction rules, kept as one set so that a single switch
// can clear all six together.
constexpr Flags<JqhRule> kTmdsReductionRules{
    JqhRule::kInternalReduceBlanking, JqhRule::kInternalReduceRefresh, JqhRule::kInternalMinimumTiming,
    JqhRule::kExternalReduceBlanking, JqhRule::kExternalReduceRefresh, JqhRule::kExternalMinimumTiming,
};

// Takes a percentage and stores it as a fraction, but only while its rule is on. With 40 the share
// is 0.4 and is accepted; 39 gives 0.39, below the lowest share, and 101 lies above the highest. A
// refused value, zero included, leaves memoryEfficiency as it was.
void ReadMemoryEfficiency(JqhObjectData& jqh) {
  constexpr JqhFloat kLowest = 0.3984375;
  constexpr JqhFloat kHighest = 1.0;
  if (!jqh.Has(JqhRule::kIncreaseMemoryEfficiency)) return;
  const JqhFloat share = JqhFloat::FromInteger(JqhReadRegistryDword(*jqh.service, "JQHOPTION_MinMemEff")) / 100.0;
  if (share >= kLowest && share <= kHighest) jqh.memoryEfficiency = share;
}

void ReadDigitalCrtSizes(JqhObjectData& jqh) {
  // Single bytes keep the layout free of padding and independent of the processor's byte order.
  // The bytes 05 00 04 00 are put together below as 1280 by 1024.
  struct BigEndianSize {
    uint8_t widthHigh, widthLow, heightHigh, heightLow;
  };
  std::array<BigEndianSize, 15> sizes;
  // Goes in as the buffer's capacity in bytes and is afterwards read as the number of bytes
  // stored.
  uint32_t length = sizeof sizes;
  if (!MpReadRegistryValue(*jqh.service, "JQHOPTION_DigitalCrtInfo", sizes.data(), length)) return;
  // Only whole entries count, because the division rounds down: 10 bytes give two sizes and the
  // last two bytes are ignored. At most 15 sizes fit the buffer.
  for (const BigEndianSize& size : std::span(sizes).first(length / sizeof(BigEndianSize))) {
    jqh.digitalCrtSizes.Append(
        {uint32_t{size.widthHigh} << 8 | size.widthLow, uint32_t{size.heightHigh} << 8 | size.heightLow});
  }
}

// Depends on the rules and hooks that JqhReadSwitches fills in, and on the output capabilities
// being set already, since it both tests and clears them.
void ReadTmdsOptions(JqhObjectData& jqh) {
  jqh.internalTmds = JqhReadInternalTmdsLimits(*jqh.service);
  jqh.externalTmds = JqhReadExternalTmdsLimits(*jqh.service);
  ReadDigitalCrtSizes(jqh);

  // Has to come before the default is taken below. Otherwise reduced blanking would be reported as
  // on by default although the rules behind it had just been cleared.
  if (jqh.Has(JqhRule::kNoReducedBlanking)) {
    jqh.rules.Clear(kTmdsReductionRules);
    jqh.outputCaps.Clear(JqhOutputCap::kReducedBlanking);
  }
  jqh.reducedBlankingByDefault = jqh.Has(JqhRule::kInternalReduceBlanking);
  // Needs both the output's capability and the hook. When either is missing, the current setting
  // and its default keep the values they had. When both are present they start out equal, and
  // JqhSetCoherentMode later changes only the current one.
  if (jqh.Has(JqhOutputCap::kCoherentMode) && jqh.Has(JqhHook::kCoherentMode)) {
    jqh.coherent = jqh.coherentByDefault = jqh.Has(JqhRule::kCoherentMode);
  }
}

}  // namespace

// Must run before JqhReadOptions, whose helpers test the rules and hooks stored here. Run the
// other way round, they would decide on flags that have not been read yet.
void JqhReadSwitches(JqhObjectData& jqh) {
  LibraryServiceContext& service = *jqh.service;
  jqh.testEnvironment = JqhReadTestEnvironment(service);
  // The debug word is consulted only under emulation; elsewhere debugFlags is not assigned here.
  if (jqh.IsEmulated()) jqh.debugFlags = Flags<JqhDebugFlag>::FromWord(JqhReadRegistryDword(service, "VOXIKOS_Debug"));
  jqh.rules = ReadFlags<JqhRule>(service, kRules, SwitchPolicy::kNonZero);
  jqh.hooks = ReadFlags<JqhHook>(service, kHooks, SwitchPolicy::kExactlyOne);
  jqh.biosControlsOutputs = JqhIsBiosDisplayControlEnabled(service);
}

void JqhReadOptions(JqhObjectData& jqh) {
  // Zero means no override, so the clock limit already in the object stays. A nonzero value
  // replaces it without being compared with the old one.
  if (const uint32_t limit = JqhReadRegistryDword(*jqh.service, "JQHOPTION_MaxECPFreq")) jqh.maxDisplayClock = limit;
  ReadMemoryEfficiency(jqh);
  ReadTmdsOptions(jqh);
}

}  // namespace zrv::mini
