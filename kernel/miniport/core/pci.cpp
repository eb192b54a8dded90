/*
 * Gives configuration space access one interface over two routes. A PciFunction built from an
 * extension goes through the port driver, while one built from a bus and slot goes through the
 * HAL; Modify and FindCapability work over either.
 */
#include "kernel/miniport/core/pci.h"

namespace zrv::mini {

uint32_t MpReadPciConfig(uint32_t bus, uint32_t slot, uint32_t offset, void* buffer, uint32_t length) {
  if (length == 0 || length > pci::kConfigSpaceSize) return 0;
  return HalGetBusDataByOffset(PCIConfiguration, bus, slot, buffer, offset, length);
}

uint32_t MpWritePciConfig(uint32_t bus, uint32_t slot, uint32_t offset, const void* buffer, uint32_t length) {
  if (length == 0 || length > pci::kConfigSpaceSize) return 0;
  return HalSetBusDataByOffset(PCIConfiguration, bus, slot, const_cast<void*>(buffer), offset, length);
}

uint32_t PciFunction::ReadBytes(uint32_t offset, void* buffer, uint32_t length) const {
  if (!ext_) return MpReadPciConfig(bus_, slot_, offset, buffer, length);
  return VideoPortGetBusData(ext_, PCIConfiguration, slot_, buffer, offset, length);
}

uint32_t PciFunction::WriteBytes(uint32_t offset, const void* buffer, uint32_t length) const {
  if (!ext_) return MpWritePciConfig(bus_, slot_, offset, buffer, length);
  return VideoPortSetBusData(ext_, PCIConfiguration, slot_, const_cast<void*>(buffer), offset, length);
}

// Clearing comes before setting, so a field is replaced by clearing its mask and setting its new
// value: 0x7 with clear 0x3 and set 0x1 becomes 0x5.
void PciFunction::Modify(uint32_t offset, uint32_t clear, uint32_t set) const {
  if (const auto value = Read<uint32_t>(offset)) Write<uint32_t>(offset, (*value & ~clear) | set);
}

std::optional<uint32_t> PciFunction::FindCapability(uint8_t id) const {
  struct Capability {
    uint8_t id;
    uint8_t next;
    uint16_t body;
  };
  // No more fit behind the header, so a longer list runs in a circle.
  constexpr uint32_t kMostCapabilities = (pci::kConfigSpaceSize - sizeof(PCI_COMMON_HEADER)) / sizeof(Capability);

  // An unreadable pointer counts as 0, which also marks the end of the list. At most (256 - 64) /
  // 4 = 48 entries are followed.
  uint32_t offset = Read<uint8_t>(pci::kCapabilitiesPointer).value_or(0);
  for (uint32_t seen = 0; offset != 0 && seen < kMostCapabilities; ++seen) {
    const auto capability = Read<Capability>(offset);
    if (!capability) break;
    if (capability->id == id) return offset;
    offset = capability->next;
  }
  return std::nullopt;
}

}  // namespace zrv::mini
