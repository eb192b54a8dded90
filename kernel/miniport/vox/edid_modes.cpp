/*
 * Decides whether an EDID vouches for a display mode and turns the answer into request flags.
 * VoxEdidListsMode picks a reader by version: Edid1Matcher tries three lists and one hit is
 * enough, while in version 2 the first kind of list with any content decides alone. For version 1,
 * VoxCheckMonitorRange first measures the mode's own timing against the range limits, and a firm
 * verdict then overrides the listed refresh wherever Accepts is asked. VoxGetEdidModeFlags asks
 * about the mode only for flat panels that have an EDID.
 */
#include "kernel/miniport/vox/edid_modes.h"

#include <algorithm>
#include <bit>

#include "common/bit_field.h"
#include "common/numeric.h"
#include "kernel/miniport/vox/edid.h"
#include "kernel/miniport/vox/timing_lookup.h"

namespace zrv::mini {
namespace {

// A type bit by which a built-in panel says that it is wired like a flat panel.
constexpr uint32_t kLcdOnTmds = 0x10000000;

// ---- Version 1 ----

// By bit position.
constexpr ModeLimit kEstablishedModes[] = {
    {800, 600, 60},  {800, 600, 56}, {640, 480, 75},   {640, 480, 72},  {640, 480, 67},  {640, 480, 60},
    {720, 400, 88},  {720, 400, 70}, {1280, 1024, 75}, {1024, 768, 75}, {1024, 768, 70}, {1024, 768, 60},
    {1024, 768, 43}, {832, 624, 75}, {800, 600, 75},   {800, 600, 72},
};

// Above this size a CRT that lists a mode is taken to show the smaller ones too.
constexpr uint32_t kLooseMatchWidth = 1600;
constexpr uint32_t kLooseMatchHeight = 1024;

std::optional<ModeLimit> DecodeStandardTiming(uint8_t first, uint8_t second) {
  constexpr uint8_t kUnused = 1;
  // Either byte being 1 marks the slot as empty. The bytes 0x81 and 0x80 give (129 + 31) * 8 =
  // 1280 wide, aspect 2 and so 1024 high, and 0 + 60 Hz.
  if (first == kUnused || second == kUnused) return std::nullopt;

  const uint32_t width = (first + edid::kStandardWidthBias) * edid::kStandardWidthUnit;
  const uint32_t heights[] = {width, width * 3 / 4, width * 4 / 5, width * 9 / 16};  // By edid::Aspect
  return ModeLimit{width, heights[ToUnderlying(edid::StandardAspect::Get(second))],
                   edid::StandardRefresh::Get(second) + edid::kStandardRefreshBias};
}

// The total as a VGA controller would hold it: eight bits of characters, with the ninth inferred from the displayed
// width, and doubled when the raster would otherwise be taller than it is wide.
uint32_t CharacterHTotal(const edid::DetailedTiming& descriptor, uint32_t vTotal) {
  constexpr uint32_t kCharacter = 8;
  constexpr uint32_t kNinthBit = 0x100;
  const uint32_t displayed = descriptor.HActive() / kCharacter - 1;
  // The low byte takes the total less one, the high byte the displayed characters less one. For
  // 1920 active and 280 blank the sum is 274, which is cut to 18; that is less than 239, so the
  // ninth bit comes back and the result is 8 * 275 = 2200.
  const auto packed = static_cast<uint16_t>((descriptor.HBlank() / kCharacter + displayed) | displayed << 8);
  uint32_t total = static_cast<uint8_t>(packed);
  if (total < uint32_t{packed} >> 8) total += kNinthBit;
  return static_cast<uint16_t>(kCharacter * (kCharacter * total < vTotal - 1 ? 2 * total + 1 : total + 1));
}

// Holds references to the buffer and the mode, so it must not outlive them. The range verdict is
// worked out once, on construction, and serves all three lists.
class Edid1Matcher {
 public:
  Edid1Matcher(VoxInstance& vox, const EdidBuffer& buffer, const EdidInfo& info, uint32_t type,
               const VoxModeRecord& mode)
      : buffer_(buffer),
        mode_(mode),
        analog_(VoxGetEdidDisplayKind(buffer) == kAnalogDisplays),
        anyRefresh_(analog_ && vox.rules[VOXRULE_ANALOGDDCDISPLAYSUPPORTALLREFRESHRATE]),
        looseSizes_(analog_ && !vox.rules[VOXRULE_RESEXACTMATCHINEDID]),
        verdict_(VoxCheckMonitorRange(vox, type, info, mode)) {}

  bool InEstablishedTimings() const {
    const uint32_t bits = EdidWord(buffer_, edid::kEstablishedTimings);
    for (uint32_t bit = 0; bit < std::size(kEstablishedModes); ++bit) {
      const ModeLimit& listed = kEstablishedModes[bit];
      if (!(bits >> bit & 1) || !SizeMatches(listed, false)) continue;
      // A display not known to be analog needs the exact refresh here, whatever the range limits
      // say. In the bits, a first byte of 0x20 sets bit 5, which is 640x480 at 60 Hz.
      if (analog_ ? Accepts(listed.refresh) : listed.refresh == mode_.refresh) return true;
    }
    return false;
  }

  bool InStandardTimings() const {
    return InTimingPairs(std::span(buffer_.data).subspan(edid::kStandardTimings, 2 * edid::kStandardTimingCount),
                         looseSizes_);
  }

  bool InDescriptors() const {
    return std::ranges::any_of(VoxEdidDescriptors(buffer_), [&](const edid::DetailedTiming& raw) {
      if (raw.IsTiming()) return InDetailedTiming(raw);
      const auto descriptor = std::bit_cast<edid::DisplayDescriptor>(raw);
      return descriptor.tag == edid::DescriptorTag::kStandardTimings && InTimingPairs(descriptor.data, false);
    });
  }

 private:
  // The range limits decide where there are any; otherwise a listed refresh vouches for the lower ones.
  bool Accepts(uint32_t listedRefresh) const {
    // Inside the limits, an entry of 60 Hz accepts a mode of 75 Hz; outside them, even an exact
    // match fails. Undecided, 75 listed accepts 60 but 60 listed refuses 75, unless anyRefresh_ is
    // set.
    if (verdict_ != RangeVerdict::kUndecided) return verdict_ == RangeVerdict::kInside;
    return anyRefresh_ || listedRefresh >= mode_.refresh;
  }

  bool SizeMatches(const ModeLimit& listed, bool loosely) const {
    const auto matches = [&](uint32_t wanted, uint32_t offered, uint32_t threshold) {
      // Each dimension is judged alone and the threshold is exclusive. An entry of 2048x1536
      // loosely takes 1920x1440, but not 1600x1200, as 1600 is not above 1600.
      return wanted == offered || (loosely && wanted < offered && wanted > threshold);
    };
    return matches(mode_.width, listed.width, kLooseMatchWidth) &&
           matches(mode_.height, listed.height, kLooseMatchHeight);
  }

  bool InTimingPairs(std::span<const uint8_t> pairs, bool loosely) const {
    for (; pairs.size() >= 2; pairs = pairs.subspan(2)) {
      const std::optional<ModeLimit> listed = DecodeStandardTiming(pairs[0], pairs[1]);
      if (listed && SizeMatches(*listed, loosely) && Accepts(listed->refresh)) return true;
    }
    return false;
  }

  bool InDetailedTiming(const edid::DetailedTiming& descriptor) const {
    if (!SizeMatches({descriptor.HActive(), descriptor.VActive()}, false)) return false;
    const uint32_t vTotal = descriptor.VActive() + descriptor.VBlank();
    // The test for 0 comes first because CharacterHTotal subtracts 1 from vTotal. Its whole
    // characters can differ from the exact total of DecodeTiming: 1366 + 426 gives 1784 here, not
    // 1792.
    return vTotal != 0 &&
           Accepts(VoxRefreshOfRaster(descriptor.PixelClock(), CharacterHTotal(descriptor, vTotal), vTotal));
  }

  const EdidBuffer& buffer_;
  const VoxModeRecord& mode_;
  // Must stay ahead of anyRefresh_ and looseSizes_, whose initialisers read it: members are
  // initialised in the order of declaration.
  bool analog_;
  bool anyRefresh_;
  bool looseSizes_;
  RangeVerdict verdict_;
};

bool VoxEdid1ListsMode(VoxInstance& vox, const EdidBuffer& buffer, const EdidInfo& info, uint32_t type,
                       const VoxModeRecord& mode) {
  const Edid1Matcher matcher(vox, buffer, info, type, mode);
  return matcher.InEstablishedTimings() || matcher.InStandardTimings() || matcher.InDescriptors();
}

// ---- Version 2 ----

namespace timing_map {
using DetailedRangeCount = BitField<1, 0>;
using FrequencyRangeCount = BitField<4, 2>;
using HasLuminanceTable = Bit<5>;
using DetailedTimingCount = BitField<10, 8>;
using TimingCodeCount = BitField<15, 11>;
}  // namespace timing_map

constexpr uint32_t kEdid2MinRefresh = 50;
constexpr size_t kDetailedRangeSize = 27;

// Refresh rates have ten bits, with the two low bits of each in lowBits. High bytes of 14 and 18
// with lowBits 0x0E give 58 to 75 Hz.
struct FrequencyRange {
  uint32_t MinRefresh() const { return minRefreshHigh << 2 | (lowBits & 3); }
  uint32_t MaxRefresh() const { return maxRefreshHigh << 2 | (lowBits >> 2 & 3); }

  uint8_t minRefreshHigh, maxRefreshHigh, minLineRateHigh, maxLineRateHigh, lowBits;
  std::array<uint8_t, 3> pixelRates;
};
static_assert(sizeof(FrequencyRange) == 8);

struct TimingCode {
  std::array<uint8_t, 3> format;
  uint8_t refresh;
};

// Hands out the lists of the variable area in turn. A monitor's counts may promise more than the structure holds.
class TimingArea {
 public:
  explicit TimingArea(const EdidBuffer& buffer) : rest_(std::span(buffer.data).subspan(edid2::kTimingArea)) {}

  std::span<const uint8_t> Take(size_t size) {
    // Clips to what is left, so a count that is too large yields a shorter or empty list instead
    // of a read past the end.
    const std::span<const uint8_t> taken = rest_.first(std::min(size, rest_.size()));
    rest_ = rest_.subspan(taken.size());
    return taken;
  }

  void SkipLuminanceTable() {
    using EntryCount = BitField<4, 0>;
    using PerColour = Bit<7>;
    // Needs at least one byte left, which holds while it is called ahead of the other takes. A
    // header of 0x85 skips 15 more bytes, 0x05 only 5.
    const uint8_t header = Take(1)[0];
    Take(EntryCount::Get(header) * (PerColour::Get(header) ? 3 : 1));
  }

 private:
  std::span<const uint8_t> rest_;
};

template <typename Entry, typename Test>
bool AnyEntry(std::span<const uint8_t> list, Test test) {
  for (; list.size() >= sizeof(Entry); list = list.subspan(sizeof(Entry))) {
    if (test(LoadUnaligned<Entry>(list.data()))) return true;
  }
  return false;
}

bool VoxEdid2ListsMode(const EdidBuffer& buffer, const VoxModeRecord& mode) {
  if (mode.refresh < kEdid2MinRefresh || mode.width != EdidWord(buffer, edid2::kMaxWidth) ||
      mode.height != EdidWord(buffer, edid2::kMaxHeight)) {
    return false;
  }
  const uint32_t map = EdidWord(buffer, edid2::kTimingMap);
  TimingArea area(buffer);
  // The lists lie back to back, so each must be taken in this order, the unused detailed ranges
  // included. A map of 0x0904 puts one frequency range at 128, one timing code at 136 and one
  // detailed timing at 140.
  if (timing_map::HasLuminanceTable::Get(map)) area.SkipLuminanceTable();
  const auto ranges = area.Take(timing_map::FrequencyRangeCount::Get(map) * sizeof(FrequencyRange));
  area.Take(timing_map::DetailedRangeCount::Get(map) * kDetailedRangeSize);
  const auto codes = area.Take(timing_map::TimingCodeCount::Get(map) * sizeof(TimingCode));
  const auto timings = area.Take(timing_map::DetailedTimingCount::Get(map) * sizeof(edid::DetailedTiming));

  // Ranges with any nonzero bound settle the matter alone: a detailed timing that matches is not
  // looked at when no range fits.
  if (AnyEntry<FrequencyRange>(ranges, [](auto range) { return range.MinRefresh() != 0 || range.MaxRefresh() != 0; })) {
    return AnyEntry<FrequencyRange>(
        ranges, [&](auto range) { return range.MinRefresh() <= mode.refresh && mode.refresh <= range.MaxRefresh(); });
  }
  const auto refreshOf = [&](const edid::DetailedTiming& timing) -> uint64_t {
    // Takes the active size from the mode, so only the blanking and the clock come from the entry.
    // A result of 0 marks the entry as empty.
    const uint64_t pixels = uint64_t{timing.HBlank() + mode.width} * (timing.VBlank() + mode.height);
    return pixels != 0 ? timing.PixelClock() * edid::kHertzPerClockUnit / pixels : 0;
  };
  if (AnyEntry<edid::DetailedTiming>(timings, [&](auto timing) { return refreshOf(timing) != 0; })) {
    return AnyEntry<edid::DetailedTiming>(timings, [&](auto timing) { return refreshOf(timing) == mode.refresh; });
  }
  return AnyEntry<TimingCode>(codes, [&](auto code) { return code.refresh == mode.refresh; });
}

}  // namespace

bool VoxEdidListsMode(VoxInstance& vox, const EdidBuffer& buffer, const EdidInfo& info, uint32_t type,
                      const VoxModeRecord& mode) {
  if (IsEdid1(buffer)) return VoxEdid1ListsMode(vox, buffer, info, type, mode);
  return buffer.version == edid2::kVersion && VoxEdid2ListsMode(buffer, mode);
}

uint32_t VoxGetEdidModeFlags(VoxInstance& vox, const VoxModeRecord& mode, const VoxDisplayRecord& display) {
  if (display.IsA(VOX_DISPLAY_CV)) {
    return display.dongle.CvDongleFlags & CvDeviceData::kCentredTiming ? display_request::kCentredComponentTiming : 0;
  }
  const bool flatPanel = display.IsA(kFlatPanelDisplays) || HasAllBits(display.Type(), VOX_DISPLAY_LCD | kLcdOnTmds);
  if (!flatPanel || !display.HasEdid()) return 0;

  uint32_t flags = 0;
  if (VoxEdidListsMode(vox, display.Edid, display.EdidInfo, display.Type(), mode))
    flags |= display_request::kKeepRefresh;
  if (display.EdidInfo.flags.Has(EdidFlag::kRangeLimits)) flags |= display_request::kPreferBuiltInTiming;
  return flags;
}

RangeVerdict VoxCheckMonitorRange(VoxInstance& vox, uint32_t type, const EdidInfo& info, const VoxModeRecord& mode) {
  constexpr uint32_t kHertzPerKilohertz = 1000;
  constexpr uint32_t kClockToleranceDivisor = 50;

  // A line rate out of range leaves the verdict undecided, not outside, so Accepts falls back on
  // the listed refresh.
  if (vox.rules[VOXRULE_DISABLEMONITORRANGELIMIT] || !info.flags.Has(EdidFlag::kRangeLimits) ||
      !VoxCheckHorizontalRate(vox, type, info.minHorizontal * kHertzPerKilohertz,
                              info.maxHorizontal * kHertzPerKilohertz, mode)) {
    return RangeVerdict::kUndecided;
  }
  const std::optional<ControllerTiming> timing = VoxGetModeTiming(vox, type, mode);
  if (!timing) return RangeVerdict::kUndecided;
  if (mode.refresh < info.minVertical || mode.refresh > info.maxVertical) return RangeVerdict::kOutside;

  const bool clockLimited = info.maxPixelClock != 0 && !vox.rules[VOXRULE_DONOTUSEEDIDMAXPIXCLK] &&
                            !info.flags.Has(EdidFlag::kIgnoreMaxPixelClock);
  // Allows 2 percent: a limit of 17000 lets through up to 17340.
  const bool tooFast = timing->pixelClock > info.maxPixelClock + info.maxPixelClock / kClockToleranceDivisor;
  return clockLimited && tooFast ? RangeVerdict::kOutside : RangeVerdict::kInside;
}

bool VoxCheckHorizontalRate(VoxInstance& vox, uint32_t type, uint32_t minHertz, uint32_t maxHertz,
                            const VoxModeRecord& mode) {
  constexpr uint32_t kToleranceDivisor = 400;
  constexpr uint32_t kMaxToleranceHertz = 500;

  // Equal limits, both 0 included, count as no limit.
  if (minHertz == maxHertz) return true;
  const std::optional<ControllerTiming> timing = VoxGetModeTiming(vox, type, mode);
  if (!timing) return true;
  const uint32_t rate = timing->vTotal * mode.refresh;
  // A quarter of a percent, at most 500 Hz. With 1068 lines at 60 Hz the rate is 64080 and the
  // tolerance 160, so a maximum of 64000 still passes.
  const uint32_t tolerance = std::min(rate / kToleranceDivisor, kMaxToleranceHertz);
  return rate + tolerance >= minHertz && (maxHertz == 0 || rate - tolerance <= maxHertz);
}

}  // namespace zrv::mini
