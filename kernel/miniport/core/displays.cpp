#include "kernel/miniport/core/displays.h"

#include <bit>
#include <utility>

#include "common/bit_field.h"
#include "kernel/miniport/core/children.h"
#include "kernel/miniport/core/events.h"
#include "kernel/miniport/core/interrupts.h"
#include "kernel/miniport/core/multimedia.h"
#include "kernel/miniport/core/vox_access.h"

namespace zrv::mini {
namespace {

constexpr ULONG kBiosDisplayFunction = 0xA084;
constexpr ULONG kBiosSetActiveOutputs = 0x100;
using BiosConnectedOutputs = BitField<15, 8>;

constexpr std::pair<uint32_t, DisplayClass> kBiosOutputs[] = {
    {0x1, DisplayClass::kLcd},
    {0x2, DisplayClass::kCrt},
    {0x4, DisplayClass::kTv},
    {0x8, DisplayClass::kFlatPanel},
};

void MpReadControllerDisplays(MiniportDeviceExtension& ext) {
  constexpr uint32_t kSecondController = 1;
  ext.SharedState->controllersInUse = {};
  ext.SecondControllerDisplays = 0;
  for (uint32_t view = 0; view < ext.ViewCount; ++view) {
    for (uint32_t controller = 0; controller < ext.ViewCount; ++controller) {
      const auto config = VoxChannel(ext, view).Ask<VoxControllerConfig>(VOX_ESC_GET_CONTROLLER_CONFIG, controller);
      if (!config || config->displays == 0) continue;
      ext.SharedState->controllersInUse[view] |= 1u << controller;
      if (controller == kSecondController) ext.SecondControllerDisplays |= config->displays;
    }
  }
}

uint32_t CurrentDisplays(const MiniportDeviceExtension& ext) { return VoxGetViewDisplays(ext.Vox(), ext.ViewIndex); }

// Until both views of a dual-function board have had their first mode sets, displays come and go that the system
// should not hear of.
void HoldBackWhileSecondViewPending(MiniportDeviceExtension& ext) {
  Flags<SharedFlag>& flags = ext.SharedState->flags;
  if (!flags.Has(SharedFlag::kSecondViewPending) || !ext.Peer) return;
  if (ext.ViewEnabled() && ext.Peer->ViewEnabled()) {
    flags.Clear(SharedFlag::kSecondViewPending);
  } else if (!ext.Peer->DualViewFlags.Has(DualViewFlag::kPaired) || std::popcount(CurrentDisplays(ext)) <= 1) {
    flags.Clear(SharedFlag::kChildrenChanged);
  }
}

void OnConfigurationChanged(MiniportDeviceExtension& ext, const DisplayEventRecord& event) {
  Flags<SharedFlag>& flags = ext.SharedState->flags;
  const auto hasChanged = [](const MiniportDeviceExtension& view) {
    return CurrentDisplays(view) != view.ViewDisplays;
  };

  MpReadControllerDisplays(ext);
  if (hasChanged(ext) || (flags.Has(SharedFlag::kPairConfigured) && ext.Peer && hasChanged(*ext.Peer))) {
    flags.Set(SharedFlag::kChildrenChanged);
  }
  HoldBackWhileSecondViewPending(ext);
  if (flags.Has(SharedFlag::kChildrenChanged)) {
    MpRefreshChildDevices(ext);
    flags.Clear(SharedFlag::kChildrenChanged);
  }
  if (event.flags & kDisplayEventSignalFlags) MpSetEvent(ext, ext.DisplayEvent);
}

void EndPause(const MiniportDeviceExtension& ext, MmEvent event) {
  MpNotifyMultimedia(ext, event);
  MpRestoreOwnInterrupt(ext);
}

// MM counts saves and restores. A view may be released several times before the one mode set that ends its pause, so
// only the changes are passed on.
void SetViewPaused(MiniportDeviceExtension& ext, uint32_t view, bool paused) {
  if (std::exchange(ext.SharedState->multimediaSaved[view], paused) == paused) return;
  paused ? MpNotifyMultimedia(ext, MmEvent::kViewStopping) : EndPause(ext, MmEvent::kViewSettled);
}

}  // namespace

bool MpReadDisplayClasses(MiniportDeviceExtension& ext, uint32_t displayCount) {
  ext.DisplayCount = displayCount;
  ext.DisplaysByClass = {};
  for (uint32_t display = 0; display < displayCount; ++display) {
    const auto info = VoxChannel(ext).Ask<VoxDisplayInfoReply>(VOX_ESC_GET_DISPLAY_INFO, display);
    if (!info) return false;
    ext.DisplaysByClass[ToUnderlying(info->displayClass)] |= 1u << display;
  }
  return true;
}

bool MpReadConnectedDisplays(MiniportDeviceExtension& ext) {
  const auto detected = VoxChannel(ext).Ask<VoxDetectDisplaysReply>(VOX_ESC_DETECT_DISPLAYS);
  if (detected) ext.BiosConnectedDisplays = detected->connectedDisplays;
  return detected.has_value();
}

bool MpQueryBiosConnectedDisplays(MiniportDeviceExtension& ext) {
  if (!ext.VgaEnabled) return false;
  VIDEO_X86_BIOS_ARGUMENTS registers{.Eax = kBiosDisplayFunction};
  MpCallVideoBios(ext.ServiceContexts[0], registers);
  ext.BiosConnectedDisplays = 0;
  for (const auto& [output, displayClass] : kBiosOutputs) {
    if (BiosConnectedOutputs::Get(registers.Ebx) & output) ext.BiosConnectedDisplays |= ext.DisplaysOf(displayClass);
  }
  return true;
}

void MpSwitchBiosDisplays(MiniportDeviceExtension& ext, uint32_t displays) {
  VIDEO_X86_BIOS_ARGUMENTS registers{.Eax = kBiosDisplayFunction, .Ebx = kBiosSetActiveOutputs};
  for (const auto& [output, displayClass] : kBiosOutputs) {
    if (displays & ext.DisplaysOf(displayClass)) registers.Ecx |= output;
  }
  MpCallVideoBios(ext.ServiceContexts[0], registers);
}

void MpNotifyDisplayEvent(LibraryServiceContext& context, const DisplayEventRecord& event) {
  MiniportDeviceExtension& ext = *context.extension;
  switch (event.code) {
    case DisplayEventCode::kViewEnabled:
    case DisplayEventCode::kControllersReleased: return SetViewPaused(ext, event.view, true);
    case DisplayEventCode::kViewDisabled:
    case DisplayEventCode::kViewModeSet: return SetViewPaused(ext, event.view, false);
    case DisplayEventCode::kControllerModeStarting: return MpNotifyMultimedia(ext, MmEvent::kModeSetStarting);
    case DisplayEventCode::kControllerModeFinished:
      OnConfigurationChanged(ext, event);
      return EndPause(ext, MmEvent::kModeSetFinished);
  }
}

}  // namespace zrv::mini
