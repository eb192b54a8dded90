// Negotiates the AGP link and reserves the aperture that becomes the AGP pool. A failure here only switches a feature
// off: the adapter then runs over PCI.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/core/device_extension.h"
#include "kernel/miniport/core/pci.h"

namespace zrv::mini {

// One end of the link: a PCI function and the place of its AGP capability.
struct AgpPort {
  PciFunction function;
  uint32_t capability;

  uint32_t Status() const;
  uint32_t Command() const;
  void ModifyCommand(uint32_t clear, uint32_t set) const;
};

std::optional<AgpPort> MpFindAgpBridge();
bool MpIsAgpEnabled(MiniportDeviceExtension& ext);
bool MpIsFastWriteEnabled(MiniportDeviceExtension& ext);

// All the steps of discovery, in order.
void MpSetUpAgp(MiniportDeviceExtension& ext);

bool MpSetAgpRate(MiniportDeviceExtension& ext, uint32_t level);
bool MpSetAgpFastWrite(MiniportDeviceExtension& ext);
// An integrated chip needs its bridge's AGP logic running even when AGP is not used.
void MpKeepIntegratedBridgeEnabled(MiniportDeviceExtension& ext);

// The port driver's services. Valid once any extension holds a reservation.
const VIDEO_PORT_AGP_INTERFACE& MpAgpServices();
// The extension that holds the reservations of this device, if it has any; null when no view could.
MiniportDeviceExtension* MpAgpOwner(MiniportDeviceExtension& ext);
void MpReleaseAgpAperture(MiniportDeviceExtension& ext);

// The two steps of the 8x calibration that one chipset needs. The first returns how often, in milliseconds, the
// display driver should ask for the second; 0 for never.
uint32_t MpStartAgpCalibration(MiniportDeviceExtension& ext);
void MpRecalibrateAgp(const MiniportDeviceExtension& ext);

}  // namespace zrv::mini
