// The boards that the simulated card can be: the identifiers it shows on the bus and in its video BIOS, and the facts
// of each board's chips. The drivers keep a table of their own; neither reads the other's.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/adapter/adapter_config.h"

namespace sim::boards {

inline constexpr uint16_t kVendorId = 0x7A52;

// Texts by which the drivers recognise the card's video BIOS.
inline constexpr std::string_view kBiosSignature = "408215937";
inline constexpr std::string_view kBiosCompanyName = "Dentrova Inc.";

// A device's second function has the first one's identifier with this bit set.
inline constexpr uint16_t kSecondFunctionBit = 0x80;

// PCI device identifiers of the boards below.
namespace device {
inline constexpr uint16_t kVireo5200 = 0x0511;
inline constexpr uint16_t kTessel6600 = 0x0810;
inline constexpr uint16_t kQvl4500 = 0x2C10;
inline constexpr uint16_t kQvl5800 = 0x2C40;
// The two chips of the two-chip board.
inline constexpr uint16_t kQvl4700Lead = 0x2C13;
inline constexpr uint16_t kQvl4700Companion = 0x2C14;
}  // namespace device

// PCI subsystem identifiers.
namespace subsystem {
inline constexpr uint16_t kRetail = 0x0001;
inline constexpr uint16_t kTesselQ7 = 0x0107;
inline constexpr uint16_t kTesselQ9 = 0x0109;
}  // namespace subsystem

struct Board {
  uint16_t deviceId;
  uint16_t subsystemId;
  uint8_t pciRevision;
  uint8_t chipRevision;
  uint32_t channels;
  uint32_t channelMegabytes;
  // Feedback dividers of the memory and engine clocks that the video BIOS programs.
  uint32_t memoryFeedback;
  uint32_t engineFeedback;
};

// One board for each generation, in order.
inline constexpr Board kByGeneration[] = {
    {device::kVireo5200, subsystem::kRetail, 0x00, 3, 2, 32, 40, 40},
    {device::kTessel6600, subsystem::kRetail, 0x80, 2, 2, 32, 60, 56},
    {device::kQvl4500, subsystem::kTesselQ7, 0x80, 0, 4, 32, 68, 72},
    {device::kQvl5800, subsystem::kTesselQ9, 0x80, 0, 4, 32, 80, 88},
};
static_assert(std::size(kByGeneration) == static_cast<size_t>(Generation::kG4));

// The first chip of the two-chip board; the second is `device::kQvl4700Companion`.
inline constexpr Board kTwoChip{device::kQvl4700Lead, subsystem::kTesselQ9, 0x00, 2, 4, 32, 68, 72};

}  // namespace sim::boards
