/*
 * Gives the adapter's registers, ports, video memory and legacy windows processor addresses, and
 * translates in both directions. The Locate methods turn a bus range into a pointer that a driver
 * can hold. Decode takes such a pointer back to a chip and an offset, which Read and Write use to
 * carry out the access. Base addresses are read from the chips' configuration at each call, so the
 * answers follow a change to them.
 */
#include "platform/kernel/device_space.h"

#include <algorithm>

#include "common/numeric.h"

namespace sim {
namespace {

constexpr uint32_t kPortCount = 0x10000;
constexpr uint32_t kVgaWindowBase = 0xA0000;
constexpr uint32_t kVgaWindowSize = 0x20000;
constexpr uint32_t kLegacyRomBase = 0xC0000;
constexpr uint32_t kLegacyRomSize = 0x20000;

// The part of `decoded`, which sits at `base`, that a range names.
void* Within(std::span<uint8_t> decoded, uint64_t base, uint64_t address, uint32_t length) {
  // The first test keeps the subtraction from wrapping. With a 0x20000-byte window at 0xA0000, 4
  // bytes at 0xA0010 give offset 0x10, while 4 bytes at 0xBFFFE run past the end and give null.
  const bool inside = address >= base && zrv::RangeFits(address - base, length, decoded.size());
  return inside ? decoded.data() + (address - base) : nullptr;
}

uint32_t OffsetIn(const uint8_t* base, const volatile void* address) {
  return static_cast<uint32_t>(static_cast<const volatile uint8_t*>(address) - base);
}

}  // namespace

DeviceSpace::DeviceSpace(Adapter& adapter)
    : adapter_(adapter),
      ports_(kPortCount, LowMemory::Access::kNone),
      vgaWindow_(kVgaWindowSize),
      legacyRom_(kLegacyRomSize) {
  // Filled in chip order, since LocateMemory and Decode use one index for both chip and aperture.
  for (int chip = 0; chip < adapter.ChipCount(); ++chip) {
    registers_.emplace_back(Chip::kApertureSize, LowMemory::Access::kNone);
  }
  const std::span<const uint8_t> bios = adapter.BiosImage();
  // An image larger than the window is cut off. The copy must come before the window is made
  // read-only.
  std::copy_n(bios.begin(), std::min(bios.size(), legacyRom_.size()), legacyRom_.data());
  legacyRom_.Protect(0, legacyRom_.size(), LowMemory::Access::kRead);
}

void* DeviceSpace::LocateMemory(uint64_t busAddress, uint32_t length) const {
  for (int index = 0; index < adapter_.ChipCount(); ++index) {
    const Chip& chip = adapter_.chip(index);
    const PciFunction& function = chip.function();
    if (void* found = Within(chip.VideoMemory(), function.Base(pci::kFrameBufferBase), busAddress, length))
      return found;
    if (void* found = Within(registers_[index].bytes(), function.Base(pci::kRegisterBase), busAddress, length)) {
      return found;
    }
  }
  // Only the boot device answers at the legacy VGA and ROM addresses.
  if (!adapter_.config().bootDevice) return nullptr;
  if (void* found = Within(vgaWindow_.bytes(), kVgaWindowBase, busAddress, length)) return found;
  return Within(legacyRom_.bytes(), kLegacyRomBase, busAddress, length);
}

void* DeviceSpace::LocatePorts(uint64_t port, uint32_t length) const { return Within(ports_.bytes(), 0, port, length); }

std::optional<uint32_t> DeviceSpace::BusAddressOf(const void* address) const {
  for (int index = 0; index < adapter_.ChipCount(); ++index) {
    const Chip& chip = adapter_.chip(index);
    const std::span<const uint8_t> memory = chip.VideoMemory();
    if (address >= memory.data() && address < memory.data() + memory.size()) {
      return chip.function().Base(pci::kFrameBufferBase) + OffsetIn(memory.data(), address);
    }
  }
  return std::nullopt;
}

std::optional<DeviceSpace::Target> DeviceSpace::Decode(const volatile void* address) const {
  for (int index = 0; index < adapter_.ChipCount(); ++index) {
    const LowMemory& aperture = registers_[index];
    if (aperture.Contains(address)) return Target{&adapter_.chip(index), OffsetIn(aperture.data(), address)};
  }
  // No value means plain memory, which Read and Write access directly; a target without a chip
  // means a port that nobody answers.
  if (!ports_.Contains(address)) return std::nullopt;

  // A chip's ports are its first registers.
  for (int index = 0; index < adapter_.ChipCount(); ++index) {
    Chip& chip = adapter_.chip(index);
    // Unsigned, so a port below the base wraps to a huge offset: 0xDFFF against base 0xE000 gives
    // 0xFFFFFFFF and fails the range test below.
    const uint32_t offset = OffsetIn(ports_.data(), address) - chip.function().Base(pci::kIoBase);
    const bool decodes = (chip.function().Dword(pci::kCommand) & pci::kDecodesIo) != 0;
    if (decodes && offset < Adapter::kIoRangeSize) return Target{&chip, offset};
  }
  // Reads from here give all ones, and writes are dropped.
  return Target{nullptr, 0};
}

}  // namespace sim
