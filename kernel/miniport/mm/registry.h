// The library's values, which lie in subkeys of the device's registry key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "kernel/miniport/mm/mm.h"

namespace zrv::mini::mm {

inline constexpr std::u16string_view kOptionsKey = u"MMLIB";
inline constexpr std::u16string_view kCaptureKey = u"ZRV WDM Configurations";

struct ValueName {
  std::u16string_view subkey;
  std::u16string_view name;
};

// Gives the value's length. A value longer than the buffer counts as missing, and leaves the buffer as it was.
std::optional<uint32_t> MmReadRegistry(const MmInstance& mm, ValueName value, std::span<std::byte> buffer);
void MmWriteRegistry(const MmInstance& mm, ValueName value, std::span<const std::byte> data);

// A value of one to four bytes.
std::optional<uint32_t> ReadNumber(const MmInstance& mm, ValueName value);
void WriteDword(const MmInstance& mm, ValueName value, uint32_t number);

// Shows a value under kOptionsKey, for those who have asked for that with OutDebugRegistry.
void WriteReadout(const MmInstance& mm, std::u16string_view name, uint32_t number);

}  // namespace zrv::mini::mm
