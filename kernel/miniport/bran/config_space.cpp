/*
 * Moves bytes to and from PCI configuration space through the instance's callbacks, for a slot on
 * bus 0 or, without a slot, for the adapter itself. The class's typed accessors rest on Read and
 * Write, and FindAgpCapability uses them to walk the capability list.
 */
#include "kernel/miniport/bran/config_space.h"

#include <ntdef.h>

namespace zrv::mini::bran {
namespace {

constexpr uint32_t kChipsetBus = 0;
// As many as fit; a list that is longer has a cycle.
constexpr int kMaxCapabilities = 48;

struct CapabilityHeader {
  uint8_t id;
  uint8_t next;
};

}  // namespace

bool ConfigSpace::Read(uint32_t offset, void* buffer, uint32_t length) const {
  uint32_t moved = 0;
  // The two callbacks take the offset and the buffer in opposite order.
  const BranStatus status = slot_ ? bran_.callbacks.readPciConfig(kChipsetBus, *slot_, offset, buffer, length, moved)
                                  : bran_.callbacks.readOwnConfig(bran_.owner, buffer, offset, length, moved);
  // A short transfer counts as a failure, so Get does not return a partly filled value.
  return status == BranStatus::kSuccess && moved == length;
}

bool ConfigSpace::Write(uint32_t offset, const void* buffer, uint32_t length) const {
  uint32_t moved = 0;
  const BranStatus status = slot_ ? bran_.callbacks.writePciConfig(kChipsetBus, *slot_, offset, buffer, length, moved)
                                  : bran_.callbacks.writeOwnConfig(bran_.owner, buffer, offset, length, moved);
  return status == BranStatus::kSuccess && moved == length;
}

std::optional<uint32_t> ConfigSpace::FindAgpCapability() const {
  const auto header = Get<PCI_COMMON_HEADER>(0);
  if (!header || (header->Status & PCI_STATUS_CAPABILITIES_LIST) == 0) return std::nullopt;

  uint32_t offset = header->CapabilitiesPtr;
  // Offset 0 ends the list. The bound is the 192 bytes after the standard header, at 4 bytes for a
  // capability.
  for (int seen = 0; offset != 0 && seen < kMaxCapabilities; ++seen) {
    const auto capability = Get<CapabilityHeader>(offset);
    if (!capability) break;
    if (capability->id == PCI_CAPABILITY_ID_AGP) return offset;
    offset = capability->next;
  }
  return std::nullopt;
}

}  // namespace zrv::mini::bran
