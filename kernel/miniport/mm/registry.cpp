#include "kernel/miniport/mm/registry.h"

#include <algorithm>
#include <array>

#include "kernel/miniport/mm/instance.h"

namespace zrv::mini::mm {
namespace {

using Path = std::array<char16_t, 128>;

Path PathOf(ValueName value) {
  Path path{};
  size_t length = 0;
  for (const std::u16string_view piece : {value.subkey, std::u16string_view(u"\\"), value.name}) {
    length += piece.copy(&path[length], path.size() - 1 - length);
  }
  return path;
}

// Shortens the span at `context` to the value.
VP_STATUS CopyValue(void*, void* context, WCHAR*, void* data, ULONG length) {
  auto& buffer = *static_cast<std::span<std::byte>*>(context);
  if (length > buffer.size()) return ERROR_INSUFFICIENT_BUFFER;
  buffer = buffer.first(length);
  std::copy_n(static_cast<const std::byte*>(data), length, buffer.begin());
  return NO_ERROR;
}

}  // namespace

std::optional<uint32_t> MmReadRegistry(const MmInstance& mm, ValueName value, std::span<std::byte> buffer) {
  if (VideoPortGetRegistryParameters(mm.extension, PathOf(value).data(), FALSE, CopyValue, &buffer) != NO_ERROR) {
    return std::nullopt;
  }
  return buffer.size();
}

void MmWriteRegistry(const MmInstance& mm, ValueName value, std::span<const std::byte> data) {
  VideoPortSetRegistryParameters(mm.extension, PathOf(value).data(), data.data(), data.size());
}

std::optional<uint32_t> ReadNumber(const MmInstance& mm, ValueName value) {
  uint32_t number = 0;
  if (MmReadRegistry(mm, value, std::as_writable_bytes(std::span(&number, 1))).value_or(0) == 0) return std::nullopt;
  return number;
}

void WriteDword(const MmInstance& mm, ValueName value, uint32_t number) {
  MmWriteRegistry(mm, value, std::as_bytes(std::span(&number, 1)));
}

void WriteReadout(const MmInstance& mm, std::u16string_view name, uint32_t number) {
  if (mm.options.OutDebugRegistry) WriteDword(mm, {kOptionsKey, name}, number);
}

}  // namespace zrv::mini::mm
