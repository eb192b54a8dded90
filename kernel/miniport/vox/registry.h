// VOX's values in the device's key: how their names are put together, and how long ones are split into parts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "common/vox_escape_records.h"
#include "kernel/miniport/support/library_services.h"
#include "kernel/miniport/vox/records.h"

namespace zrv::mini {

// Texts and decimal numbers run together. What does not fit a value name is cut off.
class ValueName {
 public:
  template <typename... Pieces>
  explicit ValueName(const Pieces&... pieces) {
    (Append(pieces), ...);
  }

  const char* Text() const { return text_.data(); }

 private:
  void Append(std::string_view text);
  void Append(uint32_t number);

  std::array<char, kMaxValueNameLength + 1> text_{};
  size_t length_ = 0;
};

// A value that belongs to one size and refresh rate, at any depth.
ValueName VoxFormatModeValueName(const char* base, const VoxModeRecord& mode);

// A value that belongs to one type of display; nothing unless `type` is exactly one.
std::optional<ValueName> VoxBuildTypeKeyName(uint32_t type, const char* tail);

// Returns the length of the value, or 0 when it is missing or longer than the buffer.
uint32_t VoxReadValue(LibraryServiceContext& service, const char* name, std::span<std::byte> buffer);

template <typename Record>
requires std::is_trivially_copyable_v<Record> std::span<std::byte> BytesOf(Record& record) {
  return std::as_writable_bytes(std::span(&record, 1));
}

// A value that is exactly as long as the record.
template <typename Record>
std::optional<Record> VoxReadRecord(LibraryServiceContext& service, const char* name) {
  Record record{};
  if (VoxReadValue(service, name, BytesOf(record)) != sizeof record) return std::nullopt;
  return record;
}

template <typename Record>
bool VoxWriteRecord(LibraryServiceContext& service, const char* name, const Record& record) {
  return MpWriteRegistryValue(service, name, &record, sizeof record);
}

// A value in the form in which the miniport collects it for storing.
void VoxFillSetting(VoxRegistrySetting& setting, const ValueName& name, std::span<const std::byte> data);

struct ValuePart {
  ValueName name;
  std::span<const std::byte> data;
};

// Part `number` of a value, counting from 0; nothing once the data is used up.
std::optional<ValuePart> VoxNextPart(const char* base, std::span<const std::byte> data, uint32_t number);
void VoxWriteMultipartValue(LibraryServiceContext& service, const char* base, std::span<const std::byte> data);

// Both return the number of bytes read. A value's parts are numbered from 0; a list's first part has no number.
uint32_t VoxReadMultipartValue(LibraryServiceContext& service, const char* base, std::span<std::byte> buffer);
uint32_t VoxReadMultipartList(LibraryServiceContext& service, const char* name, std::span<std::byte> buffer);

}  // namespace zrv::mini
