// Switches the scaler that stretches a small mode to a panel's size.
#include "common/numeric.h"
#include "kernel/miniport/jqh/output_routing.h"

namespace zrv::mini {
namespace {

using namespace panel_scaler;

// Stretch ratios are the mode's size over the panel's in fixed point, and this value stands for
// one.
constexpr uint32_t kHorizontalRatioOne = 32768;
constexpr uint32_t kVerticalRatioOne = 4096;

// The vertical filter's line buffer does not work at this width.
constexpr uint32_t kUnfilteredPanelWidth = 1400;

// The vertical scaler takes a change only after a few frames.
void WaitForScaler(const JqhObjectData& jqh) {
  constexpr uint32_t kFrames = 4;
  constexpr uint32_t kLongestFrameMs = 48;
  constexpr uint32_t kLongestWaitMs = 200;
  // The frame time is rounded down and then raised by 1 ms: 60 Hz gives 17 ms a frame and 68 ms in
  // all. An unset refresh rate, or one below 21 Hz, takes the longest wait instead. The rate is
  // that of the first controller, whichever mode the caller is setting.
  const uint32_t refresh = jqh.State(0).mode.refresh;
  const bool known = refresh != 0 && 1000 / refresh <= kLongestFrameMs;
  StallMilliseconds(known ? (1000 / refresh + 1) * kFrames : kLongestWaitMs);
}

bool FilterRequested(const JqhObjectData& jqh) {
  // The rule asks for the filter and the chip flag says that it exists; both must hold.
  return jqh.Has(JqhRule::kScalerFilter) && jqh.Has(JqhChipFlag::kScalerFilter);
}

bool FiltersAutoHeight(const JqhObjectData& jqh, uint32_t panelWidth) {
  return jqh.Has(JqhFeature::kScalerAutoHeight) && panelWidth != kUnfilteredPanelWidth;
}

// Takes the ratio ready-made from the timing. Chips with automatic width also get the panel's
// width and have the automatic bits set again after the mask has cleared them.
void StretchHorizontallyByRatio(const JqhObjectData& jqh, uint32_t ratio) {
  const bool automatic = jqh.Has(JqhFeature::kScalerAutoWidth);
  uint32_t word = (HRatio::With(jqh.Read(kHorizontal), ratio) & ~kAutoRatio) | kStretch | kBlend;
  if (automatic)
    word = PanelCharacters::With(word, jqh.panel.width / kCharacterPixels - 1) | kAutoRatio | kAutoIncrement;
  jqh.Write(kHorizontal, word);

  if (automatic || FilterRequested(jqh)) jqh.SetBits(kControl, kHorizontalFilter);
  if (automatic) {
    // The stage is switched on last, once its ratio and filter are written and a short stall has
    // passed.
    Stall(1);
    jqh.SetBits(kControl, kHorizontalOn);
  }
}

// Gives the chip the panel's width and leaves the ratio to it. Chips that need an explicit ratio
// get one as well, rounded up.
void StretchHorizontallyToSize(const JqhObjectData& jqh, const CrtcRegisterTiming& timing) {
  const bool explicitRatio = jqh.Has(JqhChipFlag::kExplicitScalerRatio);
  uint32_t word = PanelCharacters::With(jqh.Read(kHorizontal), timing.panelWidth / kCharacterPixels - 1);
  if (explicitRatio)
    HRatio::Set(word, DivideRoundingUp((timing.hDisplay + 1) * kHorizontalRatioOne, timing.panelWidth));
  jqh.Write(kHorizontal, word | kStretch | kBlend | kAutoRatio | kAutoIncrement);

  if (explicitRatio || jqh.Has(JqhFeature::kScalerNeedsEnable)) jqh.SetBits(kControl, kHorizontalOn);
  if (jqh.Has(JqhFeature::kScalerPhase)) jqh.ClearBits(kPhase, kHorizontalPhase);
}

void StretchVerticallyByRatio(const JqhObjectData& jqh, uint32_t ratio, uint32_t panelWidth) {
  uint32_t word = (VRatio::With(jqh.Read(kVertical), ratio) & ~kAutoRatio) | kStretch | kBlend;
  if (jqh.Has(JqhFeature::kScalerAutoHeight)) {
    word = PanelLines::With(word, jqh.panel.height - 1) | kAutoRatio | kAutoIncrement;
  }
  jqh.Write(kVertical, word);

  if (FilterRequested(jqh)) jqh.SetBits(kControl, kVerticalFilter);
  // Only this path switches the vertical stage on here, so only this path has to wait for it.
  if (FiltersAutoHeight(jqh, panelWidth)) {
    jqh.SetBits(kControl, kVerticalOn | kVerticalFilter);
    WaitForScaler(jqh);
  }
}

void StretchVerticallyToSize(const JqhObjectData& jqh, const CrtcRegisterTiming& timing) {
  const bool explicitRatio = jqh.Has(JqhChipFlag::kExplicitScalerRatio);
  uint32_t word =
      PanelLines::With(jqh.Read(kVertical), timing.panelHeight - 1) | kStretch | kAutoRatio | kAutoIncrement;
  if (!jqh.Has(JqhFeature::kNoVerticalBlend)) word |= kBlend;
  // With vDisplay at 767 and a panel of 1050 lines, 768 * 4096 / 1050 rounds up to 2996.
  if (explicitRatio) VRatio::Set(word, DivideRoundingUp((timing.vDisplay + 1) * kVerticalRatioOne, timing.panelHeight));
  jqh.Write(kVertical, word);

  if (explicitRatio) {
    jqh.SetBits(kControl, kVerticalOn);
    WaitForScaler(jqh);
  }
  if (jqh.Has(JqhFeature::kScalerPhase)) jqh.ClearBits(kPhase, kVerticalPhase);
}

void SwitchOn(const JqhObjectData& jqh, const CrtcRegisterTiming& timing, uint32_t panelWidth) {
  // Each axis is decided separately. A ratio in the timing wins over a panel size, and an axis
  // with neither keeps its registers as they are.
  if (timing.hStretch != 0) {
    StretchHorizontallyByRatio(jqh, timing.hStretch);
  } else if (timing.panelWidth != 0) {
    StretchHorizontallyToSize(jqh, timing);
  }
  if (timing.vStretch != 0) {
    StretchVerticallyByRatio(jqh, timing.vStretch, panelWidth);
  } else if (timing.panelHeight != 0) {
    StretchVerticallyToSize(jqh, timing);
  }
}

// Undoes SwitchOn in reverse: the stages go off first, and the ratios are cleared only after the
// wait, since the vertical scaler may still be using them for a few frames. Whether the vertical
// filter is cleared depends on panelWidth, so pass the same width as when switching on.
void SwitchOff(const JqhObjectData& jqh, uint32_t panelWidth) {
  const bool autoWidth = jqh.Has(JqhFeature::kScalerAutoWidth);
  const bool autoHeight = jqh.Has(JqhFeature::kScalerAutoHeight);
  uint32_t stages = kHorizontalOn;
  if (FilterRequested(jqh) || autoWidth) stages |= kHorizontalFilter;
  if (FilterRequested(jqh) || FiltersAutoHeight(jqh, panelWidth)) stages |= kVerticalFilter;
  jqh.ClearBits(kControl, stages);
  jqh.ClearBits(kControl, kVerticalOn);
  WaitForScaler(jqh);

  constexpr uint32_t kStretching = kStretch | kBlend | kAutoRatio;
  // The panel size fields stay in place; only the ratio and the bits that make the chip stretch
  // are cleared.
  jqh.ClearBits(kHorizontal, HRatio::kMask | kStretching | (autoWidth ? kAutoIncrement : 0));
  jqh.ClearBits(kVertical, VRatio::kMask | kStretching | (autoHeight ? kAutoIncrement : 0));
}

}  // namespace

// The timing matters only when switching on. The phase hold is released last in both directions.
void JqhSetPanelScaler(const JqhObjectData& jqh, bool on, const CrtcRegisterTiming& timing, uint32_t panelWidth) {
  if (on) {
    SwitchOn(jqh, timing, panelWidth);
  } else {
    SwitchOff(jqh, panelWidth);
  }
  if (jqh.Has(JqhFeature::kScalerPhaseHold)) jqh.ClearBits(kPhase, kPhaseHold);
}

}  // namespace zrv::mini
