#include "kernel/miniport/core/registry.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace zrv::mini {
namespace {

struct ValueRead {
  std::span<uint8_t> buffer;
  std::optional<uint32_t> length;
};

VP_STATUS TakeValue(void*, void* context, PWSTR, void* data, ULONG length) {
  auto& read = *static_cast<ValueRead*>(context);
  std::copy_n(static_cast<const uint8_t*>(data), std::min<size_t>(length, read.buffer.size()), read.buffer.begin());
  if (length > read.buffer.size()) return ERROR_INSUFFICIENT_BUFFER;
  read.length = length;
  return NO_ERROR;
}

using WideName = std::array<char16_t, kMaxValueNameLength + 1>;

std::optional<WideName> Widen(const char* name) {
  WideName wide;
  for (char16_t& letter : wide) {
    letter = static_cast<unsigned char>(*name++);
    if (letter == 0) return wide;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> MpReadDeviceValue(MiniportDeviceExtension& ext, const char16_t* name, void* buffer,
                                          uint32_t capacity) {
  ValueRead read{.buffer{static_cast<uint8_t*>(buffer), capacity}};
  if (VideoPortGetRegistryParameters(&ext, name, FALSE, TakeValue, &read) != NO_ERROR) return std::nullopt;
  return read.length;
}

std::optional<uint32_t> MpReadDeviceDword(MiniportDeviceExtension& ext, const char16_t* name) {
  uint32_t value = 0;
  if (MpReadDeviceValue(ext, name, &value, sizeof value) != sizeof value) return std::nullopt;
  return value;
}

bool MpWriteDeviceValue(MiniportDeviceExtension& ext, const char16_t* name, const void* data, uint32_t length) {
  return VideoPortSetRegistryParameters(&ext, name, data, length) == NO_ERROR;
}

bool MpWriteDeviceDword(MiniportDeviceExtension& ext, const char16_t* name, uint32_t value) {
  return MpWriteDeviceValue(ext, name, &value, sizeof value);
}

bool MpReadRegistryValue(LibraryServiceContext& context, const char* name, void* buffer, uint32_t& length) {
  const std::optional<WideName> wide = Widen(name);
  if (!wide) return false;
  const std::optional<uint32_t> found = MpReadDeviceValue(*context.extension, wide->data(), buffer, length);
  if (found) length = *found;
  return found.has_value();
}

bool MpWriteRegistryValue(LibraryServiceContext& context, const char* name, const void* data, uint32_t length) {
  const std::optional<WideName> wide = Widen(name);
  return wide && MpWriteDeviceValue(*context.extension, wide->data(), data, length);
}

uint32_t MpGetRegistryPath(LibraryServiceContext& context, std::span<char, kRegistryTextSize> path) {
  static_assert(std::tuple_size_v<decltype(MiniportDeviceExtension::RegistryPath)> == kRegistryTextSize);
  std::ranges::transform(context.extension->RegistryPath, path.begin(),
                         [](char16_t c) { return static_cast<char>(c); });
  return kRegistryTextSize;
}

void MpGetInstanceKeyName(LibraryServiceContext&, std::span<char, kRegistryTextSize> name) {
  constexpr char kFirstInstance[] = "0000";
  std::ranges::copy(kFirstInstance, name.begin());
}

}  // namespace zrv::mini
