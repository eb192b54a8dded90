#include "kernel/miniport/core/view_pair.h"

#include <algorithm>
#include <span>

#include "kernel/miniport/core/children.h"
#include "kernel/miniport/core/displays.h"
#include "kernel/miniport/core/registry.h"
#include "kernel/miniport/core/vox_access.h"

namespace zrv::mini {
namespace {

// The configuration of every controller, as one view sees it.
class ControllerConfigs {
 public:
  explicit ControllerConfigs(const MiniportDeviceExtension& ext) : vox_(ext), count_(ext.ViewCount) {}

  bool Read() {
    for (uint32_t controller = 0; controller < count_; ++controller) {
      const auto config = vox_.Ask<VoxControllerConfig>(VOX_ESC_GET_CONTROLLER_CONFIG, controller);
      if (!config) return false;
      records_[controller] = *config;
      records_[controller].x = records_[controller].y = 0;
    }
    return true;
  }

  VoxControllerConfig& operator[](uint32_t controller) { return records_[controller]; }

  void Assign(uint32_t controller, uint32_t displays) {
    changed_ |= records_[controller].displays != displays;
    records_[controller].displays = displays;
    records_[controller].request |= controller_config_request::kApplyUnchanged;
  }
  bool changed() const { return changed_; }

  // Returns the view's controllers afterwards.
  std::optional<uint32_t> Apply() const {
    const auto reply = vox_.Send<VoxValueRecord>(VOX_ESC_SET_CONTROLLER_CONFIG, 0, std::span(records_.data(), count_));
    return reply ? std::optional(reply->value) : std::nullopt;
  }

 private:
  VoxChannel vox_;
  uint32_t count_;
  std::array<VoxControllerConfig, kMaxControllers> records_{};
  bool changed_ = false;
};

// False when the view has nothing more to give up.
bool MakeRoomForOtherView(const MiniportDeviceExtension& ext, EnableViewStatus obstacle) {
  ControllerConfigs configs(ext);
  if (!configs.Read()) return false;
  switch (obstacle) {
    case EnableViewStatus::kNoFreeController: configs.Assign(1, 0); break;
    case EnableViewStatus::kNoFreeDisplay: configs.Assign(0, VoxDropOneDisplay(ext.Vox(), 0)); break;
    case EnableViewStatus::kLcdMustBePrimary:
      configs.Assign(0, VoxPickFallbackDisplays(ext.Vox()));
      configs.Assign(1, 0);
      break;
    default: break;
  }
  return configs.changed() && configs.Apply();
}

void RecordSelection(MiniportDeviceExtension& ext) {
  VoxRecordDisplaySelection(ext.Vox());
  MpFlushRegistrySettings(ext);
}

struct MappingReply {
  uint32_t size;
  std::array<VoxModeAnswer, kMaxControllers> modes;
};

}  // namespace

void MpPrepareSecondaryView(MiniportDeviceExtension& primary) {
  MiniportDeviceExtension& secondary = *primary.Peer;
  secondary = primary;
  secondary.Peer = &primary;
  secondary.ViewIndex = 1;
  secondary.ViewDisplays = 0;
  secondary.DualViewFlags = DualViewFlag::kPaired;
  if (primary.Has(MP_FLAG_MULTIFUNCTION)) {
    secondary.AdapterFlags.Clear(MP_FLAG_AGP);
    secondary.AdapterFlags.Set(MP_FLAG_SECONDARY_FUNCTION);
  }
  const bool mayRotate = !secondary.Disabled(feature::DisablePortrait);
  secondary.RotationAngle = mayRotate ? MpReadDeviceDword(secondary, u"RotationAngle").value_or(0) : 0;
  secondary.TrackRotation = MpReadDeviceDword(secondary, u"TrackRotation").value_or(0);
}

void MpLearnDisplaysOfBothViews(MiniportDeviceExtension& primary) {
  if (MpEnableViewPair(*primary.Peer) != NO_ERROR) return;
  const std::array views{&primary, primary.Peer};
  for (MiniportDeviceExtension* view : views) view->ViewDisplays = VoxGetViewDisplays(primary.Vox(), view->ViewIndex);
  for (MiniportDeviceExtension* view : views) {
    VoxDisableView(primary.Vox(), view->ViewIndex, false);
    view->DualViewFlags.Clear(DualViewFlag::kEnabled);
  }
  primary.SharedState->flags.Set(SharedFlag::kSecondViewPending);
}

VP_STATUS MpEnableViewPair(MiniportDeviceExtension& ext) {
  // Each round costs the other view a display or a controller.
  constexpr uint32_t kMostRounds = kMaxDisplays + kMaxControllers;
  MpReadConnectedDisplays(ext);
  for (uint32_t round = 0; round < kMostRounds; ++round) {
    const EnableViewStatus status = VoxEnableView(ext.Vox(), ext.ViewIndex);
    if (status == EnableViewStatus::kEnabled) return NO_ERROR;
    if (!ext.Peer || !MakeRoomForOtherView(*ext.Peer, status)) break;
  }
  return ERROR_INVALID_PARAMETER;
}

VP_STATUS MpEnableSecondaryView(MiniportDeviceExtension& ext) {
  if (ext.PeerActive) return ERROR_INVALID_PARAMETER;
  if (const VP_STATUS status = MpEnableViewPair(ext)) return status;
  ext.DualViewFlags.Set(DualViewFlag::kEnabled);
  ext.SharedState->flags.Set(SharedFlag::kChildrenChanged);
  RecordSelection(ext);
  return NO_ERROR;
}

void MpDisableView(MiniportDeviceExtension& ext) {
  if (VoxDisableView(ext.Vox(), ext.ViewIndex, false) != 0) RecordSelection(ext.Peer ? *ext.Peer : ext);
  MpRefreshChildDevices(ext);
  ext.ViewDisplays = 0;
  ext.SharedState->flags.Clear(SharedFlag::kChildrenChanged);
}

std::optional<uint32_t> MpReapplyControllerConfig(MiniportDeviceExtension& ext) {
  const VoxChannel vox(ext);
  const VoxValueRecord wanted[] = {{.value = ext.ChildDisplays}};
  std::array<VoxDisplayMapping, kMaxControllers> mappings{};
  for (uint32_t controller = 0; controller < ext.ViewCount; ++controller) {
    const auto saved =
        vox.Send<VoxValueRecord, VoxValueRecord>(VOX_ESC_GET_SAVED_CONTROLLER_DISPLAYS, controller, wanted);
    if (!saved) return std::nullopt;
    mappings[controller] = {sizeof(VoxDisplayMapping), controller, saved->value};
  }

  const std::span<const VoxDisplayMapping> used(mappings.data(), ext.ViewCount);
  const auto validated = vox.Send<MappingReply>(VOX_ESC_VALIDATE_DISPLAY_MAPPING, 0, used);
  ControllerConfigs configs(ext);
  if (!validated || !configs.Read()) return std::nullopt;

  for (const auto& [size, controller, displays] : used) {
    VoxControllerConfig& config = configs[controller];
    const VoxModeAnswer& mode = validated->modes[controller];
    if (config.displays != displays) configs.Assign(controller, displays);
    config.width = mode.width;
    config.height = mode.height;
    config.refresh = mode.refresh;
    config.placement = {};
  }
  return configs.Apply();
}

void MpFlushRegistrySettings(MiniportDeviceExtension& ext) {
  while (const auto setting = VoxChannel(ext).Ask<VoxRegistrySetting>(VOX_ESC_GET_NEXT_REGISTRY_SETTING)) {
    MpWriteRegistryValue(ext.ServiceContexts[0], setting->name.data(), setting->data.data(), setting->length);
  }
}

void MpUpdateSharedRotationFlag(MiniportDeviceExtension& ext) {
  SharedState& shared = *ext.SharedState;
  shared.rotated =
      ext.Peer && shared.flags.Has(SharedFlag::kPairConfigured) && (ext.Rotation != 0 || ext.Peer->Rotation != 0);
}

}  // namespace zrv::mini
