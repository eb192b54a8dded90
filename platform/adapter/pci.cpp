/*
 * Copies bytes into and out of a function's 256-byte configuration space, letting a write change
 * only the bits that Define marked as writable, and looks functions up by address without creating
 * them.
 */
#include "platform/adapter/pci.h"

#include <algorithm>

#include "platform/adapter/word_fields.h"

namespace sim {
namespace {

// Offset 254 with length 4 gives 2. An offset of 256 or more gives 0 before the subtraction could
// wrap.
uint32_t BytesWithin(uint32_t offset, size_t length) {
  return offset < PciFunction::kSize ? static_cast<uint32_t>(std::min<size_t>(length, PciFunction::kSize - offset)) : 0;
}

}  // namespace

void PciFunction::Define(uint32_t offset, uint32_t value, uint32_t writable) {
  WriteBytes(&bytes_.at(offset), value);
  WriteBytes(&writable_.at(offset), writable);
}

uint32_t PciFunction::Dword(uint32_t offset) const { return ReadBytes<uint32_t>(&bytes_.at(offset)); }

uint32_t PciFunction::Read(uint32_t offset, std::span<uint8_t> out) const {
  const uint32_t count = BytesWithin(offset, out.size());
  for (uint32_t i = 0; i < count; ++i) out[i] = bytes_[offset + i];
  return count;
}

uint32_t PciFunction::Write(uint32_t offset, std::span<const uint8_t> in) {
  const uint32_t count = BytesWithin(offset, in.size());
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t mask = writable_[offset + i];
    // Read-only bits keep their old value: with mask 0xF0, writing 0xFF over 0x12 leaves 0xF2.
    bytes_[offset + i] = (bytes_[offset + i] & ~mask) | (in[i] & mask);
  }
  return count;
}

PciFunction* PciBus::Find(PciAddress address) {
  const auto found = functions_.find(address);
  return found == functions_.end() ? nullptr : &found->second;
}

}  // namespace sim
