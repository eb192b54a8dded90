#include <video.h>

#include "kernel/miniport/core/callbacks.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/device_extension.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {
namespace {

VIDEO_HW_INITIALIZATION_DATA DescribeMiniport() {
  return {
      .HwInitDataSize = SIZE_OF_WXP_VIDEO_HW_INITIALIZATION_DATA,
      .AdapterInterfaceType = PCIBus,
      .HwFindAdapter = HwFindAdapter,
      .HwInitialize = HwInitialize,
      .HwInterrupt = HwInterrupt,
      .HwStartIO = HwStartIO,
      .HwDeviceExtensionSize = MpGetExtensionSize(),
      .HwResetHw = HwResetHw,
      .HwTimer = HwTimer,
      .HwSetPowerState = HwSetPowerState,
      .HwGetPowerState = HwGetPowerState,
      .HwGetVideoChildDescriptor = HwGetVideoChildDescriptor,
      .HwQueryInterface = HwQueryInterface,
  };
}

}  // namespace

// The size of record that the port driver accepts is the first hint of which one it is.
DLLEXPORT ULONG DriverEntry(PVOID driverObject, PVOID registryPath) {
  VoxInitializeLibrary();
  VIDEO_HW_INITIALIZATION_DATA data = DescribeMiniport();
  if (VideoPortInitialize(driverObject, registryPath, &data, nullptr) == NO_ERROR) return NO_ERROR;

  MpOsLevel = OsLevel::kWindows2000;
  data.HwInitDataSize = SIZE_OF_W2K_VIDEO_HW_INITIALIZATION_DATA;
  if (VideoPortInitialize(driverObject, registryPath, &data, nullptr) == NO_ERROR) return NO_ERROR;

  MpOsLevel = OsLevel::kUnsupported;
  return ERROR_DEV_NOT_EXIST;
}

// FALSE has the port driver finish the return to text mode through the video BIOS.
BOOLEAN HwResetHw(void* extension, ULONG, ULONG) {
  const MiniportDeviceExtension& ext = ExtensionOf(extension);
  if (ext.Has(MP_FLAG_SECONDARY_FUNCTION)) return TRUE;
  if (ext.Registers[0]) MpQuietForTextMode(ext);
  return FALSE;
}

// The miniport never starts the port driver's timer; its timed work has a kernel timer.
void HwTimer(void* extension) { VideoPortStopTimer(extension); }

}  // namespace zrv::mini
