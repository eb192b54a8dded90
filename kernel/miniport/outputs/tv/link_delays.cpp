// The eight wires to an external encoder differ in length, so each gets its own delay.
#include <algorithm>

#include "kernel/miniport/outputs/tv/tv_object.h"

namespace zrv::mini {
namespace {

// In picoseconds.
struct LinkDelays {
  std::array<int32_t, 8> wires;
  int32_t setUpTime;
  int32_t delayStep;
};

constexpr LinkDelays kFamily8Link = {{6620, 6117, 5898, 6120, 6056, 6275, 5939, 6696}, 1625, 161};
constexpr LinkDelays kFamily5Link = {{8489, 8181, 7908, 8100, 8113, 8253, 8063, 8721}, 1570, 166};
constexpr LinkDelays kLegacyCompanionLink = {{14105, 13870, 13900, 13988, 13988, 13988, 13723, 14254}, 1703, 117};
constexpr LinkDelays kLegacyClassicLink = {{3225, 3988, 1890, 3702, 3416, 3606, 2844, 4891}, 2574, 300};
constexpr LinkDelays kOtherLink = {{10400, 10000, 8500, 8000, 8200, 9300, 7800, 10200}, 2150, 235};

const LinkDelays& DelaysOf(const TvObjectData& tv) {
  if (tv.Is(TV_CLASS_LEGACY_B)) return tv.IsFamily(8) ? kFamily8Link : kFamily5Link;
  if (tv.Is(TV_CLASS_LEGACY_C)) return tv.IsModern() ? kLegacyCompanionLink : kLegacyClassicLink;
  return kOtherLink;
}

// Of one transfer, as the encoder's registers have it now; 0 when they hold no clock.
int64_t TransferPeriod(const TvObjectData& tv, int64_t phases) {
  using namespace tv::pll_word;
  const uint32_t word = tv.Read(tv::kControllerPll);
  int64_t reference = ReferenceLow::Get(word);
  int64_t feedback = FeedbackLow::Get(word);
  if (tv.IsModern()) {
    reference = (reference | ReferenceHigh::Get(word) << 8) * (tv.timing.crtcPll.doubled ? 2 : 1);
    feedback |= FeedbackHigh::Get(word) << 9;
  }
  return feedback == 0 ? 0 : reference * phases * 1'000'000'000'000 / tv.Crystal().hertz / (feedback * 4);
}

void WriteThresholds(const TvObjectData& tv, std::array<uint32_t, 2> words, uint32_t skew) {
  tv.Write(tv::kLineThresholds, words[0]);
  tv.Write(tv::kLineThresholds + 1, words[1]);
  tv.WriteField<tv::link_clock::Skew>(tv::link_clock::kRegister, skew);
}

}  // namespace

void TvComputeLineThresholds(const TvObjectData& tv) {
  constexpr int64_t kSlowPeriod = 12'250;
  constexpr int64_t kMaxSkew = 15;
  constexpr int64_t kMaxDelay = 47;
  const bool lowestMode = tv.modeState.width == 320 && tv.modeState.height == 400;
  if (lowestMode && tv.IsOldest() && tv.standard != TvStandard::kPal) {
    using tv::line_threshold::kLowestModeWord;
    return WriteThresholds(tv, {kLowestModeWord, kLowestModeWord}, 2);
  }

  const int64_t phases = tv::link_clock::PostDivider::Get(tv.Read(tv::link_clock::kRegister)) * 2 + 2;
  const int64_t period = TransferPeriod(tv, phases);
  const int64_t step = period / phases;
  if (step == 0) return;

  const LinkDelays& link = DelaysOf(tv);
  const int64_t slack = (period - link.setUpTime) / (period >= kSlowPeriod ? 2 : 3);
  const int64_t longest = std::ranges::max(link.wires);
  const int64_t skew = longest < slack ? 0 : std::min((longest - slack) / step + 1, kMaxSkew);

  std::array<uint32_t, 2> words{};
  for (size_t i = 0; i < link.wires.size(); ++i) {
    const int64_t delay = (skew * step + slack - link.wires[i]) / link.delayStep & tv::line_threshold::kDelayMask;
    words[i / 4] |= std::min(delay, kMaxDelay) << i % 4 * tv::line_threshold::kDelayBits;
  }
  WriteThresholds(tv, words, skew % phases);
}

}  // namespace zrv::mini
