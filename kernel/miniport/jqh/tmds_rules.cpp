/*
 * Reads the clock, blanking and refresh limits of a TMDS link from the registry, and moves a
 * timing towards them. The limits travel as one TmdsLimitRecord, which the three reductions take
 * as a parameter. Blanking holds references into the timing, so a trim changes the timing's totals
 * and sync fields at once. The pixel clock does not follow by itself: it has to be worked out
 * again with SetRefresh, from a rate measured before the totals changed.
 */
#include "kernel/miniport/jqh/tmds_rules.h"

#include <algorithm>

#include "kernel/miniport/jqh/registers.h"
#include "kernel/miniport/support/library_services.h"

namespace zrv::mini {
namespace {

// A registry value counts only when it lies strictly between the bounds.
struct LimitOption {
  const char* internalName;
  const char* externalName;
  uint32_t byDefault;
  uint32_t above;
  uint32_t below;
};

struct BlankingOptions {
  LimitOption frontPorch;
  LimitOption backPorch;
  LimitOption syncWidth;
  LimitOption blank;
};

// In units of 10 kHz, so the default is 140 MHz. The external name can be null because this clock
// is only read together with internalName.
constexpr LimitOption kInternalClock{"JQHOPTION_IntTMDSMaxTMDSClockSpeed", nullptr, 14000, 2500, 16500};
constexpr LimitOption kExternalClock{nullptr, "JQHOPTION_ExtTMDSMaxTMDSClockSpeed", 16500, 2500, 33000};
constexpr BlankingOptions kHorizontalOptions{
    {"JQHOPTION_IntTMDSMinHorFrontPorch", "JQHOPTION_ExtTMDSMinHorFrontPorch", 32, 8, 4080},
    {"JQHOPTION_IntTMDSMinHorBackPorch", "JQHOPTION_ExtTMDSMinHorBackPorch", 64, 8, 4080},
    {"JQHOPTION_IntTMDSMinHorSyncWidth", "JQHOPTION_ExtTMDSMinHorSyncWidth", 32, 8, 504},
    {"JQHOPTION_IntTMDSMinHorBlankWidth", "JQHOPTION_ExtTMDSMinHorBlankWidth", 128, 24, 4096},
};
constexpr BlankingOptions kVerticalOptions{
    {"JQHOPTION_IntTMDSMinVerFrontPorch", "JQHOPTION_ExtTMDSMinVerFrontPorch", 1, 1, 4094},
    {"JQHOPTION_IntTMDSMinVerBackPorch", "JQHOPTION_ExtTMDSMinVerBackPorch", 28, 1, 4094},
    {"JQHOPTION_IntTMDSMinVerSyncWidth", "JQHOPTION_ExtTMDSMinVerSyncWidth", 3, 1, 31},
    {"JQHOPTION_IntTMDSMinVerBlankWidth", "JQHOPTION_ExtTMDSMinVerBlankWidth", 32, 3, 4096},
};
constexpr LimitOption kRefreshOption{"JQHOPTION_IntTMDSMinVerRefreshRate", "JQHOPTION_ExtTMDSMinVerRefreshRate", 600,
                                     600, 850};

// `name` selects the internal or external registry name for the clock and the shared options
// alike, so it must be one that `clock` has.
TmdsLimitRecord ReadLimits(LibraryServiceContext& service, const char* LimitOption::*name, const LimitOption& clock) {
  const auto read = [&](const LimitOption& option) {
    const uint32_t value = MpReadRegistryDword(service, option.*name).value_or(0);
    // A missing value counts as 0, which is under every lower bound and so gives the default. An
    // internal clock of 2500 also becomes 14000, while 2501 is kept.
    return value > option.above && value < option.below ? value : option.byDefault;
  };
  const auto readBlanking = [&](const BlankingOptions& options) {
    return BlankingLimits{read(options.frontPorch), read(options.backPorch), read(options.syncWidth),
                          read(options.blank)};
  };
  return {read(clock), readBlanking(kHorizontalOptions), readBlanking(kVerticalOptions), read(kRefreshOption)};
}

// Converts between units of 10 kHz and tenths of a hertz.
constexpr uint64_t kTenthsPerClockUnit = 100'000;

// Rounds down: a clock of 10800 with totals of 1688 by 1066 gives 600, which is 60 Hz.
uint32_t RefreshAt(const ControllerTiming& timing, uint32_t clock) {
  return static_cast<uint32_t>(clock * kTenthsPerClockUnit / timing.hTotal / timing.vTotal);
}

// Rounds down as well, so 1688 by 1066 at 600 gives 10796. The clamp matters because a clock that
// wrapped in 16 bits would look low enough for any limit.
void SetRefresh(ControllerTiming& timing, uint32_t refresh) {
  const uint64_t clock = uint64_t{timing.hTotal} * timing.vTotal * refresh / kTenthsPerClockUnit;
  timing.pixelClock = static_cast<uint16_t>(std::min<uint64_t>(clock, UINT16_MAX));
}

// The blanking of one direction of a timing.
class Blanking {
 public:
  static Blanking Horizontal(ControllerTiming& t, const TmdsLimitRecord& limits) {
    return {t.hTotal, t.hDisplay, t.hSyncStart, t.hSyncWidth, limits.horizontal, kCharacterPixels};
  }
  static Blanking Vertical(ControllerTiming& t, const TmdsLimitRecord& limits) {
    return {t.vTotal, t.vDisplay, t.vSyncStart, t.vSyncWidth, limits.vertical, 1};
  }

  // Whether there was nothing to take from the start, or the back porch has been long enough at some point since.
  bool settled() const { return settled_; }
  bool CanShrink() const { return Width() > limits_.blank; }

  // The sync pulse gives way first, then the front porch, by the same step as the total, which
  // leaves the back porch as it was. Only when both are at their limits does the back porch
  // shrink.
  void Shrink() {
    total_ -= step_;
    if (!NarrowSync()) AdvanceSync();
  }

  // Returns whether anything moved.
  bool RepairBackPorch() {
    // The total stays the same here, so whatever the sync pulse and front porch give up goes to
    // the back porch.
    if (settled_ || !BackPorchIsShort()) return false;
    const bool narrowed = NarrowSync();
    return (BackPorchIsShort() && AdvanceSync()) || narrowed;
  }

  // Never goes back to false, so a back porch that Shrink shortens later is not repaired again.
  void Review() { settled_ = settled_ || (!BackPorchIsShort() && Width() >= limits_.blank); }

  // Values already under their limits stay. For 1280 pixels with limits of 32, 32 and 128, sync
  // starts at 1312 and the total is 1408, which leaves 64 for the back porch.
  void Minimize() {
    syncStart_ = static_cast<uint16_t>(std::min<uint32_t>(syncStart_, display_ + limits_.frontPorch));
    syncWidth_ = static_cast<uint16_t>(std::min<uint32_t>(syncWidth_, limits_.syncWidth));
    total_ = static_cast<uint16_t>(std::min<uint32_t>(total_, display_ + limits_.blank));
  }

 private:
  Blanking(uint16_t& total, uint16_t display, uint16_t& syncStart, uint16_t& syncWidth, const BlankingLimits& limits,
           uint16_t step)
      : total_(total), display_(display), syncStart_(syncStart), syncWidth_(syncWidth), limits_(limits), step_(step) {
    settled_ = !CanShrink();
  }

  int64_t Width() const { return total_ - display_; }
  // Signed arithmetic, so a sync pulse that ends beyond the total counts as short instead of
  // wrapping.
  bool BackPorchIsShort() const { return total_ - syncStart_ - syncWidth_ < int64_t{limits_.backPorch}; }

  bool NarrowSync() {
    if (syncWidth_ <= limits_.syncWidth) return false;
    syncWidth_ -= step_;
    return true;
  }

  bool AdvanceSync() {
    if (syncStart_ <= display_ + limits_.frontPorch) return false;
    syncStart_ -= step_;
    return true;
  }

  uint16_t& total_;
  uint16_t display_;
  uint16_t& syncStart_;
  uint16_t& syncWidth_;
  const BlankingLimits& limits_;
  uint16_t step_;
  bool settled_ = false;
};

// The horizontal blanking goes first, since a character is worth more than a line. Returns whether anything moved.
bool TrimOnce(Blanking& horizontal, Blanking& vertical) {
  if (horizontal.CanShrink()) {
    horizontal.Shrink();
    return true;
  }
  const bool repaired = horizontal.RepairBackPorch();
  if (vertical.CanShrink()) {
    vertical.Shrink();
    return true;
  }
  // The vertical call stands first so that it runs even when the horizontal repair moved
  // something.
  return vertical.RepairBackPorch() || repaired;
}

}  // namespace

TmdsLimitRecord JqhReadInternalTmdsLimits(LibraryServiceContext& service) {
  return ReadLimits(service, &LimitOption::internalName, kInternalClock);
}

TmdsLimitRecord JqhReadExternalTmdsLimits(LibraryServiceContext& service) {
  return ReadLimits(service, &LimitOption::externalName, kExternalClock);
}

void JqhReduceBlanking(ControllerTiming& timing, const TmdsLimitRecord& limits) {
  constexpr int kMaxPasses = 1024;
  const uint32_t refresh = RefreshAt(timing, timing.pixelClock);
  // Compares in hertz, because a clock rounded down to 10 kHz could hide a small excess.
  if (uint64_t{timing.hTotal} * timing.vTotal * refresh / 10 <= limits.maxClock * (kTenthsPerClockUnit / 10)) return;

  Blanking horizontal = Blanking::Horizontal(timing, limits);
  Blanking vertical = Blanking::Vertical(timing, limits);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    // The first pass only takes stock.
    const bool moved = pass == 0 ? horizontal.CanShrink() || vertical.CanShrink() : TrimOnce(horizontal, vertical);
    horizontal.Review();
    vertical.Review();
    SetRefresh(timing, refresh);
    // A total of 2160 by 1250 at 600 needs 16200; with a limit of 14000, hTotal has to fall to
    // 1866 or less, where the clock is 13995. When nothing more can move, the clock may still be
    // above the limit.
    if (!moved || (timing.pixelClock <= limits.maxClock && horizontal.settled() && vertical.settled())) return;
  }
}

void JqhReduceRefresh(ControllerTiming& timing, const TmdsLimitRecord& limits) {
  const uint32_t current = RefreshAt(timing, timing.pixelClock);
  const uint32_t allowed = RefreshAt(timing, limits.maxClock);
  // The lowest rate wins over the clock limit. At 2160 by 1250 and 850, a limit of 16500 allows
  // 611, but one of 14000 allows only 518, so a minimum of 600 is used instead.
  SetRefresh(timing, current > allowed ? std::max(allowed, limits.minRefresh) : current);
}

void JqhUseMinimumTiming(ControllerTiming& timing, const TmdsLimitRecord& limits, bool reduceBlanking,
                         bool reduceRefresh) {
  // Measured before Minimize, since the same clock over smaller totals would read as a higher
  // rate.
  const uint32_t refresh = RefreshAt(timing, timing.pixelClock);
  if (reduceBlanking) {
    Blanking::Horizontal(timing, limits).Minimize();
    Blanking::Vertical(timing, limits).Minimize();
  }
  if (reduceRefresh) {
    if (refresh > limits.minRefresh) SetRefresh(timing, limits.minRefresh);
  } else if (reduceBlanking) {
    SetRefresh(timing, refresh);
  }
}

}  // namespace zrv::mini
