// The AGP capability in the configuration space of the adapter and of its bridge, and the one bridge register that
// the miniport tunes itself.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "common/miniport_requests.h"
#include "kernel/miniport/support/chip_registers.h"

namespace zrv::mini::agp_reg {

// The AGP capability in configuration space: where its status and command lie, whose fields are agp_mode's in the
// one list.
inline constexpr uint32_t kStatusOffset = 4;
inline constexpr uint32_t kCommandOffset = 8;
inline constexpr uint32_t kAdapterCapability = 0x58;
using MajorRevision = BitField<23, 20>;
// The aperture mirrors the adapter's configuration space from pci_mirror::kIdentifiers on.
static_assert(agp_mirror::kStatus.offset == pci_mirror::kIdentifiers.offset + kAdapterCapability + kStatusOffset);
static_assert(agp_mirror::kCommand.offset == pci_mirror::kIdentifiers.offset + kAdapterCapability + kCommandOffset);

// This vendor's AGP 3.0 chipsets show the capability on two functions, of which only the enabled one counts.
inline constexpr uint16_t kVendorWithTwoAgpFunctions = 0x8086;

// The bridge whose 8x signalling drifts unless it is recalibrated now and then.
inline constexpr PciIdentity kDriftingBridge{kVendorWithTwoAgpFunctions, 0x2552};
inline constexpr uint32_t kDriftingBridgeSlot = 1;
inline constexpr uint32_t kCalibrationControl = 0x70;
inline constexpr uint32_t kHoldCalibration = 0x200;
inline constexpr uint32_t kDefaultCalibrationTimes = 0x13881388;
using CalibrationInterval = BitField<15, 0>;
using CalibrationStall = BitField<31, 16>;

}  // namespace zrv::mini::agp_reg
