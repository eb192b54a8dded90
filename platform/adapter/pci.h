// PCI configuration space: the functions of the chipset and of the adapter.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <utility>

namespace sim {

namespace pci {
inline constexpr uint32_t kId = 0x00;
inline constexpr uint32_t kCommand = 0x04;
inline constexpr uint32_t kClass = 0x08;
inline constexpr uint32_t kHeader = 0x0C;
inline constexpr uint32_t kFrameBufferBase = 0x10;
inline constexpr uint32_t kIoBase = 0x14;
inline constexpr uint32_t kRegisterBase = 0x18;
inline constexpr uint32_t kSubsystem = 0x2C;
inline constexpr uint32_t kCapabilities = 0x34;
inline constexpr uint32_t kInterrupt = 0x3C;
inline constexpr uint32_t kDeviceSpecific = 0x40;
inline constexpr uint32_t kAdapterAgpCapability = 0x58;
inline constexpr uint32_t kBridgeAgpCapability = 0xA0;

inline constexpr uint32_t kDecodesIo = 0x1;
inline constexpr uint32_t kDecodesMemory = 0x2;
inline constexpr uint32_t kBusMaster = 0x4;
}  // namespace pci

class PciFunction {
 public:
  static constexpr uint32_t kSize = 256;

  // Gives a dword its value and says which of its bits software can change.
  void Define(uint32_t offset, uint32_t value, uint32_t writable = 0);
  uint32_t Dword(uint32_t offset) const;
  // The address in a base address register.
  uint32_t Base(uint32_t offset) const { return Dword(offset) & ~0xFu; }

  // Both return the number of bytes moved, which stops at the end of the space.
  uint32_t Read(uint32_t offset, std::span<uint8_t> out) const;
  uint32_t Write(uint32_t offset, std::span<const uint8_t> in);

 private:
  std::array<uint8_t, kSize> bytes_{};
  std::array<uint8_t, kSize> writable_{};
};

struct PciAddress {
  uint32_t bus;
  uint32_t slot;  // Device in bits 0-4, function in bits 5-7.

  auto operator<=>(const PciAddress&) const = default;
};

class PciBus {
 public:
  PciFunction& Add(PciAddress address) { return functions_[address]; }
  // Null for an empty slot.
  PciFunction* Find(PciAddress address);

 private:
  std::map<PciAddress, PciFunction> functions_;
};

}  // namespace sim
