/*
 * Holds the constant tables of signal timings, controller totals and offered modes, with the
 * lookups that select from them by standard and size. The standard's numeric value is the index
 * into the masks and into each row of totals, so the enumeration and those tables must keep the
 * same order. The timing functions hand out copies that callers may alter, while row lookups
 * return pointers into the tables, or null. Overscan totals are tried before the normal ones,
 * which serve for the sizes that overscan does not change.
 */
#include "kernel/miniport/outputs/tv/standards.h"

#include <algorithm>
#include <bit>

#include "common/flags.h"

namespace zrv::mini {
namespace {

using enum TvStandard;

// Values follow the field order of TvTimingSet. A line of 2730 ticks at the rate from TvTickRate
// gives about 15,734 lines a second, and the picture, 110 + 2170, ends with the active length of
// 2280.
constexpr TvTimingSet kNtscSet = {2730, 200, 28, 37, 108, 200, 2280, 110, 2170, 6,
                                  12,   18,  18, 42, 20,  440, 525,  2,   525,  6};
// 3405 ticks at the PAL rate give 15,625 lines a second. A change to the line length or to the
// tick rate moves that frequency unless the other follows.
constexpr TvTimingSet kPalSet = {3405, 250, 28, 50, 120, 320, 2767, 80, 2627, 5,
                                 10,   15,  18, 54, 38,  498, 625,  2,  625,  9};
// As NTSC but for the line length, the top border and the black level offset.
constexpr TvTimingSet kPalMSet = {2727, 200, 28, 37, 108, 200, 2280, 110, 2170, 6,
                                  12,   18,  18, 42, 16,  440, 525,  2,   525,  0};
constexpr TvTimingSet kPalCnSet = {2751, 202, 28, 40, 97, 202, 2320, 110, 2190, 5,
                                   10,   15,  18, 54, 30, 510, 625,  2,   625,  9};
// PAL's line and sync values with NTSC's frame: the entries from the blanking lines on are those
// of kNtscSet.
constexpr TvTimingSet kPal60Set = {3405, 250, 28, 50, 120, 320, 2767, 80, 2627, 5,
                                   10,   15,  18, 42, 20,  440, 525,  2,  525,  6};
// The picture fills the whole active length, from 0 to 2280, and grows from 440 to 470 lines as
// the top border shrinks from 20 to 2.
constexpr TvTimingSet kNtscOverscanSet = {2730, 200, 28, 37, 108, 200, 2280, 0, 2280, 6,
                                          12,   18,  18, 42, 2,   470, 525,  2, 525,  6};
// The picture keeps its 2627 ticks; the active length shrinks around it to 40 + 2627 = 2667, and
// the lines grow from 498 to 545.
constexpr TvTimingSet kPalOverscanSet = {3405, 250, 28, 50, 120, 320, 2667, 40, 2627, 5,
                                         10,   15,  16, 54, 5,   545, 625,  2,  625,  4};

// The columns are NTSC, PAL, PAL-M, SCART PAL, PAL-CN and PAL-60, in the order of TvStandard.
struct TotalsRow {
  uint16_t width;
  uint16_t height;
  TvModeTotals totals[6];  // By standard.
};

// Each pair is horizontal, then vertical. For 640 x 480 in NTSC, 480 of 600 lines are picture, or
// 80 percent; the overscan row's 525 raises that to 91. An empty pair is zero and means that the
// standard cannot show the size.
constexpr TotalsRow kNormalTotals[] = {
    {320, 350, {{406, 525}, {408, 625}, {406, 525}, {408, 625}, {410, 626}, {406, 525}}},
    {320, 400, {{406, 525}, {432, 625}, {406, 525}, {432, 625}, {430, 626}, {406, 525}}},
    {320, 480, {{400, 600}, {408, 625}, {400, 600}, {408, 625}, {430, 626}, {400, 600}}},
    {360, 400, {{451, 525}, {459, 625}, {451, 525}, {459, 625}, {430, 626}, {451, 525}}},
    {400, 600, {{500, 716}, {560, 762}, {497, 750}, {560, 762}, {560, 759}, {500, 716}}},
    {512, 384, {{672, 525}, {660, 625}, {672, 525}, {660, 625}, {659, 620}, {672, 525}}},
    {512, 768, {{672, 960}, {660, 960}, {672, 525}, {660, 625}, {659, 620}, {672, 525}}},
    {640, 350, {{800, 525}, {808, 625}, {800, 525}, {808, 625}, {808, 622}, {800, 525}}},
    {640, 400, {{800, 525}, {816, 625}, {800, 525}, {816, 625}, {808, 622}, {800, 525}}},
    {640, 480, {{800, 600}, {816, 625}, {800, 600}, {816, 625}, {808, 622}, {800, 600}}},
    {720, 350, {{900, 525}, {909, 625}, {900, 525}, {909, 625}, {808, 622}, {900, 525}}},
    {720, 400, {{900, 525}, {909, 625}, {900, 525}, {909, 625}, {808, 622}, {900, 525}}},
    {720, 480, {{896, 590}, {909, 625}, {896, 590}, {909, 625}, {951, 623}, {896, 590}}},
    {720, 576, {{896, 716}, {912, 730}, {}, {912, 730}, {953, 731}, {896, 716}}},
    {768, 576, {{950, 740}, {950, 740}, {}, {950, 740}, {985, 741}, {}}},
    {800, 600, {{995, 740}, {1120, 740}, {1001, 731}, {1120, 740}, {1040, 766}, {995, 740}}},
    {848, 480, {{1088, 590}, {1104, 625}, {1088, 590}, {1104, 625}, {1104, 628}, {1088, 590}}},
    {1024, 480, {{1280, 960}, {1286, 961}, {1280, 590}, {1286, 625}, {1289, 628}, {1280, 590}}},
    {1024, 768, {{1280, 959}, {1286, 961}, {1280, 959}, {1286, 961}, {1289, 970}, {1280, 959}}},
};

// Where overscan changes the totals. Sizes of 768 lines or 1024 pixels have no overscan at all.
constexpr TotalsRow kOverscanTotals[] = {
    {400, 600, {{500, 716}, {560, 762}, {497, 750}, {560, 762}, {560, 759}, {497, 750}}},
    {640, 480, {{800, 525}, {768, 512}, {800, 600}, {816, 625}, {808, 622}, {800, 600}}},
    {720, 480, {{900, 525}, {784, 512}, {896, 590}, {909, 625}, {951, 623}, {900, 525}}},
    {720, 576, {{900, 620}, {864, 608}, {}, {912, 730}, {953, 731}, {}}},
    {768, 576, {{950, 640}, {950, 640}, {}, {950, 640}, {985, 741}, {}}},
    {800, 600, {{1130, 623}, {1120, 664}, {1001, 716}, {1120, 740}, {1040, 766}, {1001, 716}}},
    {848, 480, {{1100, 525}, {1029, 517}, {}, {1104, 625}, {1104, 628}, {}}},
};

using enum TvModeRow::Ability;

// Searched with the size asked for when a mode is offered, and with the encoded size when
// abilities are checked. A row with no abilities is found but not offered.
constexpr TvModeRow TvModeTable[] = {
    {320, 200, kOffered},
    {320, 240, kOffered},
    {400, 300, kOffered},
    {512, 384, kOffered},
    {512, 768, kOffered},
    {640, 350, kOffered},
    {640, 400, kOffered},
    {640, 480, kOffered | kOverscanNtsc | kOverscanPal | kNoFilterNtsc | kNoFilterPal},
    {704, 480, 0},
    {720, 480, kOffered | kOverscanNtsc | kNoFilterNtsc},
    {720, 576, kOffered | kOverscanPal | kNoFilterPal},
    {768, 576, kOffered | kOverscanPal},
    {800, 600, kOffered | kOverscanNtsc | kOverscanPal},
    {848, 480, kOffered | kOverscanNtsc | kOverscanPal},
    {1024, 480, kOffered},
    {1024, 768, kOffered},
};

// Works for any row type with a width and a height. The first match wins, so a size should appear
// once in a table; the pointer stays valid because the tables are static.
template <typename Row, size_t Count>
const Row* FindSize(const Row (&table)[Count], uint32_t width, uint32_t height) {
  const Row* row = std::ranges::find_if(table, [&](const Row& r) { return r.width == width && r.height == height; });
  return row != std::end(table) ? row : nullptr;
}

}  // namespace

// PAL and SCART PAL share 0x8, so a trip through the mask and back turns SCART PAL into plain PAL.
// A value beyond the table gets the NTSC bit.
TvStandardMask TvStandardToMask(TvStandard standard) {
  constexpr TvStandardMask kMasks[] = {0x1, 0x8, 0x1000, 0x8, 0x10, 0x400, 0x2, 0x2000};
  return ToUnderlying(standard) < std::size(kMasks) ? kMasks[ToUnderlying(standard)] : kMasks[0];
}

std::optional<TvStandard> TvMaskToStandard(TvStandardMask mask) {
  constexpr TvStandard kByBit[] = {kNtsc, kNtscJ, kNtsc, kPal,   kPalCn, kPal,  kPal,
                                   kPal,  kPal,   kPal,  kPal60, kPal,   kPalM, kPal};
  // A mask of zero or of several bits, such as 0x9, fails the first test. The second limits the
  // bit number to 13, the last entry of kByBit, so the two tables' sizes must change together.
  if (!std::has_single_bit(mask) || mask > kAllTvStandards) return std::nullopt;
  return kByBit[std::countr_zero(mask)];
}

// The divisor for the line lengths in the timing sets: each set's lineLength counts ticks of its
// standard's rate.
uint32_t TvTickRate(TvStandard standard) {
  switch (standard) {
    case kPal:
    case kScartPal:
    case kPal60: return 53'203'425;
    case kPalM: return 42'907'338;
    case kPalCn: return 42'984'675;
    default: return 42'954'540;
  }
}

TvTimingSet TvNormalTimingSet(TvStandard standard, bool wide, bool variant) {
  TvTimingSet set;
  switch (standard) {
    case kPal:
    case kScartPal:
      set = kPalSet;
      // The border goes from 38 to 26 and the picture from 498 to 510, so its lower edge stays
      // put.
      if (wide) set.GrowTopBorder(-12);
      return set;
    case kPalM:
      set = kPalMSet;
      if (variant) set.blackLevelOffset = 6;
      return set;
    case kPalCn: return kPalCnSet;
    case kPal60: return kPal60Set;
    default:
      set = kNtscSet;
      // Assigned rather than grown: the picture moves up by four and keeps its 440 lines.
      if (wide) set.topBorder = 16;
      // The variant works in opposite directions: NTSC loses its offset of 6, while PAL-M, which
      // has none, gains it.
      if (variant) set.blackLevelOffset = 0;
      if (variant && !wide) set.pictureLength = 2080;
      return set;
  }
}

// Compares with the two folded standards, so SCART PAL must have become PAL before the call to get
// a set.
std::optional<TvTimingSet> TvOverscanTimingSet(TvStandard standard) {
  if (standard == kNtsc) return kNtscOverscanSet;
  if (standard == kPal) return kPalOverscanSet;
  return std::nullopt;
}

// 880'000 stands for 88 percent and 910'000 for 91.
uint32_t TvDefaultSizePercent(TvStandard standard) {
  return standard == kNtsc || standard == kPalM ? 880'000 : 910'000;
}

std::optional<TvModeTotals> TvFindModeTotals(uint32_t width, uint32_t height, TvStandard standard, bool overscan) {
  // Without this, the search below would fall through to the normal totals; returning nothing lets
  // TvLookupModeTotals keep what the state already holds.
  if (overscan && (width == 1024 || height == 768)) return std::nullopt;
  const TotalsRow* row = overscan ? FindSize(kOverscanTotals, width, height) : nullptr;
  // Reached with overscan too, when the size has no row of its own there: 640 x 400 in NTSC gets
  // the normal 800 by 525.
  if (row == nullptr) row = FindSize(kNormalTotals, width, height);
  if (row == nullptr) return std::nullopt;
  // A row has six columns, so standards after kPal60 must not index it and take the first.
  // TvAdoptStandard folds them into NTSC or PAL beforehand.
  return row->totals[standard <= kPal60 ? ToUnderlying(standard) : 0];
}

const TvModeRow* TvFindModeRow(uint32_t width, uint32_t height) { return FindSize(TvModeTable, width, height); }

}  // namespace zrv::mini
