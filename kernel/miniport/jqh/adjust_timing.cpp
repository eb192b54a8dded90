// Changes to a running raster that an output asks for: its size, its position, or its clock alone.
#include <algorithm>

#include "kernel/miniport/jqh/bandwidth.h"
#include "kernel/miniport/jqh/mode_operations.h"
#include "kernel/miniport/jqh/pixel_clock.h"

namespace zrv::mini {
namespace {

// The horizontal sync must start at least this many characters before the end of the line.
constexpr int32_t kHSyncMargin = 11;

bool HasTotals(const DisplayTimingAdjust& adjust) { return adjust.hTotal != 0 || adjust.vTotal != 0; }
bool HasSyncs(const DisplayTimingAdjust& adjust) { return adjust.hSyncStart != 0 || adjust.vSyncStart != 0; }

class RasterAdjuster {
 public:
  RasterAdjuster(JqhObjectData& jqh, uint32_t controller)
      : jqh_(jqh), controller_(controller), crtc_(Crtc(controller)), state_(jqh.State(controller)) {}

  void Apply(DisplayTimingAdjust& adjust) {
    if (adjust.pixelClock != 0 && !HasTotals(adjust) && !HasSyncs(adjust)) {
      ChangeClockOnly(adjust);
      return;
    }
    if (state_.mode.width < 640 && state_.mode.height < 480 && !ForTv()) return;

    if (HasAllBits(adjust.flags, timing_adjust_flag::kDefaultSize)) RestoreTotals(adjust);
    if (HasAllBits(adjust.flags, timing_adjust_flag::kDefaultPosition)) RestoreSyncStarts();
    if (HSyncStart() == state_.timing.HSyncStartInPixels() ||
        (adjust.flags & timing_adjust_flag::kDefaultHPosition) != 0) {
      RestoreSyncWidths();
    }

    if (HasTotals(adjust)) {
      Resize(adjust);
    } else if (!HasSyncs(adjust) || !Move(adjust)) {
      return;
    }
    KeepRefreshRate(adjust);
  }

 private:
  bool ForTv() const { return state_.Drives(VOX_DISPLAY_TV); }

  uint32_t HTotal() const { return jqh_.ReadField<crtc_horizontal::Total>(crtc_.hTotalDisplay); }
  uint32_t VTotal() const { return jqh_.ReadField<crtc_vertical::Total>(crtc_.vTotalDisplay); }
  uint32_t HSyncStart() const { return jqh_.ReadField<crtc_hsync::Start>(crtc_.hSync); }
  uint32_t VSyncStart() const { return jqh_.ReadField<crtc_vsync::Start>(crtc_.vSync); }
  uint32_t MiddleOfVerticalBlank() const {
    return (VTotal() + jqh_.ReadField<crtc_vertical::Display>(crtc_.vTotalDisplay)) / 2;
  }
  int32_t LastVSyncStart() const {
    return static_cast<int32_t>(VTotal() - jqh_.ReadField<crtc_vsync::Width>(crtc_.vSync));
  }

  void SetHTotal(uint32_t total) { jqh_.WriteField<crtc_horizontal::Total>(crtc_.hTotalDisplay, total); }
  void SetVTotal(uint32_t total) { jqh_.WriteField<crtc_vertical::Total>(crtc_.vTotalDisplay, total); }
  void SetHSyncStart(uint32_t pixel) { jqh_.WriteField<crtc_hsync::Start>(crtc_.hSync, pixel); }
  void SetVSyncStart(uint32_t line) { jqh_.WriteField<crtc_vsync::Start>(crtc_.vSync, line); }

  void RestoreTotals(DisplayTimingAdjust& adjust) {
    adjust.hTotal = static_cast<uint16_t>(state_.timing.hTotal);
    adjust.vTotal = static_cast<uint16_t>(state_.timing.vTotal);
    SetHTotal(adjust.hTotal);
    SetVTotal(adjust.vTotal);
  }

  void RestoreSyncStarts() {
    SetHSyncStart(state_.timing.HSyncStartInPixels());
    SetVSyncStart(ForTv() ? MiddleOfVerticalBlank() : state_.timing.vSyncStart);
    state_.hSyncShift = 0;
    state_.vSyncShift = 0;
  }

  void RestoreSyncWidths() {
    jqh_.WriteField<crtc_hsync::Width>(crtc_.hSync, state_.timing.hSyncWidth);
    jqh_.WriteField<crtc_vsync::Width>(crtc_.vSync, state_.timing.vSyncWidth);
  }

  // Beside totals, sync positions are register values.
  void Resize(const DisplayTimingAdjust& adjust) {
    if (adjust.hTotal != 0) SetHTotal(adjust.hTotal);
    if (adjust.vTotal != 0) SetVTotal(adjust.vTotal);
    if (ForTv()) {
      SetVSyncStart(MiddleOfVerticalBlank());
      return;
    }
    if (adjust.hSyncStart != 0) SetHSyncStart(adjust.hSyncStart);
    const auto wanted = static_cast<int32_t>(adjust.vSyncStart != 0 ? adjust.vSyncStart : VSyncStart());
    SetVSyncStart(std::max(std::min(wanted, LastVSyncStart()), 0));
  }

  // On their own, they are signed distances from where the mode set put the syncs.
  bool Move(const DisplayTimingAdjust& adjust) {
    if (ForTv()) {
      SetVSyncStart(MiddleOfVerticalBlank());
      return true;
    }
    const int32_t hShift = static_cast<int16_t>(adjust.hSyncStart);
    const int32_t vShift = static_cast<int16_t>(adjust.vSyncStart);
    const int32_t hStart = static_cast<int32_t>(HSyncStart()) + hShift - state_.hSyncShift;
    const int32_t vStart = static_cast<int32_t>(VSyncStart()) + vShift - state_.vSyncShift;
    const int32_t lastHStart = (static_cast<int32_t>(HTotal()) - kHSyncMargin) * int32_t{kCharacterPixels};
    if (hShift != state_.hSyncShift && (hStart < 0 || hStart > lastHStart)) return false;
    if (vShift != state_.vSyncShift && (vStart < 0 || vStart > LastVSyncStart())) return false;

    SetHSyncStart(hStart);
    SetVSyncStart(vStart);
    state_.hSyncShift = hShift;
    state_.vSyncShift = vShift;
    return true;
  }

  void KeepRefreshRate(const DisplayTimingAdjust& adjust) {
    constexpr uint32_t kCharactersPerClockUnit = 10'000 / kCharacterPixels;
    const auto clock = static_cast<uint32_t>(uint64_t{state_.mode.refresh} * (VTotal() + 1) * (HTotal() + 1) /
                                             kCharactersPerClockUnit);
    if (adjust.referenceDivider != 0 && adjust.feedbackDivider != 0 && adjust.postDivider != 0) {
      SetClock(clock, JqhPixelPllFromDividers(jqh_, adjust.referenceDivider, adjust.feedbackDivider, adjust.fraction,
                                              adjust.postDivider));
    } else {
      SetClock(clock, JqhComputePixelPll(jqh_, {controller_, clock, state_.displayVector}));
    }
  }

  void ChangeClockOnly(const DisplayTimingAdjust& adjust) {
    if (jqh_.panel.HasOwnDividers() && (adjust.flags & timing_adjust_flag::kNativeRefresh) != 0) {
      SetClock(adjust.pixelClock, JqhBuiltInPanelPll(jqh_));
    } else {
      SetClock(adjust.pixelClock, JqhComputePixelPll(jqh_, {controller_, adjust.pixelClock, state_.displayVector}));
    }
  }

  void SetClock(uint32_t clock, const std::optional<PixelPllRecord>& pll) {
    if (!pll) return;
    state_.pixelClock = clock;
    JqhProgramPixelPll(jqh_, controller_, *pll);
    JqhProgramDisplayFifo(jqh_);
  }

  JqhObjectData& jqh_;
  uint32_t controller_;
  const CrtcRegisters& crtc_;
  CrtcState& state_;
};

}  // namespace

bool JqhProgramTiming(JqhObjectData& jqh, uint32_t controller, DisplayTimingAdjust& adjust) {
  if (!jqh.Has(JqhRule::kUseBiosToSetModePll)) RasterAdjuster(jqh, controller).Apply(adjust);
  return true;
}

}  // namespace zrv::mini
