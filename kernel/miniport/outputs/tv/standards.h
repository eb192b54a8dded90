// The TV standards, their signal timings, and the totals at which a controller must run to feed each of them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace zrv::mini {

// The last two are only ever read or reported: they are applied as NTSC with a flag, and as PAL.
enum class TvStandard : uint8_t { kNtsc, kPal, kPalM, kScartPal, kPalCn, kPal60, kNtscJ, kListedPal };

constexpr bool Has625Lines(TvStandard standard) {
  return standard == TvStandard::kPal || standard == TvStandard::kScartPal || standard == TvStandard::kPalCn;
}

// What VOX and the control panel name standards by, one bit each.
using TvStandardMask = uint32_t;
inline constexpr TvStandardMask kAllTvStandards = 0x3FFF;

TvStandardMask TvStandardToMask(TvStandard standard);
// Nothing for a value that is not one standard's bit.
std::optional<TvStandard> TvMaskToStandard(TvStandardMask mask);

// The encoder runs at twelve times the colour subcarrier. In Hz.
uint32_t TvTickRate(TvStandard standard);

struct TvCrystal {
  uint32_t hertz;
  uint32_t tensOfKilohertz;
};
inline constexpr std::array<TvCrystal, 5> kTvCrystals = {
    {{29'498'928, 2950}, {28'636'360, 2864}, {14'318'181, 1432}, {27'000'000, 2700}, {191'863'600, 4800}}};

// Horizontal values are ticks; vertical ones are half-lines.
struct TvTimingSet {
  int32_t lineLength;
  int32_t syncWidth;
  int32_t breezeway;
  int32_t burstStart;
  int32_t burstLength;
  int32_t backPorch;
  int32_t activeLength;
  int32_t pictureStart;
  int32_t pictureLength;
  int32_t preEqualisingEnd;
  int32_t verticalSyncEnd;
  int32_t postEqualisingEnd;
  int32_t firstLine;
  int32_t blankingLines;
  int32_t topBorder;
  int32_t pictureLines;
  int32_t linesPerFrame;
  int32_t fieldsPerFrame;
  int32_t countedLines;
  int32_t blackLevelOffset;

  // Moves the picture down at the cost of its height.
  constexpr void GrowTopBorder(int32_t lines) {
    topBorder += lines;
    pictureLines -= lines;
  }
};

TvTimingSet TvNormalTimingSet(TvStandard standard, bool wide, bool variant);
// Only NTSC and PAL have one.
std::optional<TvTimingSet> TvOverscanTimingSet(TvStandard standard);

// The picture's share of the active line, in millionths.
uint32_t TvDefaultSizePercent(TvStandard standard);

struct TvModeTotals {
  uint16_t horizontal = 0;
  uint16_t vertical = 0;

  constexpr explicit operator bool() const { return horizontal != 0 && vertical != 0; }
};

// Nothing for a size without a row; zero totals for a standard that cannot show that size.
std::optional<TvModeTotals> TvFindModeTotals(uint32_t width, uint32_t height, TvStandard standard, bool overscan);

struct TvModeRow {
  enum Ability : uint8_t { kOffered = 1, kOverscanNtsc = 2, kOverscanPal = 4, kNoFilterNtsc = 8, kNoFilterPal = 16 };

  uint16_t width;
  uint16_t height;
  uint8_t abilities;
};

const TvModeRow* TvFindModeRow(uint32_t width, uint32_t height);

}  // namespace zrv::mini
