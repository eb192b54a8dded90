// The devices that the miniport drives, and what follows from a device's identity.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

struct DeviceRow {
  static constexpr uint8_t kAnyRevision = 0xFF;

  Family family;
  uint16_t deviceId;
  uint8_t revision;
  std::u16string_view chipType;
};

// A row of that very revision goes before one for any revision. Null for a device that is not listed.
const DeviceRow* MpFindDevice(uint16_t deviceId, uint8_t revision);

// A revision that is not listed counts as the family's last.
uint8_t MpChipStepOf(Family family, uint32_t chipRevision, uint8_t pciRevision);
uint32_t MpPoolTagOf(Family family);

void MpSetChipCaps(MiniportDeviceExtension& ext);
// Sets the flags that the family, the straps and the markers in the video BIOS give.
void MpReadBoardMarkers(MiniportDeviceExtension& ext);

}  // namespace zrv::mini
