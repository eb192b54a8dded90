#include "kernel/miniport/core/bus_caps.h"

#include <algorithm>
#include <utility>

#include "kernel/miniport/core/registry.h"
#include "kernel/miniport/core/settings.h"

namespace zrv::mini {
namespace {

using namespace feature;
using BusCaps = Flags<BusCap>;

constexpr char16_t kRequestedValue[] = u"RequestedBusCaps";
constexpr char16_t kTestedValue[] = u"TestedBusCaps";

constexpr BusCaps kAgpCaps{BusCap::kAgp, BusCap::kAgpWrites, BusCap::kFastWrite};
constexpr BusCaps kPciWritePath{BusCap::kPciMaster, BusCap::kWriteBack};
constexpr BusCaps kAgpWritePath{BusCap::kAgp, BusCap::kAgpWrites};
constexpr BusCaps kAnyTransfer{BusCap::kPciMaster, BusCap::kAgp};
constexpr BusCaps kAllCaps = kAgpCaps | kPciWritePath;

constexpr std::pair<BusCap, BusFeature> kFeatureOfCap[] = {
    {BusCap::kPciMaster, BusFeature::kPciMaster}, {BusCap::kAgp, BusFeature::kAgp},
    {BusCap::kWriteBack, BusFeature::kWriteBack}, {BusCap::kAgpWrites, BusFeature::kAgpWrites},
    {BusCap::kFastWrite, BusFeature::kFastWrite},
};

constexpr Parameter kWriteBackSwitches[] = {
    Parameter::DisableRptrWriteBack,           Parameter::DisableTimeStampWriteBack,
    Parameter::DisableBitBltThrottleWriteBack, Parameter::DisablePixelCachePurgeWriteBack,
    Parameter::Disable3DScratch0WriteBack,     Parameter::Disable3DScratch1WriteBack,
};

void StoreRequestedCaps(MiniportDeviceExtension& ext) {
  MpWriteDeviceDword(ext, kRequestedValue, ext.RequestedBusCaps.ToWord());
}

void SwitchOffAcceleration(FeatureDisableWords& disabled) {
  disabled.Set(DisableEngine, DisableDirectDraw, DisableD3D, DisableOpenGL, DisableTiling, DisablePortrait,
               DisableHWAAFonts);
}

// The command processor's longest read requests do not work at the slowest AGP rate.
bool FetchTooLongForAgp(const MiniportDeviceExtension& ext) {
  constexpr uint32_t kLongestFetch = 4;
  return MpGetParameterValue(ext, Parameter::CPMaxFetchReadRequest) == kLongestFetch && ext.AgpRate == 1;
}

void DeriveBusFeatures(MiniportDeviceExtension& ext) {
  BusCaps caps = ext.EffectiveBusCaps;
  if (!ext.UsesAgp()) caps.Clear(kAgpCaps);
  if (ext.Disabled(DisableAGPWrite)) caps.Clear(BusCap::kAgpWrites);
  if (ext.Disabled(kNoFastWrite)) caps.Clear(BusCap::kFastWrite);
  if (FetchTooLongForAgp(ext)) caps.Clear(BusCap::kAgp);
  for (const auto& [cap, busFeature] : kFeatureOfCap) ext.BusFeatures.Set(busFeature, caps.Has(cap));
}

// Capabilities for which no feature is left, and which so need no test.
BusCaps UnusableCaps(const MiniportDeviceExtension& ext) {
  const FeatureDisableWords& disabled = ext.FeatureDisable;
  const auto isSet = [&](Parameter parameter) { return MpGetParameterValue(ext, parameter) != 0; };
  const bool nothingInAgpMemory =
      disabled.HasAll(DisableAGPDFB, DisableAGPTexture, DisableDMACopy) && isSet(Parameter::DisableAGPCPX);
  const bool nothingAccelerated = disabled.HasAll(DisableEngine, DisableDirectDraw, DisableD3D, DisableOpenGL);

  BusCaps unusable;
  unusable.Set(BusCap::kWriteBack, disabled.Has(DisableDMACopy) && std::ranges::all_of(kWriteBackSwitches, isSet));
  unusable.Set(BusCap::kAgp, nothingInAgpMemory || nothingAccelerated);
  unusable.Set(BusCap::kAgpWrites, disabled.Has(DisableAGPWrite));
  unusable.Set(BusCap::kFastWrite,
               disabled.Has(kNoFastWrite) || !ext.UsesAgp() || !ext.RequestedBusCaps.Has(BusCap::kAgp));
  return unusable;
}

void HoldBackUntestedCaps(MiniportDeviceExtension& ext) {
  ext.DroppedBusCaps = ext.RequestedBusCaps & kAllCaps;
  ext.DroppedBusCaps.Clear(ext.TestedBusCaps);
  if (ext.DroppedBusCaps.Empty()) return;

  ext.EffectiveBusCaps.Clear(ext.DroppedBusCaps);
  if (!ext.Disabled(DisableDrvTransparentBlt)) ext.FeatureDisable.Set(kTransparentBltSuspended);
  if (!ext.Disabled(DisableDrvAlphaBlend)) ext.FeatureDisable.Set(kAlphaBlendSuspended);
  SwitchOffAcceleration(ext.FeatureDisable);
}

void CopyBusState(const MiniportDeviceExtension& from, MiniportDeviceExtension& to) {
  to.FeatureDisable = from.FeatureDisable;
  to.EffectiveBusCaps = from.EffectiveBusCaps;
  to.TestedBusCaps = from.TestedBusCaps;
  to.DroppedBusCaps = from.DroppedBusCaps;
  to.RequestedBusCaps = from.RequestedBusCaps;
  to.BusFeatures = from.BusFeatures;
  to.BusState = from.BusState;
}

}  // namespace

void MpReadBusCaps(MiniportDeviceExtension& ext) {
  ext.DroppedBusCaps = {};
  ext.RequestedBusCaps = ext.EffectiveBusCaps = kAllCaps;
  ext.TestedBusCaps = BusCaps::FromWord(MpReadDeviceDword(ext, kTestedValue).value_or(0));

  const std::optional<uint32_t> requested = MpReadDeviceDword(ext, kRequestedValue);
  if (!requested) return;
  ext.RequestedBusCaps = BusCaps::FromWord(*requested);
  if (!ext.UsesAgp()) {
    ext.RequestedBusCaps.Clear(kAgpCaps);
    StoreRequestedCaps(ext);
  }

  const BusCaps caps = ext.EffectiveBusCaps = ext.RequestedBusCaps;
  ext.BusCapsTested = (caps & kAnyTransfer) == BusCap::kPciMaster;
  if (!caps.Any(kAnyTransfer)) SwitchOffAcceleration(ext.FeatureDisable);
  MpRestrictFeaturesToBusCaps(ext, caps);
}

void MpSettleBusCaps(MiniportDeviceExtension& ext) {
  if (MpReadDeviceDword(ext, kRequestedValue)) {
    const BusCaps unusable = UnusableCaps(ext);
    ext.RequestedBusCaps.Clear(unusable);
    ext.EffectiveBusCaps.Clear(unusable);
    StoreRequestedCaps(ext);
    HoldBackUntestedCaps(ext);
  } else {
    ext.TestedBusCaps = ext.RequestedBusCaps = kAllCaps;
    ext.DroppedBusCaps = {};
  }
  DeriveBusFeatures(ext);
}

void MpRestrictFeaturesToBusCaps(MiniportDeviceExtension& ext, BusCaps caps) {
  FeatureDisableWords& disabled = ext.FeatureDisable;
  if (!caps.Has(BusCap::kAgp)) disabled.Set(DisableAGPDFB, DisableAGPTexture);
  if (!caps.Has(BusCap::kAgpWrites)) disabled.Set(DisableAGPWrite);
  if (!caps.Has(BusCap::kFastWrite)) disabled.Set(kNoFastWrite);
  if (caps.All(kPciWritePath)) return;
  if (caps.All(kAgpWritePath)) {
    ext.BusState = BusWriteState::kAgpOnly;
  } else {
    disabled.Set(DisableDMACopy);
  }
}

void MpChooseBusCaps(MiniportDeviceExtension& ext, BusCaps chosen) {
  ext.EffectiveBusCaps.Clear(ext.DroppedBusCaps);
  ext.EffectiveBusCaps |= chosen & ext.DroppedBusCaps;
  ext.DroppedBusCaps = {};
  ext.RequestedBusCaps = ext.EffectiveBusCaps;
  StoreRequestedCaps(ext);
}

BusCapsOutcome MpApplyBusCaps(MiniportDeviceExtension& ext) {
  DeriveBusFeatures(ext);
  const bool accelerated = MpBusAllowsAcceleration(ext);
  if (accelerated) MpRereadFeatureSwitches(ext, ext.EffectiveBusCaps);
  ext.FeatureDisable.Clear(kAlphaBlendSuspended, kTransparentBltSuspended);
  if (ext.Peer) CopyBusState(ext, *ext.Peer);
  return accelerated ? BusCapsOutcome::kAccelerated : BusCapsOutcome::kUnaccelerated;
}

bool MpBusAllowsAcceleration(const MiniportDeviceExtension& ext) {
  return ext.EffectiveBusCaps.Any(kAnyTransfer) && ext.DroppedBusCaps.Empty();
}

}  // namespace zrv::mini
