/*
 * Turns the raw bytes of an EDID into an EdidInfo record and a list of controller timings.
 * VoxParseEdidInfo clears the record, takes the identity words, lets the version 1 descriptors
 * fill in name and limits, and applies the quirks last, since they are looked up by that identity.
 * VoxGetEdidDetailedTimings walks the same four descriptors for the ones that the parser passes
 * over, and obeys the quirk flags only if it is given a parsed record.
 */
#include "kernel/miniport/vox/edid.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

#include "common/numeric.h"

namespace zrv::mini {
namespace {

// Stays in place as the name when no name descriptor turns up, which includes every version 2
// EDID.
constexpr std::string_view kUnnamedMonitor = "DDC Display";
constexpr uint32_t kMinTimingWidth = 320;
constexpr uint32_t kMinTimingHeight = 200;

constexpr MonitorQuirk kMonitorQuirks[] = {
    {0x3834, 0x0BCC, EdidFlag::kIgnoreDetailedTimings},
    {0x4D24, 0x251F, EdidFlag::kLargePanel},
    {0x293E, 0x5241, EdidFlag::kIgnoreMaxPixelClock},
};

// The first row that matches wins, so a second row for the same monitor has no effect.
Flags<EdidFlag> FindQuirks(std::span<const MonitorQuirk> quirks, const EdidInfo& info) {
  const auto row = std::ranges::find_if(quirks, [&](const MonitorQuirk& quirk) {
    return quirk.manufacturer == info.manufacturer && quirk.product == info.product;
  });
  return row != quirks.end() ? row->flags : Flags<EdidFlag>{};
}

// From 1.4 on, a rate past 255 keeps its excess over 255 in its byte and says so in the byte before the range, which
// earlier versions leave zero: for each of the frame and line rates, either the highest alone or both lowest and
// highest are 255 more.
uint32_t RateOffset(uint8_t flags, uint32_t shift, bool lowest) {
  constexpr uint32_t kOffset = 255;
  // With flags of 0x0B the frame rate code is 3, so both frame rates gain 255, and the line rate
  // code is 2, so only the highest line rate does.
  const uint32_t code = (flags >> shift) & edid::kRateOffsetMask;
  const bool applies =
      lowest ? code == edid::kBothRatesOffset : code == edid::kHighestRateOffset || code == edid::kBothRatesOffset;
  return applies ? kOffset : 0;
}

void ParseRangeLimits(const edid::DisplayDescriptor& descriptor, uint32_t version, EdidInfo& info) {
  constexpr uint8_t kNoClockLimit = 0xFF;
  constexpr uint32_t kClockUnit = 1000;  // 10 MHz

  const uint8_t offsets = version >= edid::kVersion1_4 ? descriptor.reserved : 0;
  info.minVertical = descriptor.data[0] + RateOffset(offsets, edid::kFrameRateOffsetShift, true);
  info.maxVertical = descriptor.data[1] + RateOffset(offsets, edid::kFrameRateOffsetShift, false);
  info.minHorizontal = descriptor.data[2] + RateOffset(offsets, edid::kLineRateOffsetShift, true);
  info.maxHorizontal = descriptor.data[3] + RateOffset(offsets, edid::kLineRateOffsetShift, false);
  // A byte of 17 gives 17000 units of 10 kHz, or 170 MHz; a result of 0 stands for no limit.
  info.maxPixelClock = descriptor.data[4] != kNoClockLimit ? descriptor.data[4] * kClockUnit : 0;
  // Reversed limits are stored all the same but leave the flag off, so the fields count only where
  // the flag is set.
  info.flags.Set(EdidFlag::kRangeLimits,
                 info.maxVertical >= info.minVertical && info.maxHorizontal >= info.minHorizontal);
}

void ParseName(const edid::DisplayDescriptor& descriptor, EdidInfo& info) {
  // Without the clearing, a name of ABC would keep the tail of the placeholder and read ABC
  // Display.
  info.name = {};
  std::copy(descriptor.data.begin(), std::ranges::find(descriptor.data, '\n'), info.name.begin());
}

void ParseDescriptors(const EdidBuffer& buffer, EdidInfo& info) {
  for (const edid::DetailedTiming& raw : VoxEdidDescriptors(buffer)) {
    if (raw.IsTiming()) continue;
    const auto descriptor = std::bit_cast<edid::DisplayDescriptor>(raw);
    if (descriptor.tag == edid::DescriptorTag::kRangeLimits) ParseRangeLimits(descriptor, buffer.version, info);
    if (descriptor.tag == edid::DescriptorTag::kName) ParseName(descriptor, info);
  }
}

// Some monitors pad unused descriptors with one repeated byte.
bool IsPadding(const edid::DetailedTiming& descriptor) {
  const auto bytes = std::bit_cast<std::array<uint8_t, sizeof descriptor>>(descriptor);
  // Looks for two neighbours that differ. Eighteen bytes of 0xFF would otherwise pass as a timing
  // of 4095 by 4095.
  return std::ranges::adjacent_find(bytes, std::not_equal_to{}) == bytes.end();
}

uint16_t DecodeTimingFlags(uint8_t bits) {
  using edid::DetailedTiming;
  uint16_t flags = bits & DetailedTiming::kInterlaced ? timing_flag::kInterlace : 0;
  // The polarity bits are read only when both sync type bits are set. Then 0x1A yields just
  // kVSyncNegative, and 0x18 yields both negative flags.
  if (!HasAllBits(bits, DetailedTiming::kDigitalSeparateSync)) return flags | timing_flag::kBuiltInPolarity;
  if (!(bits & DetailedTiming::kHSyncPositive)) flags |= timing_flag::kHSyncNegative;
  if (!(bits & DetailedTiming::kVSyncPositive)) flags |= timing_flag::kVSyncNegative;
  return flags;
}

EdidTiming DecodeTiming(const edid::DetailedTiming& descriptor) {
  // The narrowing loses nothing: active and blank parts have 12 bits each, so a total is at most
  // 8190. An active width of 1920 with 280 blank and a sync offset of 88 gives hTotal 2200 and
  // hSyncStart 2008.
  const auto word = [](uint32_t value) { return static_cast<uint16_t>(value); };
  const ControllerTiming timing{
      .flags = DecodeTimingFlags(descriptor.flags),
      .hTotal = word(descriptor.HActive() + descriptor.HBlank()),
      .hDisplay = word(descriptor.HActive()),
      .hSyncStart = word(descriptor.HActive() + descriptor.HSyncOffset()),
      .hSyncWidth = word(descriptor.HSyncWidth()),
      .vTotal = word(descriptor.VActive() + descriptor.VBlank()),
      .vDisplay = word(descriptor.VActive()),
      .vSyncStart = word(descriptor.VActive() + descriptor.VSyncOffset()),
      .vSyncWidth = word(descriptor.VSyncWidth()),
      .pixelClock = word(descriptor.PixelClock()),
      .hBorderA = descriptor.hBorder,
      .hBorderB = descriptor.hBorder,
      .vBorderA = descriptor.vBorder,
      .vBorderB = descriptor.vBorder,
  };
  return {timing,
          {.width = timing.hDisplay,
           .height = timing.vDisplay,
           .refresh = VoxRefreshOfRaster(timing.pixelClock, timing.hTotal, timing.vTotal)}};
}

bool PassesFilter(const VoxModeRecord& mode, const VoxModeRecord* filter) {
  return !filter || (SameSize(mode, *filter) && (filter->refresh == 0 || filter->refresh == mode.refresh));
}

}  // namespace

bool VoxParseEdidInfo(const VoxInstance& vox, const EdidBuffer& buffer, EdidInfo& info) {
  // Cleared before the version check, so a refused buffer leaves an empty record and no stale
  // data.
  info = {};
  const bool version1 = IsEdid1(buffer);
  if (!version1 && buffer.version != edid2::kVersion) return false;

  info.version = buffer.version;
  info.manufacturer = EdidWord(buffer, version1 ? edid::kManufacturer : edid2::kManufacturer);
  info.product = EdidWord(buffer, version1 ? edid::kProduct : edid2::kProduct);
  std::ranges::copy(kUnnamedMonitor, info.name.begin());
  if (version1) ParseDescriptors(buffer, info);
  VoxApplyMonitorQuirks(vox, info);
  return true;
}

void VoxApplyMonitorQuirks(const VoxInstance& vox, EdidInfo& info) {
  Flags<EdidFlag> configured = FindQuirks(vox.manufacturerFixes, info);
  // kRangeLimits vouches for limits that ParseRangeLimits has stored, so a configured row may not
  // switch it on by itself.
  configured.Clear(EdidFlag::kRangeLimits);
  info.flags |= FindQuirks(kMonitorQuirks, info) | configured;
}

uint32_t VoxGetEdidDetailedTimings(const EdidBuffer& buffer, const EdidInfo* info, const VoxModeRecord* filter,
                                   std::span<EdidTiming> timings) {
  if (!IsEdid1(buffer) || (info && info->flags.Has(EdidFlag::kIgnoreDetailedTimings))) return 0;
  uint32_t count = 0;
  for (const edid::DetailedTiming& descriptor : VoxEdidDescriptors(buffer)) {
    if (count == timings.size() || !descriptor.IsTiming() || IsPadding(descriptor)) continue;
    const EdidTiming found = DecodeTiming(descriptor);
    if (found.mode.width >= kMinTimingWidth && found.mode.height >= kMinTimingHeight &&
        PassesFilter(found.mode, filter)) {
      timings[count++] = found;
    }
  }
  return count;
}

edid::Descriptors VoxEdidDescriptors(const EdidBuffer& buffer) {
  return LoadUnaligned<edid::Descriptors>(&buffer.data[edid::kDescriptors]);
}

uint32_t VoxRefreshOfRaster(uint32_t pixelClock, uint32_t hTotal, uint32_t vTotal) {
  constexpr uint64_t kRoundUpAbovePercent = 55;
  const uint64_t pixels = uint64_t{hTotal} * vTotal;
  if (pixels == 0) return 0;
  const uint64_t hertz = uint64_t{pixelClock} * edid::kHertzPerClockUnit;
  // Rounds up only when the fraction exceeds 0.55. A clock of 2517 over 800 by 525 is 59.93 Hz and
  // gives 60, while 59.5 gives 59. The arithmetic is 64 bits wide because the remainder times 100
  // can pass 32 bits.
  return static_cast<uint32_t>(hertz / pixels + (hertz % pixels * 100 > kRoundUpAbovePercent * pixels));
}

}  // namespace zrv::mini
