// The controller library's registry values. All are read once, when the object is built.
#include <array>

#include "kernel/miniport/jqh/configuration.h"
#include "kernel/miniport/jqh/shared_helpers.h"
#include "kernel/miniport/support/switches.h"

namespace zrv::mini {
namespace {

constexpr SwitchRow On(const char* name, auto bit) { return {name, ToUnderlying(bit), true}; }
constexpr SwitchRow Off(const char* name, auto bit) { return {name, ToUnderlying(bit), false}; }

constexpr SwitchRow kRules[] = {
    Off("JQHRULE_UseBiosToSetModePLL", JqhRule::kUseBiosToSetModePll),
    Off("JQHRULE_DfpAutoCenter", JqhRule::kDfpAutoCenter),
    Off("JQHRULE_HIGHDISPRI", JqhRule::kHighDisplayPriority),
    Off("JQHRULE_PXSSupport", JqhRule::kExpansion),
    Off("JQHRULE_RestrictTMDSFreq", JqhRule::kRestrictTmdsFrequency),
    Off("HDTVRULE_HDTVCONNECTED", JqhRule::kHdtvConnected),
    Off("JQHRULE_ForceSingleController", JqhRule::kForceSingleController),
    Off("JQHRULE_DisableGPIOPowerSaveMode", JqhRule::kNoGpioPowerSave),
    Off("JQHRULE_EbonyTVPLLWA", JqhRule::kTvClockWorkaround),
    Off("JQHRULE_DisableHotKeyIfOverlayAllocated", JqhRule::kNoHotKeyWithOverlay),
    Off("JQHRULE_DisableHotKeyIfDDExclusiveMode", JqhRule::kNoHotKeyInExclusiveMode),
    Off("JQHRULE_ENABLEDYNAMICCLOCKSETTING", JqhRule::kDynamicClockSetting),
    Off("JQHRULE_ENABLEPXSFILTER", JqhRule::kScalerFilter),
    Off("JQHRULE_ENABLETILEDMEMORYCALCULATION", JqhRule::kReportTiling),
    Off("JQHRULE_FlickerWA", JqhRule::kFlickerWorkaround),
    Off("JQHRULE_IncreaseMinMemEff", JqhRule::kIncreaseMemoryEfficiency),
    Off("JQHRULE_DISABLEEXPAT1280WITHCRT", JqhRule::kNoExpansionAt1280WithCrt),
    On("JQHRULE_FracFbDivSupport", JqhRule::kFractionalDividers),
    Off("JQHRULE_IntTMDSReduceBlankTiming", JqhRule::kInternalReduceBlanking),
    Off("JQHRULE_IntTMDSReduceRefreshRate", JqhRule::kInternalReduceRefresh),
    Off("JQHRULE_IntTMDSUseMinimumTiming", JqhRule::kInternalMinimumTiming),
    Off("JQHRULE_ExtTMDSReduceBlankTiming", JqhRule::kExternalReduceBlanking),
    Off("JQHRULE_ExtTMDSReduceRefreshRate", JqhRule::kExternalReduceRefresh),
    Off("JQHRULE_ExtTMDSUseMinimumTiming", JqhRule::kExternalMinimumTiming),
    Off("JQHRULE_OldOverlayBrightnessRange", JqhRule::kOldBrightnessRange),
    Off("JQHRULE_OldOverlayGammaRange", JqhRule::kOldGammaRange),
    Off("JQHRULE_UseCVCentredTimings", JqhRule::kCentredComponentTimings),
    Off("JQHRULE_DisableTMDSReducedBlanking", JqhRule::kNoReducedBlanking),
    On("JQHRULE_TMDSiCoherentMode", JqhRule::kCoherentMode),
    On("JQHRULE_SetEBBtideWithoutSetMode", JqhRule::kPowerLevelWithoutModeSet),
};

constexpr SwitchRow kHooks[] = {
    Off("JQHHOOK_GammaCorrection", JqhHook::kGamma8),
    On("JQHHOOK_Gamma16Correction", JqhHook::kGamma16),
    On("JQHHOOK_CalculateBandwidth", JqhHook::kBandwidth),
    On("JQHHOOK_TextCursorBlinkingAdjustment", JqhHook::kCursorBlink),
    On("JQHHOOK_SetAdjustmentTimings", JqhHook::kAdjustmentTimings),
    On("JQHHOOK_SetDfpSize", JqhHook::kSetDfpSize),
    On("JQHHOOK_GetCrtcTimings", JqhHook::kCrtcTimings),
    On("JQHHOOK_GetCrtcLine", JqhHook::kCrtcLine),
    Off("JQHHOOK_EnableOverlay", JqhHook::kEnableOverlay),
    Off("JQHHOOK_SetDisplayOffset", JqhHook::kDisplayOffset),
    On("JQHHOOK_ValidateMode", JqhHook::kValidateMode),
    On("JQHHOOK_GetBiosTables", JqhHook::kBiosTables),
    On("JQHHOOK_SetModeExtended", JqhHook::kSetModeExtended),
    On("JQHHOOK_GetCrc", JqhHook::kCrc),
    On("JQHHOOK_GetModeTiming", JqhHook::kModeTiming),
    On("JQHHOOK_OvBrightnessAdjustment", JqhHook::kOverlayBrightness),
    On("JQHHOOK_OvGammaAdjustment", JqhHook::kOverlayGamma),
    On("JQHHOOK_OvContrastAdjustment", JqhHook::kOverlayContrast),
    On("JQHHOOK_OvSaturationAdjustment", JqhHook::kOverlaySaturation),
    On("JQHHOOK_OvHueAdjustment", JqhHook::kOverlayHue),
    On("JQHHOOK_OvAlloc", JqhHook::kOverlayAllocation),
    On("JQHHOOK_IsDeviceMappingSupported", JqhHook::kDeviceMapping),
    On("JQHHOOK_GetSystemBIOSInfo", JqhHook::kSystemBiosInfo),
    On("JQHHOOK_OvAlphaAdjustment", JqhHook::kOverlayAlpha),
    On("JQHHOOK_EbbtideSupport", JqhHook::kPowerLevels),
    On("JQHHOOK_SetGPIOState", JqhHook::kGpioState),
    On("JQHGetClockInfo", JqhHook::kClockInfo),
    On("JQHHOOK_EnableJQHSetEvent", JqhHook::kSetEvent),
    On("JQHHOOK_TMDSiCoherentMode", JqhHook::kCoherentMode),
};

constexpr Flags<JqhRule> kTmdsReductionRules{
    JqhRule::kInternalReduceBlanking, JqhRule::kInternalReduceRefresh, JqhRule::kInternalMinimumTiming,
    JqhRule::kExternalReduceBlanking, JqhRule::kExternalReduceRefresh, JqhRule::kExternalMinimumTiming,
};

void ReadMemoryEfficiency(JqhObjectData& jqh) {
  constexpr JqhFloat kLowest = 0.3984375;
  constexpr JqhFloat kHighest = 1.0;
  if (!jqh.Has(JqhRule::kIncreaseMemoryEfficiency)) return;
  const JqhFloat share = JqhFloat::FromInteger(JqhReadRegistryDword(*jqh.service, "JQHOPTION_MinMemEff")) / 100.0;
  if (share >= kLowest && share <= kHighest) jqh.memoryEfficiency = share;
}

void ReadDigitalCrtSizes(JqhObjectData& jqh) {
  struct BigEndianSize {
    uint8_t widthHigh, widthLow, heightHigh, heightLow;
  };
  std::array<BigEndianSize, 15> sizes;
  uint32_t length = sizeof sizes;
  if (!MpReadRegistryValue(*jqh.service, "JQHOPTION_DigitalCrtInfo", sizes.data(), length)) return;
  for (const BigEndianSize& size : std::span(sizes).first(length / sizeof(BigEndianSize))) {
    jqh.digitalCrtSizes.Append(
        {uint32_t{size.widthHigh} << 8 | size.widthLow, uint32_t{size.heightHigh} << 8 | size.heightLow});
  }
}

void ReadTmdsOptions(JqhObjectData& jqh) {
  jqh.internalTmds = JqhReadInternalTmdsLimits(*jqh.service);
  jqh.externalTmds = JqhReadExternalTmdsLimits(*jqh.service);
  ReadDigitalCrtSizes(jqh);

  if (jqh.Has(JqhRule::kNoReducedBlanking)) {
    jqh.rules.Clear(kTmdsReductionRules);
    jqh.outputCaps.Clear(JqhOutputCap::kReducedBlanking);
  }
  jqh.reducedBlankingByDefault = jqh.Has(JqhRule::kInternalReduceBlanking);
  if (jqh.Has(JqhOutputCap::kCoherentMode) && jqh.Has(JqhHook::kCoherentMode)) {
    jqh.coherent = jqh.coherentByDefault = jqh.Has(JqhRule::kCoherentMode);
  }
}

}  // namespace

void JqhReadSwitches(JqhObjectData& jqh) {
  LibraryServiceContext& service = *jqh.service;
  jqh.testEnvironment = JqhReadTestEnvironment(service);
  if (jqh.IsEmulated()) jqh.debugFlags = Flags<JqhDebugFlag>::FromWord(JqhReadRegistryDword(service, "VOXIKOS_Debug"));
  jqh.rules = Flags<JqhRule>::FromWord(ReadSwitches(service, kRules, SwitchPolicy::kNonZero));
  jqh.hooks = Flags<JqhHook>::FromWord(ReadSwitches(service, kHooks, SwitchPolicy::kExactlyOne));
  jqh.biosControlsOutputs = JqhIsBiosDisplayControlEnabled(service);
}

void JqhReadOptions(JqhObjectData& jqh) {
  if (const uint32_t limit = JqhReadRegistryDword(*jqh.service, "JQHOPTION_MaxECPFreq")) jqh.maxDisplayClock = limit;
  ReadMemoryEfficiency(jqh);
  ReadTmdsOptions(jqh);
}

}  // namespace zrv::mini
