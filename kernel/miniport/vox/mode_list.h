// The lists of modes that the registry holds: eight bytes to an entry, in which a zero field stands for any value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/numeric.h"
#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

using ModeListEntry = std::array<uint8_t, 8>;

// Two decimal digits to a byte, the most significant first.
uint32_t VoxDecodeBcd(std::span<const uint8_t> digits);

VoxModeRecord VoxDecodeModeListEntry(const ModeListEntry& entry, bool bcd);

// Nothing at the end of the list, which an entry of zeros also marks.
template <size_t Capacity>
std::optional<VoxModeRecord> VoxModeListAt(const ModeListBuffer<Capacity>& list, size_t index) {
  if (index >= list.length / sizeof(ModeListEntry)) return std::nullopt;
  const auto entry = LoadUnaligned<ModeListEntry>(&list.bytes[index * sizeof(ModeListEntry)]);
  if (entry == ModeListEntry{}) return std::nullopt;
  return VoxDecodeModeListEntry(entry, list.bcd);
}

bool VoxModeMatches(const VoxModeRecord& a, const VoxModeRecord& b);

template <size_t Capacity>
bool VoxMatchModeList(const VoxModeRecord& mode, const ModeListBuffer<Capacity>& list) {
  for (size_t i = 0; const std::optional<VoxModeRecord> entry = VoxModeListAt(list, i); ++i) {
    if (VoxModeMatches(*entry, mode)) return true;
  }
  return false;
}

// Prefers the decimal form, whose name ends in "BCD", to the binary one.
ModeList VoxReadModeList(VoxInstance& vox, const char* name);
ModeList VoxReadBcdModeList(VoxInstance& vox, const char* name);
void VoxReadDisplayRestrictedModes(VoxInstance& vox, VoxDisplayRecord& display);

// A value of exactly one decimal entry.
std::optional<VoxModeRecord> VoxReadBcdMode(VoxInstance& vox, const char* name);

}  // namespace zrv::mini
