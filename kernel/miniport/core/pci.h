// PCI configuration space: the adapter's own through the port driver, any other device's through the HAL.
#pragma once

#include <cstdint>
#include <optional>

#include "common/bit_field.h"
#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

namespace pci {
inline constexpr uint32_t kConfigSpaceSize = 256;
inline constexpr uint32_t kCommand = offsetof(PCI_COMMON_HEADER, Command);
inline constexpr uint32_t kFirstBaseAddress = offsetof(PCI_COMMON_HEADER, BaseAddresses);
inline constexpr uint32_t kCapabilitiesPointer = offsetof(PCI_COMMON_HEADER, CapabilitiesPtr);
inline constexpr uint8_t kSubClassOtherDisplay = 0x80;
inline constexpr uint32_t kSlotsPerBus = 256;
inline constexpr uint32_t kHostBus = 0;
inline constexpr uint32_t kAgpBus = 1;

using SlotDevice = BitField<4, 0>;
using SlotFunction = BitField<7, 5>;
}  // namespace pci

// Both return the number of bytes moved, which is 0 for a length beyond the size of configuration space.
uint32_t MpReadPciConfig(uint32_t bus, uint32_t slot, uint32_t offset, void* buffer, uint32_t length);
uint32_t MpWritePciConfig(uint32_t bus, uint32_t slot, uint32_t offset, const void* buffer, uint32_t length);

class PciFunction {
 public:
  explicit PciFunction(MiniportDeviceExtension& ext) : ext_(&ext), slot_(ext.PciSlot) {}
  PciFunction(uint32_t bus, uint32_t slot) : bus_(bus), slot_(slot) {}

  uint32_t ReadBytes(uint32_t offset, void* buffer, uint32_t length) const;
  uint32_t WriteBytes(uint32_t offset, const void* buffer, uint32_t length) const;

  template <typename T>
  std::optional<T> Read(uint32_t offset) const {
    T value;
    if (ReadBytes(offset, &value, sizeof value) != sizeof value) return std::nullopt;
    return value;
  }

  template <typename T>
  bool Write(uint32_t offset, const T& value) const {
    return WriteBytes(offset, &value, sizeof value) == sizeof value;
  }

  std::optional<PCI_COMMON_HEADER> Header() const { return Read<PCI_COMMON_HEADER>(0); }
  // A dword that cannot be read counts as 0, and is not written back.
  uint32_t Dword(uint32_t offset) const { return Read<uint32_t>(offset).value_or(0); }
  void Modify(uint32_t offset, uint32_t clear, uint32_t set) const;

  std::optional<uint32_t> FindCapability(uint8_t id) const;

 private:
  MiniportDeviceExtension* ext_ = nullptr;
  uint32_t bus_ = 0;
  uint32_t slot_;
};

}  // namespace zrv::mini
