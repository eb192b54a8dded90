// The power states of the adapter and of its displays.
#include <bit>

#include "kernel/miniport/core/agp.h"
#include "kernel/miniport/core/bran_services.h"
#include "kernel/miniport/core/callbacks.h"
#include "kernel/miniport/core/children.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/chip_pair.h"
#include "kernel/miniport/core/interrupts.h"
#include "kernel/miniport/core/memory_manager.h"
#include "kernel/miniport/core/multimedia.h"
#include "kernel/miniport/vox/vox.h"

namespace zrv::mini {
namespace {

// On these the adapter takes its displays down with it, and the system brings them back.
constexpr FamilySet kMobileFamilies{7, 22, 23, 43, 45, 48, 51};
constexpr FamilySet kFamiliesWithResumeCall{43, 48, 51};
constexpr ULONG kBiosPowerFunction = 0xA085;
constexpr ULONG kBiosResumed = 0x800;

// Comes back from sleep without its AGP rate.
constexpr PciIdentity kForgetfulHostBridge{0x10DE, 0x01A4};

bool IsBetween(ULONG state, VIDEO_POWER_STATE lowest, VIDEO_POWER_STATE highest) {
  return state >= lowest && state <= highest;
}

void SwitchDisplay(MiniportDeviceExtension& ext, uint32_t display, VIDEO_POWER_STATE state) {
  const uint32_t bit = 1u << display;
  const uint32_t view = ext.Peer && (ext.Peer->ViewDisplays & bit) ? ext.Peer->ViewIndex : ext.ViewIndex;
  ext.ModeSetDone ? VoxSetActiveDisplayPower(ext.Vox(), view, state, display)
                  : VoxSetDisplayPower(ext.Vox(), state, display);
  SetBits(ext.DisplaysPoweredOn, bit, state == VideoPowerOn);
}

VP_STATUS MpSetDisplayPowerState(MiniportDeviceExtension& ext, uint32_t display, VIDEO_POWER_STATE state) {
  if (!IsBetween(state, VideoPowerOn, VideoPowerShutdown) || display >= ext.DisplayCount)
    return ERROR_INVALID_PARAMETER;
  if (state > VideoPowerOff) {
    // The boot adapter shows the system's progress to the very end.
    if (ext.VgaEnabled) return NO_ERROR;
    state = VideoPowerOff;
  }

  ext.LastPoweredDisplay = display;
  // With multi-monitor enumeration off, the one child stands for all the displays of the view.
  const uint32_t displays = ext.Disabled(feature::DisableMultiMonEnum) ? ext.ViewDisplays : 1u << display;
  for (const VoxDisplayRecord& record : ext.Vox().Displays(displays)) SwitchDisplay(ext, record.index, state);
  if (kPanelAwareFamilies.Contains(ext.ChipFamily)) {
    state == VideoPowerOn ? MpClearDisplayPowerDown(ext) : MpSetDisplayPowerDown(ext);
  }
  return NO_ERROR;
}

VP_STATUS SetClassPower(MiniportDeviceExtension& ext, ChildId id, VIDEO_POWER_STATE state) {
  const uint32_t displays = ext.DisplaysOf(id.Class().value_or(DisplayClass::kCrt));
  return displays != 0 ? MpSetDisplayPowerState(ext, std::countr_zero(displays), state) : NO_ERROR;
}

bool ResumeChips(MiniportDeviceExtension& ext) {
  MpKeepIntegratedBridgeEnabled(ext);
  if (ext.HostBridge == kForgetfulHostBridge) MpSetAgpRate(ext, ext.AgpLevel);
  if (BranResume(*ext.BranInstance) != BranStatus::kSuccess) return false;
  MpReadBranResults(ext);
  if (ext.UsesSecondChip()) {
    MpInitializeSecondChip(ext);
    if (ext.Disabled(feature::DisableDacRecalibration)) ext.FeatureDisable.Clear(feature::DisableDacCalibration);
  }
  MpSetAgpFastWrite(ext);
  return true;
}

void ResumeDisplays(MiniportDeviceExtension& ext) {
  VoxSetAdapterPowerState(ext.Vox(), dpms_state::kOn);
  if (!kMobileFamilies.Contains(ext.ChipFamily) && !ext.ModeSetDone) {
    VoxSetDisplayPower(ext.Vox(), dpms_state::kOn, ext.LastPoweredDisplay);
  }
  SharedState& shared = *ext.SharedState;
  shared.displaySwitchPending = false;
  shared.flags.Set(SharedFlag::kResumed);
  if (ext.AdapterPowerState == VideoPowerHibernate) shared.flags.Set(SharedFlag::kBackFromHibernation);
  ext.ChildCheckedWhileOff = false;
}

void ResumeInterrupts(MiniportDeviceExtension& ext) {
  MpNotifyMultimedia(ext, MmEvent::kPoweredUp);
  MpRestoreOwnInterrupt(ext);
  if (MpWantsHotPlug(ext)) MpEnsureHotPlugPolarity(ext);
}

VP_STATUS PowerUp(MiniportDeviceExtension& ext) {
  const bool wasDown = ext.AdapterPowerState != VideoPowerOn;
  if (wasDown) {
    // The adapter still counts as down then, so the system may try again.
    if (!ResumeChips(ext)) return ERROR_DEV_NOT_EXIST;
    ResumeDisplays(ext);
    ext.AdapterPowerState = VideoPowerOn;
    ResumeInterrupts(ext);
  }
  if (kFamiliesWithResumeCall.Contains(ext.ChipFamily)) {
    VIDEO_X86_BIOS_ARGUMENTS registers{.Eax = kBiosPowerFunction, .Ebx = kBiosResumed};
    MpCallVideoBios(ext.ServiceContexts[0], registers);
  }
  return wasDown ? NO_ERROR : ERROR_INVALID_PARAMETER;
}

void PowerDown(MiniportDeviceExtension& ext, VIDEO_POWER_STATE state) {
  if (kMobileFamilies.Contains(ext.ChipFamily) && ext.DisplaysPoweredOn != 0) {
    for (uint32_t display = 0; display < ext.DisplayCount; ++display) MpSetDisplayPowerState(ext, display, state);
  }
  MpNotifyMemoryLost(*ext.MemoryManager);
  // One power-up follows however many steps down there were, and it undoes one save.
  if (ext.AdapterPowerState == VideoPowerOn) MpNotifyMultimedia(ext, MmEvent::kPoweringDown);
  VoxSetAdapterPowerState(ext.Vox(), dpms_state::kStandby);
  BranSetPowerState(*ext.BranInstance, MpPowerStateToBranLevel(state));
  ext.ChildOverride = ext.ModeSetDone = false;
  ext.AdapterPowerState = state;
}

VP_STATUS MpSetAdapterPower(MiniportDeviceExtension& ext, VIDEO_POWER_STATE state) {
  if (ext.Has(MP_FLAG_SECONDARY_FUNCTION)) return NO_ERROR;
  if (!IsBetween(state, VideoPowerOn, VideoPowerShutdown)) return ERROR_INVALID_PARAMETER;
  if (state == VideoPowerOn) return PowerUp(ext);
  state == VideoPowerShutdown ? MpQuietForShutdown(ext) : PowerDown(ext, state);
  return NO_ERROR;
}

}  // namespace

VP_STATUS HwGetPowerState(void*, ULONG id, VIDEO_POWER_MANAGEMENT* power) {
  const bool supported = IsBetween(power->PowerState, VideoPowerOn, VideoPowerHibernate);
  if (id == DISPLAY_ADAPTER_HW_ID) return supported ? NO_ERROR : ERROR_INVALID_FUNCTION;
  const ChildId child(id);
  const bool known = child.NamesDisplay() || child.NamesCaptureChip() || child.IsFirmwareName();
  return known && supported ? NO_ERROR : ERROR_INVALID_PARAMETER;
}

VP_STATUS HwSetPowerState(void* extension, ULONG id, VIDEO_POWER_MANAGEMENT* power) {
  MiniportDeviceExtension& ext = ExtensionOf(extension);
  const auto state = static_cast<VIDEO_POWER_STATE>(power->PowerState);
  if (id == DISPLAY_ADAPTER_HW_ID) return MpSetAdapterPower(ext, state);
  const ChildId child(id);
  if (child.NamesDisplay()) return MpSetDisplayPowerState(ext, child.Display(), state);
  if (child.IsFirmwareName()) return SetClassPower(ext, child, state);
  return child.NamesCaptureChip() && IsBetween(state, VideoPowerOn, VideoPowerShutdown) ? NO_ERROR
                                                                                        : ERROR_INVALID_PARAMETER;
}

}  // namespace zrv::mini
