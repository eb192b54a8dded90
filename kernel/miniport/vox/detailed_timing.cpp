/*
 * Loads per-mode timings from registry records, checks them and turns them into ControllerTiming
 * values. ReadTiming does the decoding for both public functions. VoxReadModeTiming goes to it
 * directly, while VoxGetDetailedTiming works through the mode's table row, whose flags remember
 * earlier lookups, and optionally through a cache shared in the instance.
 */
#include "kernel/miniport/vox/detailed_timing.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include "kernel/miniport/vox/mode_list.h"
#include "kernel/miniport/vox/mode_table.h"
#include "kernel/miniport/vox/registry.h"

namespace zrv::mini {
namespace {

struct TimingKind {
  uint32_t displayType;
  const char* baseName;
  RowFlag sought;
  RowFlag found;
};

// The order gives the CRT priority: when a set of types has both, its entry is met first.
constexpr TimingKind kKinds[] = {
    {VOX_DISPLAY_CRT, "DTMCRTBCD", RowFlag::kAnalogTimingSought, RowFlag::kAnalogTimingFound},
    {VOX_DISPLAY_DFP, "DTMDFPBCD", RowFlag::kDigitalTimingSought, RowFlag::kDigitalTimingFound},
};

// Built from single bytes, so it needs no alignment and reads the same on any byte order: 0x12,
// 0x34 gives 0x1234.
struct BigEndianWord {
  uint16_t Value() const { return static_cast<uint16_t>(high << 8 | low); }

  uint8_t high;
  uint8_t low;
};

// The words of a ControllerTiming, all but the first in eight decimal digits.
struct StoredTiming {
  BigEndianWord unused0;
  BigEndianWord flags;
  std::array<std::array<uint8_t, 4>, 15> numbers;
  BigEndianWord unused1;
  BigEndianWord checksum;
};
// Four words of 2 bytes and 15 numbers of 4 bytes: 8 + 60 = 68.
static_assert(sizeof(StoredTiming) == 68);

using TimingWords = std::array<uint16_t, sizeof(ControllerTiming) / sizeof(uint16_t)>;

// Carries above 16 bits are added back in until none is left, then the result is inverted. 0x1FFFF
// folds to 0x10000, then to 1, and gives 0xFFFE, so one fold would not do.
uint16_t Checksum(const TimingWords& words) {
  uint32_t sum = std::accumulate(words.begin(), words.end(), 0u);
  while (sum >> 16) sum = static_cast<uint16_t>(sum) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

std::optional<ControllerTiming> ReadTiming(VoxInstance& vox, const TimingKind& kind, const VoxModeRecord& mode) {
  const auto stored = VoxReadRecord<StoredTiming>(*vox.service, VoxFormatModeValueName(kind.baseName, mode).Text());
  if (!stored) return std::nullopt;
  TimingWords words{stored->flags.Value()};
  std::ranges::transform(stored->numbers, words.begin() + 1,
                         [](const auto& digits) { return static_cast<uint16_t>(VoxDecodeBcd(digits)); });
  // Covers the decoded words, not the stored digits, so it also catches digits that decode
  // wrongly.
  if (Checksum(words) != stored->checksum.Value()) return std::nullopt;
  return std::bit_cast<ControllerTiming>(words);
}

// Hits need the same display type and raster. Once the cache is full the oldest entry is replaced.
// Misses are not cached here; the row flags in VoxGetDetailedTiming remember them.
std::optional<ControllerTiming> ReadThroughCache(VoxInstance& vox, const TimingKind& kind, const VoxModeRecord& mode) {
  for (const CachedTiming& cached : vox.timingCache) {
    if (cached.displayType == kind.displayType && SameRaster(cached.mode, mode)) return cached.timing;
  }
  const std::optional<ControllerTiming> timing = ReadTiming(vox, kind, mode);
  if (timing) vox.timingCache[vox.nextCachedTiming++ % vox.timingCache.size()] = {kind.displayType, mode, *timing};
  return timing;
}

}  // namespace

// If the CRT has no valid record, the flat panel's is tried next. VoxGetDetailedTiming instead
// settles on the first matching kind.
std::optional<ControllerTiming> VoxReadModeTiming(VoxInstance& vox, uint32_t types, const VoxModeRecord& mode) {
  for (const TimingKind& kind : kKinds) {
    if (!(types & kind.displayType)) continue;
    if (const std::optional<ControllerTiming> timing = ReadTiming(vox, kind, mode)) return timing;
  }
  return std::nullopt;
}

std::optional<ControllerTiming> VoxGetDetailedTiming(VoxInstance& vox, uint32_t types, const VoxModeRecord& mode) {
  const auto* kind = std::ranges::find_if(kKinds, [&](const TimingKind& k) { return types & k.displayType; });
  VoxModeEntry* row = kind != std::end(kKinds) ? VoxFindMode(vox, mode) : nullptr;
  // Sought without found means that an earlier lookup came up empty, so the registry is not read
  // again. A mode with no row in the table gets no timing at all.
  if (!row || (row->extraFlags.Has(kind->sought) && !row->extraFlags.Has(kind->found))) return std::nullopt;

  const std::optional<ControllerTiming> timing =
      vox.rules[VOXRULE_READDETAILEDTIMINGPERMODE] ? ReadThroughCache(vox, *kind, mode) : ReadTiming(vox, *kind, mode);
  row->extraFlags.Set(kind->sought);
  row->extraFlags.Set(kind->found, timing.has_value());
  // Brings the row's double-scan flag in line with the timing; with no timing, the row keeps its
  // own.
  if (timing) SetBits(row->mode.flags, mode_flag::kDoubleScan, timing->flags & timing_flag::kDoubleScan);
  return timing;
}

}  // namespace zrv::mini
