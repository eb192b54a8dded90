#include "kernel/miniport/core/bran_services.h"
#include "kernel/miniport/core/bus_caps.h"
#include "kernel/miniport/core/callbacks.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/chip_pair.h"
#include "kernel/miniport/core/discovery.h"
#include "kernel/miniport/core/displays.h"
#include "kernel/miniport/core/hardware_information.h"
#include "kernel/miniport/core/interrupts.h"
#include "kernel/miniport/core/memory_manager.h"
#include "kernel/miniport/core/multimedia.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/core/view_pair.h"
#include "kernel/miniport/core/vox_access.h"

namespace zrv::mini {
namespace {

bool InitializeChips(MiniportDeviceExtension& ext) {
  MpPrepareBranInit(ext);
  BranInstance& bran = *ext.BranInstance;
  auto location = static_cast<uint32_t>(ext.FrameBufferPhysical[0]);
  if (BranInitializeChip(bran, ext.Registers[0], location) != BranStatus::kSuccess ||
      BranSetupMemoryController(bran) != BranStatus::kSuccess || !MpResetEngine(ext)) {
    return false;
  }
  MpReadBranResults(ext);
  if (ext.UsesSecondChip() && !MpInitializeSecondChip(ext)) ext.FeatureDisable.Set(feature::DisableSolstra);
  return true;
}

bool StartVox(MiniportDeviceExtension& ext) {
  const auto create = [&](uint32_t chip) {
    constexpr uint32_t kViewsAtStart = 1;
    VoxInstance* vox = ext.VoxInstances[chip];
    return VoxInitialize(*vox, ext.ServiceContexts[chip], kViewsAtStart, MpLayOutVoxObjects(vox));
  };
  const auto enable = [&](uint32_t chip) {
    return VoxEnableView(*ext.VoxInstances[chip], ext.ViewIndex) == EnableViewStatus::kEnabled;
  };
  // The second chip is created first, so that it is there to take the mode table that the first one builds. It is
  // enabled last: the two share one registry key, and the first must be the one to notice a first start.
  if (ext.UsesSecondChip() && !create(1)) ext.FeatureDisable.Set(feature::DisableSolstra);
  if (!create(0) || !enable(0)) return false;
  if (ext.UsesSecondChip() && !enable(1)) ext.FeatureDisable.Set(feature::DisableSolstra);
  return true;
}

bool StartDisplays(MiniportDeviceExtension& ext) {
  if (!StartVox(ext)) return false;
  ext.DualViewFlags.Set(DualViewFlag::kEnabled);

  const auto adapter = VoxChannel(ext).Ask<VoxAdapterInfoReply>(VOX_ESC_GET_ADAPTER_INFO);
  if (!adapter) return false;
  ext.ViewCount = adapter->controllerCount;
  MpReadDisplayClasses(ext, adapter->displayCount);
  ext.ViewDisplays = VoxGetViewDisplays(ext.Vox(), ext.ViewIndex);
  if (MpWantsHotPlug(ext)) MpEnableHotPlugSense(ext);
  return true;
}

void EnableTimestampInterrupt(MiniportDeviceExtension& ext) {
  if (!MpHasNewerPort() || ext.Disabled(feature::DisableCPXTSInterrupt)) return;
  if (MpEnableInterruptSource(ext, ext.TimestampInterruptSource)) ext.AdapterFlags.Set(kAdapterTimestampInterrupt);
}

bool InitializeAdapter(MiniportDeviceExtension& ext) {
  if (!InitializeChips(ext)) return false;
  MpWriteHardwareInformation(ext);
  MpSetFrameBufferPools(ext);
  MpStartMultimedia(ext);
  if (!StartDisplays(ext)) return false;
  MpSettleBusCaps(ext);
  if (ext.Disabled(feature::DisablePortrait)) ext.RotationAngle = 0;

  const bool paired = ext.Has(MP_FLAG_PAIRED) && ext.Peer;
  if (paired) MpPrepareSecondaryView(ext);
  MpWriteDefaultMode(ext);
  EnableTimestampInterrupt(ext);
  if (paired && ext.Has(MP_FLAG_MULTIFUNCTION)) MpLearnDisplaysOfBothViews(ext);
  return true;
}

}  // namespace

BOOLEAN HwInitialize(void* extension) {
  MiniportDeviceExtension& ext = ExtensionOf(extension);
  // A second view has only what the primary's initialisation copied into it.
  if (ext.Has(MP_FLAG_SECONDARY_FUNCTION) || ext.ViewIndex != 0) return static_cast<bool>(ext.Registers[0]);
  if (!ext.Registers[0] || MpAwaitsFirstFunction()) return FALSE;

  if (InitializeAdapter(ext)) return TRUE;
  MpReleaseAdapterResources(ext);
  return FALSE;
}

}  // namespace zrv::mini
