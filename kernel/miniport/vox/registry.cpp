#include "kernel/miniport/vox/registry.h"

#include <algorithm>
#include <bit>

namespace zrv::mini {
namespace {

constexpr uint32_t kPartSize = 1024;
constexpr uint32_t kMaxParts = 10;

// By the bit position of the display type.
constexpr const char* kTypeSuffixes[kMaxDisplays] = {"_CRT", "_LCD", "_TV", "_DFP", "_CRT2NDDAC", "_DFPEXTTMDS", "_CV"};

// Appends parts `first` onward to the `length` bytes already in the buffer, and returns the new length.
uint32_t AppendParts(LibraryServiceContext& service, const char* base, uint32_t first, std::span<std::byte> buffer,
                     uint32_t length) {
  for (uint32_t part = first; part < kMaxParts && length < buffer.size(); ++part) {
    const uint32_t partLength = VoxReadValue(service, ValueName(base, part).Text(), buffer.subspan(length));
    if (partLength == 0) break;
    length += partLength;
  }
  return length;
}

}  // namespace

void ValueName::Append(std::string_view text) {
  length_ += text.copy(text_.data() + length_, kMaxValueNameLength - length_);
}

void ValueName::Append(uint32_t number) {
  if (number >= 10) Append(number / 10);
  const char digit = static_cast<char>('0' + number % 10);
  Append(std::string_view(&digit, 1));
}

ValueName VoxFormatModeValueName(const char* base, const VoxModeRecord& mode) {
  return ValueName("VOX", base, mode.width, "x", mode.height, "x0x", mode.refresh);
}

std::optional<ValueName> VoxBuildTypeKeyName(uint32_t type, const char* tail) {
  type &= kAllDisplayTypes;
  if (!std::has_single_bit(type)) return std::nullopt;
  return ValueName("VOX", kTypeSuffixes[std::countr_zero(type)], tail);
}

uint32_t VoxReadValue(LibraryServiceContext& service, const char* name, std::span<std::byte> buffer) {
  uint32_t length = static_cast<uint32_t>(buffer.size());
  return MpReadRegistryValue(service, name, buffer.data(), length) ? length : 0;
}

void VoxFillSetting(VoxRegistrySetting& setting, const ValueName& name, std::span<const std::byte> data) {
  setting = {.size = sizeof setting, .length = static_cast<uint32_t>(std::min(data.size(), setting.data.size()))};
  std::ranges::copy(std::string_view(name.Text()), setting.name.begin());
  std::ranges::copy(data.first(setting.length), BytesOf(setting.data).begin());
}

std::optional<ValuePart> VoxNextPart(const char* base, std::span<const std::byte> data, uint32_t number) {
  const size_t offset = size_t{number} * kPartSize;
  if (offset >= data.size()) return std::nullopt;
  return ValuePart{ValueName(base, number), data.subspan(offset, std::min<size_t>(kPartSize, data.size() - offset))};
}

void VoxWriteMultipartValue(LibraryServiceContext& service, const char* base, std::span<const std::byte> data) {
  for (uint32_t number = 0; const std::optional<ValuePart> part = VoxNextPart(base, data, number); ++number) {
    MpWriteRegistryValue(service, part->name.Text(), part->data.data(), static_cast<uint32_t>(part->data.size()));
  }
}

uint32_t VoxReadMultipartValue(LibraryServiceContext& service, const char* base, std::span<std::byte> buffer) {
  return AppendParts(service, base, 0, buffer, 0);
}

uint32_t VoxReadMultipartList(LibraryServiceContext& service, const char* name, std::span<std::byte> buffer) {
  return AppendParts(service, name, 1, buffer, VoxReadValue(service, name, buffer));
}

}  // namespace zrv::mini
