// The adapter's ranges as the processor sees them. Each range has one address, below 4 GB, for all who map it.
// Registers and ports are given addresses that cannot be dereferenced; Read and Write carry an access to the chip.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/machine/low_memory.h"

namespace sim {

class DeviceSpace {
 public:
  explicit DeviceSpace(Adapter& adapter);

  // Null unless the adapter decodes the whole range.
  void* LocateMemory(uint64_t busAddress, uint32_t length) const;
  void* LocatePorts(uint64_t port, uint32_t length) const;
  // For an address in video memory.
  std::optional<uint32_t> BusAddressOf(const void* address) const;

  // Any address that is neither a register nor a port is plain memory.
  template <typename T>
  T Read(const volatile T* address) const {
    const std::optional<Target> target = Decode(address);
    if (!target) return *address;
    return static_cast<T>(target->chip != nullptr ? target->chip->ReadFromBus(target->offset, sizeof(T)) : ~0u);
  }

  template <typename T>
  void Write(volatile T* address, T value) const {
    const std::optional<Target> target = Decode(address);
    if (!target) {
      *address = value;
    } else if (target->chip != nullptr) {
      target->chip->WriteFromBus(target->offset, sizeof(T), value);
    }
  }

 private:
  struct Target {
    Chip* chip;  // Null for a port without a function here, such as the VGA's.
    uint32_t offset;
  };

  std::optional<Target> Decode(const volatile void* address) const;

  Adapter& adapter_;
  std::vector<LowMemory> registers_;  // By chip.
  LowMemory ports_;
  LowMemory vgaWindow_;
  LowMemory legacyRom_;
};

}  // namespace sim
