/*
 * Programs a controller's pixel PLL from a divider record, and reads the dividers back to tell
 * whether a new record differs and what clock is running. Programming moves the controller to the
 * reference clock, holds the PLL in reset while the dividers are written and latched, and returns
 * to the PLL once it has had time to lock. WriteDividers and ReadDividers mirror each other, down
 * to the choice of reference field and the fraction's coding, so a change to one needs the same
 * change in the other.
 */
#include "kernel/miniport/jqh/pixel_clock.h"

#include <algorithm>
#include <tuple>

#include "kernel/miniport/jqh/shared_helpers.h"

namespace zrv::mini {
namespace {

namespace dividers = pixel_pll_dividers;

// What the BIOS of an integrated chip gives as its reference when the PLL runs from the host's clock.
constexpr uint32_t kHostReferenceClock = 19186;

constexpr uint32_t kLockTimeMs = 5;
constexpr uint32_t kLargestFraction = 8;

// The register takes the divider's position in the table, not the divider itself. One that the
// table lacks gets the fallback code.
uint32_t PostDividerCode(uint32_t divider) {
  constexpr uint32_t kFallbackCode = 2;
  const auto& table = dividers::kPostDividerOfCode;
  const auto entry = std::ranges::find(table, divider);
  return entry == table.end() ? kFallbackCode : static_cast<uint32_t>(entry - table.begin());
}

// Even tenths up to 8 are coded as half their value, so 6 becomes 3. Other non-zero values go out
// as code 0 with the fraction still enabled.
uint32_t EncodeFraction(uint32_t tenths) {
  if (tenths == 0) return 0;
  const uint32_t code = tenths % 2 == 0 && tenths <= kLargestFraction ? tenths / 2 : 0;
  return dividers::FractionCode::Encode(code) | dividers::kFractionEnable | dividers::kFractionValid;
}

// Reverses the coding: code 3 gives 6 tenths. A word without the valid bit, or with a code above
// 4, counts as no fraction.
uint32_t DecodeFraction(uint32_t word) {
  const uint32_t tenths = 2 * dividers::FractionCode::Get(word);
  return (word & dividers::kFractionValid) != 0 && tenths <= kLargestFraction ? tenths : 0;
}

bool RunsFromHostClock(const JqhObjectData& jqh) {
  return jqh.Has(JqhChipFlag::kHostClockReference) && jqh.pll.referenceClock == kHostReferenceClock;
}

void WriteDividers(const JqhObjectData& jqh, const CrtcRegisters& crtc, const PixelPllRecord& record) {
  if (jqh.highReferenceDivider) {
    jqh.WriteField<pixel_pll_reference::HighDivider>(crtc.pllReference, record.referenceDivider);
  } else {
    jqh.WriteField<pixel_pll_reference::Divider>(crtc.pllReference, record.referenceDivider);
  }
  if (RunsFromHostClock(jqh)) jqh.SetBits(crtc.pllReference, pixel_pll_reference::kHostClockSource);

  jqh.WriteField<dividers::Feedback>(crtc.pllDividers, record.feedbackDivider);
  jqh.WriteField<dividers::PostCode>(crtc.pllDividers, PostDividerCode(record.postDivider));
  if (jqh.Has(JqhOutputCap::kFractionalDividers)) {
    constexpr uint32_t kFractionBits =
        dividers::FractionCode::kMask | dividers::kFractionEnable | dividers::kFractionValid;
    // The mask covers the enable and valid bits too, so a record without a fraction switches off
    // the one before it.
    jqh.Modify(crtc.pllFraction, kFractionBits, EncodeFraction(record.fraction));
  }
}

PixelPllRecord ReadDividers(const JqhObjectData& jqh, const CrtcRegisters& crtc) {
  const uint32_t reference = jqh.Read(crtc.pllReference);
  const uint32_t word = jqh.Read(crtc.pllDividers);
  return {
      .referenceDivider = jqh.highReferenceDivider ? pixel_pll_reference::HighDivider::Get(reference)
                                                   : pixel_pll_reference::Divider::Get(reference),
      .feedbackDivider = dividers::Feedback::Get(word),
      .fraction = jqh.Has(JqhOutputCap::kFractionalDividers) ? DecodeFraction(jqh.Read(crtc.pllFraction)) : 0,
      .postDivider = dividers::kPostDividerOfCode[dividers::PostCode::Get(word)],
  };
}

// Hands all the dividers to the PLL at once. Some chips take them without ever saying so, hence no failure.
void LatchDividers(const JqhObjectData& jqh, const CrtcRegisters& crtc) {
  constexpr PollLimit kUnreliableWait{.stepMicroseconds = 1, .steps = 200};
  const auto idle = [&] { return !jqh.AnySet(crtc.pllReference, pixel_pll_reference::kUpdate); };
  const bool unreliable = RunsFromHostClock(jqh) || jqh.Has(JqhFeature::kPllUpdateMayStick);
  // An earlier update must be over before the next is requested. The chip clears the same bit when
  // it has taken the dividers, which is what the second wait looks for.
  std::ignore = PollUntil(idle, kBriefWait);
  jqh.SetBits(crtc.pllReference, pixel_pll_reference::kUpdate);
  std::ignore = PollUntil(idle, unreliable ? kUnreliableWait : kBriefWait);
}

}  // namespace

void JqhProgramPixelPll(JqhObjectData& jqh, uint32_t controller, const PixelPllRecord& record) {
  namespace control = pixel_pll_control;
  const CrtcRegisters& crtc = Crtc(controller);
  // Stored even when the chip is emulated, because JqhGetPixelClock later takes the doubling from
  // here.
  jqh.State(controller).pll = record;
  if (jqh.IsEmulated()) return;

  if (controller == 0) jqh.SetBits(clock_window::kIndex, clock_window::kDividerSet3);
  // The PLL's output is unusable during reset, so the controller must be off it before the next
  // step.
  jqh.WriteField<pixel_clock_source::Select>(crtc.clockSource, pixel_clock_source::kReferenceClock);
  jqh.Modify(crtc.pllControl, control::kUpdateAtSync, control::kReset | control::kAtomicUpdate);
  WriteDividers(jqh, crtc, record);
  LatchDividers(jqh, crtc);
  // Without a table of control values, the loop settings already in the chip stay.
  if (!jqh.pixelPllControl.empty()) {
    jqh.Modify(crtc.pllControl, control::kLoopSettings, record.control & control::kLoopSettings);
  }
  // Releases the reset taken above. The sleep bit is cleared for the second controller only; the
  // first keeps whatever it has.
  jqh.ClearBits(crtc.pllControl, control::kReset | control::kAtomicUpdate | (controller == 0 ? 0 : control::kSleep));
  // Switching back before the PLL has locked would drive the controller from an unsettled clock.
  StallMilliseconds(kLockTimeMs);
  jqh.WriteField<pixel_clock_source::Select>(crtc.clockSource, pixel_clock_source::kPll);
}

// Compares with the registers rather than the stored record. The control word and the doubling are
// not compared, so a record that differs only in those counts as no change.
bool JqhIsPllChangeNeeded(const JqhObjectData& jqh, uint32_t controller, const PixelPllRecord& record) {
  const CrtcRegisters& crtc = Crtc(controller);
  // A controller that was shut down keeps its dividers but no longer runs from them.
  if (jqh.ReadField<pixel_clock_source::Select>(crtc.clockSource) != pixel_clock_source::kPll) return true;
  const PixelPllRecord running = ReadDividers(jqh, crtc);
  return running.referenceDivider != record.referenceDivider || running.feedbackDivider != record.feedbackDivider ||
         running.fraction != record.fraction || running.postDivider != record.postDivider;
}

uint32_t JqhGetPixelClock(const JqhObjectData& jqh, uint32_t controller) {
  if (!jqh.IsControllerOn(controller)) return 0;
  const PixelPllRecord running = ReadDividers(jqh, Crtc(controller));
  if (running.feedbackDivider == 0) return 0;
  // Works in tenths of the feedback divider to keep the fraction whole, and in 64 bits so that the
  // product cannot overflow. The result has the unit of the reference clock: with a reference of
  // 2700, feedback 100 and 4 tenths, reference divider 9 and post divider 4, it is 1004 * 2700 /
  // 360 = 7530.
  const uint32_t clock = JqhDivRound(uint64_t{running.feedbackDivider * 10 + running.fraction} * jqh.referenceClock,
                                     running.referenceDivider * running.postDivider * 10);
  // The dividers do not show doubling, so it comes from the record last programmed.
  return jqh.State(controller).pll.doubled ? 2 * clock : clock;
}

// Does nothing unless the DFP bit is among the displays. An empty control table leaves the PLL's
// register alone, while the coherent mode bit is still set or cleared on chips that have it.
void JqhSetTmdsPllControl(const JqhObjectData& jqh, uint32_t displayVector, uint32_t pixelClock) {
  if ((displayVector & VOX_DISPLAY_DFP) == 0) return;
  if (jqh.Has(JqhOutputCap::kCoherentMode))
    jqh.AssignBits(tmds_link::kRegister, tmds_link::kCoherentMode, jqh.coherent);
  if (!jqh.tmdsPllControl.empty())
    jqh.Write(tmds_pll_control::kRegister, JqhLookUpPllControl(jqh.tmdsPllControl, pixelClock));
}

}  // namespace zrv::mini
