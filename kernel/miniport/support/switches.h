// Folds a table of on/off registry values into a word of bits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/flags.h"
#include "kernel/miniport/support/library_services.h"

namespace zrv::mini {

template <typename Char>
struct BasicSwitchRow {
  const Char* name;
  uint32_t bits;
  bool onByDefault = false;  // Applies when the value is missing or not four bytes long.
};
using SwitchRow = BasicSwitchRow<char>;
using WideSwitchRow = BasicSwitchRow<char16_t>;

enum class SwitchPolicy { kNonZero, kExactlyOne };

constexpr bool IsSwitchOn(std::optional<uint32_t> value, SwitchPolicy policy, bool onByDefault = false) {
  if (!value) return onByDefault;
  return policy == SwitchPolicy::kNonZero ? *value != 0 : *value == 1;
}

// `readValue(name)` gives the 32-bit value of that name, or nullopt.
template <typename Rows, typename ReadValue>
uint32_t FoldSwitches(const Rows& rows, SwitchPolicy policy, ReadValue readValue) {
  uint32_t word = 0;
  for (const auto& row : rows) {
    if (IsSwitchOn(readValue(row.name), policy, row.onByDefault)) word |= row.bits;
  }
  return word;
}

// The bits of the rows that are on in the device's key.
inline uint32_t ReadSwitches(LibraryServiceContext& context, std::span<const SwitchRow> rows, SwitchPolicy policy) {
  return FoldSwitches(rows, policy, [&](const char* name) { return MpReadRegistryDword(context, name); });
}

// The same for a table whose bits are the enumerators of a flag type.
template <typename Flag>
constexpr SwitchRow OnByDefault(const char* name, Flag flag) {
  return {name, ToUnderlying(flag), true};
}

template <typename Flag>
constexpr SwitchRow OffByDefault(const char* name, Flag flag) {
  return {name, ToUnderlying(flag), false};
}

template <typename Flag>
Flags<Flag> ReadFlags(LibraryServiceContext& context, std::span<const SwitchRow> rows, SwitchPolicy policy) {
  return Flags<Flag>::FromWord(ReadSwitches(context, rows, policy));
}

}  // namespace zrv::mini
