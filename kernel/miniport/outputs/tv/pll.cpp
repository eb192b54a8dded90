#include "kernel/miniport/outputs/tv/pll.h"

#include <algorithm>
#include <cstdlib>

#include "kernel/miniport/outputs/tv/tv_object.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kMegahertz = 1'000'000;
constexpr uint32_t kSmallestDivider = 4;
constexpr uint32_t kRestrictedMaxFeedback = 2047;
constexpr uint32_t kRestrictedMaxPost = 12;
constexpr int64_t kNegligibleError = 100;

uint64_t RoundedQuotient(uint64_t dividend, uint64_t divisor) { return (dividend * 10 / divisor + 5) / 10; }

TvPllSearch EncoderLimits(const TvObjectData& tv) {
  TvPllSearch search{.minCompare = 400'000,
                     .vcoMin = 100 * kMegahertz,
                     .vcoMax = 250 * kMegahertz,
                     .vcoPreferred = 210 * kMegahertz,
                     .maxPost = 16};
  if (!tv.IsModern()) {
    search.vcoMax = 200 * kMegahertz;
    search.vcoPreferred = 125 * kMegahertz;
    search.multiplier = search.fixedPost = 3;
  }
  if (tv.standard == TvStandard::kPal && tv.crystalIndex == 3) search.minCompare = 330'000;
  if (tv.standard == TvStandard::kPal && tv.crystalIndex == 1 && tv.engineKind == TvEngineKind::kClassic) {
    search.minCompare = 150'000;
  }
  return search;
}

bool NeedsFastControllerVco(const TvObjectData& tv) {
  const auto is = [&](uint32_t w, uint32_t h) { return tv.modeState.width == w && tv.modeState.height == h; };
  return (tv.Is(TV_CLASS_DUAL_LATE) && is(800, 600)) ||
         (tv.Is(TV_CLASS_SPLIT) && (is(848, 480) || is(640, 480) || is(720, 576)));
}

TvPllSearch ControllerLimits(const TvObjectData& tv) {
  // By engine kind.
  constexpr TvPllSearch kLimits[] = {
      {0, 0, 350'000, 100 * kMegahertz, 200 * kMegahertz, 150 * kMegahertz, 2, 0, 4, false},
      {0, 0, 200'000, 125 * kMegahertz, 250 * kMegahertz, 210 * kMegahertz, 1, 0, 4, true},
      {0, 0, 350'000, 100 * kMegahertz, 200 * kMegahertz, 150 * kMegahertz, 1, 0, 4, false},
      {0, 0, 200'000, 100 * kMegahertz, 250 * kMegahertz, 175 * kMegahertz, 1, 0, 4, true},
  };
  TvPllSearch search = kLimits[ToUnderlying(tv.engineKind)];
  search.crystal = tv.Crystal().hertz;
  search.restricted = tv.Is(TV_CLASS_MAPPED);
  if (NeedsFastControllerVco(tv)) {
    search.minCompare = 400'000;
    search.vcoMax = 400 * kMegahertz;
  }
  return search;
}

// 0, -1, 1, -2, 2 and so on.
int32_t NthOffset(int32_t n) { return n % 2 == 0 ? n / 2 : -(n + 1) / 2; }

std::optional<TvControllerClock> SearchTotals(const TvObjectData& tv, const TvPllResult& encoder, TvPllSearch search) {
  constexpr int32_t kMaxPixelsOff = 40;
  const int32_t maxLinesOff = tv.modeState.noFilter ? 0 : 2;
  const uint32_t repeat = tv.modeState.PixelRepeat();
  const TvTimingSet& set = tv.timingSet;
  const uint64_t frameTicks = set.lineLength * set.linesPerFrame - (set.blackLevelOffset != 0 ? 6 : 0);

  std::optional<TvControllerClock> best;
  for (int32_t i = 0; i <= 2 * maxLinesOff; ++i) {
    for (int32_t j = 0; j <= 2 * kMaxPixelsOff; ++j) {
      const TvModeTotals totals{static_cast<uint16_t>(tv.modeState.totals.horizontal + NthOffset(j)),
                                static_cast<uint16_t>(tv.modeState.totals.vertical + NthOffset(i))};
      const uint64_t clocksPerFrame = uint64_t{repeat} * totals.horizontal * totals.vertical * 2;
      search.target =
          clocksPerFrame * encoder.feedback * search.crystal / (frameTicks * encoder.post * encoder.reference);
      const auto pll = TvSearchPll(search);
      if (!pll) continue;
      if (search.restricted && (repeat * pll->post == 9 || repeat * pll->post > kRestrictedMaxPost)) continue;

      const bool exact = std::abs(pll->error) * frameTicks < search.target;
      if (exact || !best || std::abs(pll->error) < std::abs(best->pll.error)) {
        best = {*pll, search.multiplier, false, totals};
      }
      if (exact) return best;
    }
  }
  return best;
}

}  // namespace

std::optional<TvPllResult> TvSearchPll(const TvPllSearch& search) {
  if (search.target == 0) return std::nullopt;
  const uint32_t maxPost = search.restricted ? kRestrictedMaxPost : search.maxPost;
  const uint32_t firstPost = search.fixedPost ? search.fixedPost : search.vcoMin / search.target + 1;
  const uint32_t lastPost =
      search.fixedPost ? search.fixedPost : std::clamp(search.vcoMax / search.target, 1u, maxPost);
  const uint64_t input = uint64_t{search.crystal} * search.multiplier;

  std::optional<TvPllResult> best;
  int64_t bestError = kMegahertz;
  int64_t bestVco = kMegahertz;
  for (uint32_t post = firstPost; post <= lastPost; ++post) {
    if (search.restricted && (post == 5 || post == 7)) continue;
    for (uint64_t reference = kSmallestDivider; reference <= search.crystal / search.minCompare; ++reference) {
      const uint64_t feedback =
          RoundedQuotient(reference * (search.target / 1000) * post, search.multiplier * (search.crystal / 1000));
      if (search.restricted && feedback > kRestrictedMaxFeedback) break;
      const uint64_t minFeedback =
          std::max<uint64_t>(RoundedQuotient(reference * search.minCompare, input), kSmallestDivider);
      if (feedback < minFeedback || feedback > search.vcoMax * reference / input) continue;

      const auto vco = static_cast<int64_t>(input * feedback / reference);
      const int64_t error = vco / post - search.target;
      const int64_t gain = std::abs(bestError) - std::abs(error);
      const bool nearerVco = std::abs(vco - search.vcoPreferred) < std::abs(bestVco - search.vcoPreferred);
      if (search.neverAbove && error > 0) continue;
      if (gain > kNegligibleError || (gain >= -kNegligibleError && nearerVco)) {
        best = {static_cast<uint32_t>(feedback), static_cast<uint32_t>(reference), post, static_cast<int32_t>(error)};
        bestError = error;
        bestVco = vco;
      }
    }
  }
  return best;
}

std::optional<TvPllResult> TvSearchEncoderClock(const TvObjectData& tv) {
  TvPllSearch search = EncoderLimits(tv);
  search.crystal = tv.Crystal().hertz;
  search.target = TvTickRate(tv.standard);
  auto result = TvSearchPll(search);
  // A fixed post divider only undoes the prescaler.
  if (result && search.fixedPost != 0) result->post = 1;
  return result;
}

std::optional<TvControllerClock> TvSearchCrtcClock(const TvObjectData& tv, const TvPllResult& encoder) {
  const TvPllSearch limits = ControllerLimits(tv);
  TvPllSearch search = limits;
  if (tv.IsModern()) search.vcoMin /= 2;

  auto clock = SearchTotals(tv, encoder, search);
  if (clock && limits.crystal / clock->pll.reference * limits.multiplier * clock->pll.feedback < limits.vcoMin) {
    clock->pll.feedback *= 2;
    clock->doubled = true;
  }
  return clock;
}

}  // namespace zrv::mini
