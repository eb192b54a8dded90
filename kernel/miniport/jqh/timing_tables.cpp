/*
 * Builds the raster tables at compile time, leaving only searches and copies for run time. The
 * main table takes each listed size and rate from the published rasters where they have it and
 * from the generalized timing formula where they do not. The TV table is made the same way at 60
 * Hz alone. The component tables are stretched or inset from four broadcast rasters. Lookups
 * return pointers into these constant tables, so the results stay valid, and the first matching
 * row wins, which makes row order matter.
 */
#include "kernel/miniport/jqh/timing_tables.h"

#include <algorithm>
#include <array>

#include "kernel/miniport/jqh/registers.h"

namespace zrv::mini {
namespace {

// ---- Published rasters ----

struct Axis {
  uint16_t total;
  uint16_t display;
  uint16_t syncStart;
  uint16_t syncWidth;
};

// The initializer is positional and must follow the field order of ControllerTiming. The borders
// are left at their defaults.
constexpr ControllerTiming Raster(uint16_t flags, Axis h, Axis v, uint16_t clock) {
  return {flags, h.total, h.display, h.syncStart, h.syncWidth, v.total, v.display, v.syncStart, v.syncWidth, clock};
}

constexpr ControllerTiming WithVgaBorders(ControllerTiming timing) {
  timing.hBorderA = timing.hBorderB = 1;
  timing.vBorderA = timing.vBorderB = 8;
  return timing;
}

// A positive polarity is the absence of both bits, so it adds nothing to a row's flags.
constexpr uint16_t kPositive = 0;
constexpr uint16_t kNegH = timing_flag::kHSyncNegative;
constexpr uint16_t kNegV = timing_flag::kVSyncNegative;
constexpr uint16_t kNegative = kNegH | kNegV;
constexpr uint16_t kInterlace = timing_flag::kInterlace;
constexpr uint16_t kDoubled = timing_flag::kDoubleScan | timing_flag::kLowResolution;

// Clocks are in units of 10 kHz and vertical totals count the whole frame: 13,470,000 / (856 *
// 525) is 29.97 frames per second, hence the nominal rate of 30. The progressive raster doubles
// the clock.
constexpr ControllerTiming k480Interlaced =
    Raster(kNegative | kInterlace, {856, 720, 736, 64}, {525, 480, 488, 6}, 1347);
constexpr ControllerTiming k480Progressive = Raster(kNegative, {856, 720, 736, 64}, {525, 480, 489, 6}, 2694);
constexpr ControllerTiming k720Progressive = Raster(kPositive, {1648, 1280, 1392, 40}, {750, 720, 725, 5}, 7416);
constexpr ControllerTiming k1080Interlaced = Raster(kInterlace, {2200, 1920, 2008, 48}, {1125, 1080, 1084, 10}, 7425);

struct PublishedTiming {
  uint32_t refresh;
  ControllerTiming timing;
};

// The VESA monitor timings and the broadcast ones, to a whole character.
constexpr PublishedTiming kPublished[] = {
    {60, Raster(kDoubled, {400, 320, 336, 48}, {524, 400, 457, 2}, 1259)},
    {60, Raster(kDoubled | kNegative, {400, 320, 328, 48}, {525, 480, 490, 2}, 1259)},
    {85, Raster(kNegV, {832, 640, 672, 64}, {445, 350, 382, 3}, 3150)},
    {85, Raster(kNegH, {832, 640, 672, 64}, {445, 400, 401, 3}, 3150)},
    {30, Raster(kNegative | kInterlace, {784, 640, 664, 56}, {525, 480, 488, 6}, 1234)},
    {60, WithVgaBorders(Raster(kNegative, {800, 640, 656, 96}, {525, 480, 490, 2}, 2518))},
    {72, WithVgaBorders(Raster(kNegative, {832, 640, 664, 40}, {520, 480, 489, 3}, 3150))},
    {75, Raster(kNegative, {840, 640, 656, 64}, {500, 480, 481, 3}, 3150)},
    {85, Raster(kNegative, {832, 640, 696, 56}, {509, 480, 481, 3}, 3600)},
    {30, Raster(kNegative | kInterlace, {856, 704, 728, 64}, {525, 480, 488, 6}, 1347)},
    {70, Raster(kNegH, {896, 720, 736, 104}, {449, 400, 412, 2}, 2820)},
    {85, Raster(kNegH, {936, 720, 760, 72}, {446, 400, 401, 3}, 3550)},
    {30, k480Interlaced},
    {59, k480Progressive},
    {56, Raster(kPositive, {1024, 800, 824, 72}, {625, 600, 601, 2}, 3600)},
    {60, Raster(kPositive, {1056, 800, 840, 128}, {628, 600, 601, 4}, 4000)},
    {72, Raster(kPositive, {1040, 800, 856, 120}, {666, 600, 637, 6}, 5000)},
    {75, Raster(kPositive, {1056, 800, 816, 80}, {625, 600, 601, 3}, 4950)},
    {85, Raster(kPositive, {1048, 800, 832, 64}, {631, 600, 601, 3}, 5625)},
    {60, Raster(kPositive, {1088, 848, 864, 112}, {517, 480, 486, 8}, 3375)},
    {43, Raster(kInterlace, {1264, 1024, 1032, 176}, {817, 768, 768, 4}, 4490)},
    {60, Raster(kNegative, {1344, 1024, 1048, 136}, {806, 768, 771, 6}, 6500)},
    {70, Raster(kNegative, {1328, 1024, 1048, 136}, {806, 768, 771, 6}, 7500)},
    {75, Raster(kPositive, {1312, 1024, 1040, 96}, {800, 768, 769, 3}, 7875)},
    {85, Raster(kPositive, {1376, 1024, 1072, 96}, {808, 768, 769, 3}, 9450)},
    {75, Raster(kPositive, {1600, 1152, 1216, 128}, {900, 864, 865, 3}, 10800)},
    {59, Raster(kPositive, {1648, 1280, 1392, 40}, {750, 720, 725, 5}, 7409)},
    {60, k720Progressive},
    {60, Raster(kPositive, {1800, 1280, 1376, 112}, {1000, 960, 961, 3}, 10800)},
    {85, Raster(kPositive, {1728, 1280, 1344, 160}, {1011, 960, 961, 3}, 14850)},
    {60, Raster(kPositive, {1688, 1280, 1328, 112}, {1066, 1024, 1025, 3}, 10800)},
    {75, Raster(kPositive, {1688, 1280, 1296, 144}, {1066, 1024, 1025, 3}, 13500)},
    {85, Raster(kPositive, {1728, 1280, 1344, 160}, {1072, 1024, 1025, 3}, 15750)},
    {60, Raster(kPositive, {2160, 1600, 1664, 192}, {1250, 1200, 1201, 3}, 16200)},
    {65, Raster(kPositive, {2160, 1600, 1664, 192}, {1250, 1200, 1201, 3}, 17550)},
    {70, Raster(kPositive, {2160, 1600, 1664, 192}, {1250, 1200, 1201, 3}, 18900)},
    {75, Raster(kPositive, {2160, 1600, 1664, 192}, {1250, 1200, 1201, 3}, 20250)},
    {85, Raster(kPositive, {2160, 1600, 1664, 192}, {1250, 1200, 1201, 3}, 22950)},
    {60, Raster(kNegH, {2448, 1792, 1920, 200}, {1394, 1344, 1345, 3}, 20475)},
    {75, Raster(kNegH, {2456, 1792, 1888, 216}, {1417, 1344, 1345, 3}, 26100)},
    {60, Raster(kNegH, {2528, 1856, 1952, 224}, {1439, 1392, 1393, 3}, 21825)},
    {75, Raster(kNegH, {2560, 1856, 1984, 224}, {1500, 1392, 1393, 3}, 28800)},
    {30, k1080Interlaced},
    {59, Raster(kPositive, {2200, 1920, 2008, 48}, {1125, 1080, 1084, 5}, 14835)},
    {60, Raster(kPositive, {2200, 1920, 2008, 48}, {1125, 1080, 1084, 5}, 14850)},
    {60, Raster(kNegH, {2600, 1920, 2048, 208}, {1500, 1440, 1441, 3}, 23400)},
    {75, Raster(kNegH, {2640, 1920, 2064, 224}, {1500, 1440, 1441, 3}, 29700)},
};

// ---- The VESA generalized timing formula, for all the others ----

constexpr uint64_t RoundedQuotient(uint64_t value, uint64_t divisor) { return (value + divisor / 2) / divisor; }

// Returns the lines of one field.
constexpr uint32_t FormulaLineTotal(uint32_t lines, uint32_t fieldRate) {
  constexpr uint64_t kSyncAndBackPorchNs = 550'000;
  constexpr uint32_t kFrontPorchLines = 1;
  // The field period less the fixed sync and back porch time is shared among the visible lines and
  // the front porch. For 480 lines at 70 Hz that is 13,735,714 ns / 481 = 28,556 ns a line; the
  // 550,000 ns then take 19 lines, for a total of 500.
  const uint64_t linePeriodNs = (1'000'000'000 / fieldRate - kSyncAndBackPorchNs) / (lines + kFrontPorchLines);
  return lines + kFrontPorchLines + static_cast<uint32_t>(RoundedQuotient(kSyncAndBackPorchNs, linePeriodNs));
}

constexpr Axis FormulaHorizontal(uint32_t width, uint32_t linesPerSecond) {
  // The share of a line that is blank, in millionths. Its floor keeps room for the sync at very low line rates.
  constexpr int64_t kWhole = 1'000'000;
  // The floor of 20 percent takes over below about 30,000 lines per second. At 35,000 the share is
  // 300,000 - 3 * 28,571 = 214,287.
  const int64_t blankShare = std::max<int64_t>(300'000 - 3 * (int64_t{1'000'000'000} / linesPerSecond), 200'000);
  // Half the blanking is rounded to whole characters, so the two halves stay equal and the total
  // is a whole number of characters. A 640-pixel line with the share 214,287 gets 88 pixels on
  // each side and a total of 816.
  const uint64_t halfBlank =
      RoundedQuotient(width * blankShare, (kWhole - blankShare) * 2 * kCharacterPixels) * kCharacterPixels;
  const uint64_t total = width + 2 * halfBlank;
  constexpr uint32_t kSyncPercent = 8;
  // The sync is 8 percent of the line, to a whole character, and ends at the middle of the
  // blanking: a total of 816 gives a sync of 64 that starts at 640 + 88 - 64 = 664.
  const uint64_t sync = RoundedQuotient(total * kSyncPercent, 100 * kCharacterPixels) * kCharacterPixels;
  return {static_cast<uint16_t>(total), static_cast<uint16_t>(width), static_cast<uint16_t>(width + halfBlank - sync),
          static_cast<uint16_t>(sync)};
}

constexpr ControllerTiming FormulaTiming(uint32_t width, uint32_t height, uint32_t refresh) {
  constexpr uint16_t kSyncLines = 3;
  // Only these two rates make the formula interlace; 24, 25 and 30 give progressive rasters.
  const bool interlaced = refresh == 43 || refresh == 47;
  const uint32_t lines = ScanLines(width, height);
  // An interlaced frame is two fields at twice the rate plus one line, since the odd total is what
  // offsets the fields by half a line. For 1024 lines at 43 Hz a field has 538 lines and the frame
  // 1077.
  const uint32_t total =
      interlaced ? 2 * FormulaLineTotal(lines / 2, 2 * refresh) + 1 : FormulaLineTotal(lines, refresh);
  const Axis h = FormulaHorizontal(width, total * refresh);
  const Axis v{static_cast<uint16_t>(total), static_cast<uint16_t>(lines), static_cast<uint16_t>(lines + 1),
               kSyncLines};
  const auto flags = static_cast<uint16_t>(kNegH | (interlaced ? kInterlace : 0) | (lines != height ? kDoubled : 0));
  // The result is in units of 10 kHz: 816 * 500 * 70 gives 2856. Sixteen bits end at 655.35 MHz, a
  // limit that rates added to the tables have to respect.
  return Raster(flags, h, v, static_cast<uint16_t>(RoundedQuotient(uint64_t{h.total} * total * refresh, 10'000)));
}

constexpr ControllerTiming BestTiming(uint32_t width, uint32_t height, uint32_t refresh) {
  for (const auto& [rate, timing] : kPublished) {
    // The rate is compared as the nominal number, so 59 and 60 are different rows. The height is
    // compared in scan lines, because a published double-scanned raster stores those and not the
    // mode's height.
    if (rate == refresh && timing.hDisplay == width && timing.vDisplay == ScanLines(width, height)) return timing;
  }
  return FormulaTiming(width, height, refresh);
}

constexpr ControllerTimingRow Row(uint32_t width, uint32_t height, uint32_t refresh, ControllerTiming timing) {
  return {timing, (timing.flags & kInterlace) != 0 ? mode_flag::kInterlaced : 0, width, height, refresh};
}

// ---- The main table ----

enum SizeKind { kCommon, kUncommon, kPanelOnly };

// The kind decides the flags of the rows: kUncommon marks them non-standard, and kPanelOnly marks
// their timing for panels as well. The rates must stand without gaps, since the table builder
// stops at the first zero, and 13 of them fill the array with no zero at the end.
struct SizeEntry {
  uint32_t width;
  uint32_t height;
  SizeKind kind;
  std::array<uint8_t, 13> rates;  // Zero after the last
};

constexpr SizeEntry kSizes[] = {
    {320, 200, kCommon, {60, 75, 85, 90, 100}},
    {320, 240, kCommon, {60, 75, 85, 90, 100, 160, 200}},
    {400, 300, kCommon, {60, 75, 85, 90, 100}},
    {512, 384, kCommon, {60, 75, 85, 90, 100}},
    {512, 768, kUncommon, {60}},
    {640, 350, kUncommon, {60, 75, 85, 90, 100, 160, 200}},
    {640, 400, kCommon, {60, 75, 85, 90, 100}},
    {640, 480, kCommon, {30, 60, 70, 72, 75, 85, 90, 100, 120, 140, 150, 160, 200}},
    {704, 480, kUncommon, {30, 60}},
    {720, 400, kUncommon, {70, 75, 85, 160, 200}},
    {720, 480, kUncommon, {30, 59, 60, 72, 75, 85, 90, 100}},
    {720, 576, kUncommon, {59, 60, 75, 100}},
    {800, 480, kPanelOnly, {60}},
    {800, 600, kCommon, {47, 56, 60, 70, 72, 75, 85, 90, 100, 120, 140, 160, 200}},
    {848, 480, kUncommon, {60, 75, 88}},
    {856, 480, kUncommon, {60}},
    {864, 480, kUncommon, {60, 75}},
    {960, 720, kUncommon, {60}},
    {1024, 480, kPanelOnly, {60}},
    {1024, 600, kPanelOnly, {60}},
    {1024, 768, kCommon, {43, 60, 70, 72, 75, 85, 90, 100, 120, 140, 150, 160, 200}},
    {1072, 600, kUncommon, {72}},
    {1152, 864, kCommon, {43, 47, 60, 70, 75, 80, 85, 100, 120, 150, 160, 200}},
    {1280, 600, kPanelOnly, {60}},
    {1280, 720, kUncommon, {59, 60, 75, 85}},
    {1280, 768, kUncommon, {56, 60, 75, 85}},
    {1280, 800, kUncommon, {60, 85, 100, 160, 200}},
    {1280, 960, kCommon, {60, 70, 72, 75, 85, 100, 120, 160, 200}},
    {1280, 1024, kCommon, {43, 47, 60, 70, 72, 74, 75, 85, 90, 100, 120, 160, 180}},
    {1360, 768, kUncommon, {62}},
    {1400, 1050, kPanelOnly, {60}},
    {1536, 864, kUncommon, {60, 85, 100, 120, 160}},
    {1600, 900, kUncommon, {60, 75, 85, 100, 120, 160}},
    {1600, 1000, kUncommon, {60, 75, 85, 100, 120, 160}},
    {1600, 1024, kUncommon, {60, 75, 76, 85, 100}},
    {1600, 1200, kCommon, {52, 58, 60, 65, 66, 70, 72, 75, 76, 85, 92, 100, 120}},
    {1600, 1280, kUncommon, {86}},
    {1792, 1344, kCommon, {60, 75, 85, 90, 100}},
    {1800, 1440, kUncommon, {60, 70, 90, 100}},
    {1856, 1392, kUncommon, {60, 72, 75, 90, 100}},
    {1920, 1080, kCommon, {24, 25, 30, 30, 59, 60, 70, 75, 85, 100, 120}},
    {1920, 1200, kCommon, {24, 25, 30, 40, 41, 60, 72, 75, 76, 80, 85, 100}},
    {1920, 1440, kCommon, {60, 75, 85, 90}},
    {1920, 1608, kUncommon, {24, 25, 30}},
    {1920, 2080, kUncommon, {24, 25}},
    {1920, 2160, kUncommon, {24, 25}},
    {1920, 2400, kUncommon, {13, 20, 24, 25, 30}},
    {2048, 1152, kUncommon, {60, 75, 85, 100}},
    {2048, 1280, kUncommon, {60, 70, 75, 85, 90, 100}},
    {2048, 1536, kCommon, {24, 25, 30, 60, 66, 70, 75, 85}},
    {3840, 2400, kUncommon, {13, 14, 15}},
};

constexpr size_t kMainRowCount = [] {
  size_t count = 0;
  // Counts the nonzero rates, which must equal the number of rows written below, as it sets the
  // size of the array.
  for (const SizeEntry& size : kSizes) count += size.rates.size() - std::ranges::count(size.rates, 0);
  return count;
}();

constexpr auto kMainTable = [] {
  constexpr uint32_t kLowestMonitorRate = 43;
  std::array<ControllerTimingRow, kMainRowCount> rows{};
  auto row = rows.begin();
  for (const auto& [width, height, kind, rates] : kSizes) {
    // Detects a repeated rate, which works only if the two are adjacent. For 1920x1080 at 30, the
    // first row is the published interlaced raster and the second the formula's progressive one.
    uint32_t previous = 0;
    for (uint32_t rate : rates) {
      if (rate == 0) break;
      // A rate that is listed twice has an interlaced broadcast raster and then a progressive one.
      *row = Row(width, height, rate, (rate == previous ? FormulaTiming : BestTiming)(width, height, rate));
      // Even a common size becomes non-standard below 43 Hz, such as 640x480 at 30.
      if (kind != kCommon || rate < kLowestMonitorRate) row->modeFlags |= mode_flag::kNonStandard;
      if (kind == kPanelOnly) row->timing.flags |= timing_flag::kPanelMode;
      previous = rate;
      ++row;
    }
  }
  return rows;
}();

// ---- TV ----

constexpr ControllerTimingRow TvRow(uint32_t width, uint32_t height) {
  constexpr uint32_t kRefresh = 60;
  return Row(width, height, kRefresh, BestTiming(width, height, kRefresh));
}

constexpr ControllerTimingRow kTvTable[] = {
    TvRow(320, 200), TvRow(320, 240), TvRow(400, 300),  TvRow(512, 384),  TvRow(512, 768), TvRow(640, 350),
    TvRow(640, 400), TvRow(640, 480), TvRow(704, 480),  TvRow(720, 480),  TvRow(720, 576), TvRow(768, 576),
    TvRow(800, 600), TvRow(848, 480), TvRow(1024, 480), TvRow(1024, 768),
};

// ---- Component video ----

// A television takes only the broadcast line and frame rates, so other widths change the pixel clock alone.
constexpr ControllerTiming Widened(ControllerTiming timing, uint32_t width) {
  const auto scaled = [&timing, width](uint32_t pixels) {
    // Multiplies before dividing and rounds once, to the nearest whole character. Taking the
    // 480-line progressive raster from 720 to 640 pixels turns the total of 856 into 760 and the
    // sync start of 736 into 656.
    const uint64_t characters = RoundedQuotient(pixels * width, timing.hDisplay * kCharacterPixels);
    return static_cast<uint16_t>(characters * kCharacterPixels);
  };
  ControllerTiming result = timing;
  result.hDisplay = static_cast<uint16_t>(width);
  result.hTotal = scaled(timing.hTotal);
  result.hSyncStart = scaled(timing.hSyncStart);
  result.hSyncWidth = scaled(timing.hSyncWidth);
  // Uses the rounded total, not the ideal ratio, so that the line rate holds: 2694 * 760 / 856
  // gives 2392, and both rasters run at about 31,470 lines per second.
  result.pixelClock = static_cast<uint16_t>(RoundedQuotient(timing.pixelClock * result.hTotal, timing.hTotal));
  return result;
}

// Shows a smaller picture in the middle of the same raster.
constexpr ControllerTiming Inset(ControllerTiming timing, uint32_t width, uint32_t height) {
  // Moving the sync earlier by half of what is cut off centres the picture, while totals and clock
  // stay. Going from 720x480 to 640x432 moves it by 40 pixels and 24 lines. This has to come
  // before the display sizes are overwritten, as it needs the old ones.
  timing.hSyncStart -= (timing.hDisplay - width) / (2 * kCharacterPixels) * kCharacterPixels;
  timing.vSyncStart -= (timing.vDisplay - height) / 2;
  timing.hDisplay = static_cast<uint16_t>(width);
  timing.vDisplay = static_cast<uint16_t>(height);
  return timing;
}

// The rate is nominal, 30 or 60, even where the raster runs slightly slower, so a lookup at 59
// finds no component row.
constexpr ControllerTimingRow ComponentRow(const ControllerTiming& timing) {
  return Row(timing.hDisplay, timing.vDisplay, (timing.flags & kInterlace) != 0 ? 30 : 60, timing);
}

constexpr ControllerTimingRow FullRow(const ControllerTiming& format, uint32_t width) {
  return ComponentRow(Widened(format, width));
}

// The mode's middle nine tenths, which is what a television's overscan leaves visible.
constexpr ControllerTimingRow CentredRow(const ControllerTiming& format, uint32_t width) {
  // The row keeps the size of the full mode and only its raster shrinks, so lookups and listings
  // still use the full size. 720x480 shows 648x432; a width of 704 gives 633, cut to 632 to fill
  // whole characters.
  ControllerTimingRow row = FullRow(format, width);
  row.timing = Inset(row.timing, row.width * 9 / 10 / kCharacterPixels * kCharacterPixels, row.height * 9 / 10);
  return row;
}

// Unlike the centred table's rows, the inset rows here carry their reduced size as a mode of their
// own, such as 640x432.
constexpr ControllerTimingRow kComponentTable[] = {
    ComponentRow(Inset(k480Interlaced, 640, 432)),
    ComponentRow(Inset(k480Progressive, 640, 432)),
    FullRow(k480Interlaced, 640),
    FullRow(k480Progressive, 640),
    FullRow(k480Interlaced, 704),
    FullRow(k480Progressive, 704),
    FullRow(k480Interlaced, 720),
    FullRow(k480Progressive, 720),
    FullRow(k480Progressive, 856),
    ComponentRow(Inset(Widened(k720Progressive, 960), 864, 648)),
    FullRow(k720Progressive, 960),
    ComponentRow(Inset(k720Progressive, 1152, 648)),
    FullRow(k720Progressive, 1280),
    ComponentRow(Inset(k1080Interlaced, 1776, 1000)),
    FullRow(k1080Interlaced, 1920),
};

constexpr ControllerTimingRow kCentredComponentTable[] = {
    CentredRow(k480Interlaced, 640),   CentredRow(k480Progressive, 640), CentredRow(k480Interlaced, 704),
    CentredRow(k480Progressive, 704),  CentredRow(k480Interlaced, 720),  CentredRow(k480Progressive, 720),
    CentredRow(k480Progressive, 856),  CentredRow(k720Progressive, 960), CentredRow(k720Progressive, 1280),
    CentredRow(k1080Interlaced, 1920),
};

// The result points into the rows given, so they must outlive it; null means no match.
template <typename Predicate>
const ControllerTimingRow* FindRow(std::span<const ControllerTimingRow> rows, Predicate matches) {
  const auto row = std::ranges::find_if(rows, matches);
  return row == rows.end() ? nullptr : &*row;
}

// Leaves `timing` untouched when nothing matches, so the result has to be checked first.
bool CopyTiming(std::span<const ControllerTimingRow> rows, const VoxModeRecord& mode, ControllerTiming& timing) {
  const ControllerTimingRow* row = JqhFindTimingRow(mode, rows);
  if (row != nullptr) timing = row->timing;
  return row != nullptr;
}

uint32_t ListModes(std::span<const ControllerTimingRow> rows, std::span<VoxModeRecord> modes) {
  // A short buffer gets the first rows that fit, and the returned count is what was written, not
  // what exists.
  const size_t count = std::min(rows.size(), modes.size());
  std::ranges::transform(rows.first(count), modes.begin(), &ControllerTimingRow::Mode);
  return static_cast<uint32_t>(count);
}

}  // namespace

std::span<const ControllerTimingRow> JqhBuiltInTimings() { return kMainTable; }

const ControllerTimingRow* JqhFindTimingRow(const VoxModeRecord& mode, std::span<const ControllerTimingRow> rows) {
  return FindRow(rows, [&mode](const ControllerTimingRow& row) {
    // Flags are not compared, so where a size and rate are listed twice the earlier row is found:
    // 1920x1080 at 30 gives the interlaced raster.
    return row.width == mode.width && row.height == mode.height && row.refresh == mode.refresh;
  });
}

const ControllerTimingRow* JqhFindBuiltInTiming(const VoxModeRecord& mode) {
  return JqhFindTimingRow(mode, kMainTable);
}

const ControllerTimingRow* JqhFindTvTiming(const VoxModeRecord& mode) {
  return FindRow(kTvTable, [&mode](const ControllerTimingRow& row) {
    // The refresh rate is ignored, since these rows are all for 60 Hz: 640x480 at 75 gets the 60
    // Hz raster. Sizes are compared as scanned, with both heights in scan lines.
    return row.timing.hDisplay == mode.width && row.timing.vDisplay == ScanLines(mode);
  });
}

bool JqhCopyComponentTiming(const VoxModeRecord& mode, ControllerTiming& timing) {
  return CopyTiming(kComponentTable, mode, timing);
}

bool JqhCopyCentredComponentTiming(const VoxModeRecord& mode, ControllerTiming& timing) {
  return CopyTiming(kCentredComponentTable, mode, timing);
}

uint32_t JqhListComponentModes(std::span<VoxModeRecord> modes) { return ListModes(kComponentTable, modes); }

uint32_t JqhListCentredComponentModes(std::span<VoxModeRecord> modes) {
  return ListModes(kCentredComponentTable, modes);
}

}  // namespace zrv::mini
