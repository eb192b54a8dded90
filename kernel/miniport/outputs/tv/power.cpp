// Switches the encoder and its DACs on and off, and tells the video BIOS.
#include <tuple>

#include "kernel/miniport/outputs/builder.h"
#include "kernel/miniport/outputs/tv/access.h"
#include "kernel/miniport/outputs/tv/encoder.h"
#include "kernel/miniport/outputs/tv/output.h"

namespace zrv::mini {
namespace {

namespace dac = tv::dac;
namespace output_control = tv::output_control;
namespace scratch_byte = tv::scratch_byte;

void SwitchChannels(const TvObjectData& tv, bool on) {
  tv.AssignBits(tv::dac_source::kRegister, tv::dac_source::kChannelsOn, on);
}

void SwitchDacs(const TvObjectData& tv, bool on) {
  tv.AssignBits(dac::kRegister, dac::kSleep, !on);
  SwitchChannels(tv, on);
}

// An S-video picture needs two of the three DACs and a composite one the third.
uint32_t UnusedChannels(const TvObjectData& tv) {
  if (!tv.Is(TV_CLASS_LATE) || !tv.Has(TvFlag::kPowersUnusedDacsDown)) return 0;
  return tv.ReadScratch(scratch_byte::kConnected) & tv::kSVideoFound ? 4 : 3;
}

void SwitchOwnClocks(const TvObjectData& tv, bool on, uint32_t holdsToRelease) {
  tv.Modify(output_control::kRegister, on ? holdsToRelease : 0, on ? 0 : output_control::kHoldAll);
  tv.AssignBits(tv::link_clock::kRegister, tv::link_clock::kRunning, on);
  tv.SetBits(tv::kPllControl, on ? tv::kPllsRunning : 0);
}

// A controller that runs from the encoder must get its own clock back before the encoder's stops.
void ReleaseControllerClock(const TvObjectData& tv) {
  const TvRegister source = tv::kPixelClockSource[tv.controller];
  const uint32_t selected = tv.Read(tv::kPixelClockSource[1]) & tv::kPixelClockSelect;
  if (tv.controller == 0) {
    tv.SetBits(source, tv::kPixelClockSelect);
  } else {
    tv.ClearBits(source, tv::kPixelClockSelect | tv::kEncoderFromSecondController);
  }
  tv.ClearBits(tv::kClockOutput, tv::kClockOutputOn);
  if (tv.controller == 1) tv.SetBits(source, selected);
}

void SwitchLinkedEncoder(const TvObjectData& tv, bool on) {
  if (!on && tv.IsFamily(8)) ReleaseControllerClock(tv);
  SwitchOwnClocks(tv, on, output_control::kHoldAll);
  SwitchDacs(tv, on);
  TvSwitchLink(tv, on);
  if (tv.Has(TvFlag::kAllows1024x768) && tv.modeState.width == 512 && tv.modeState.height == 768) {
    tv.AssignBits(tv::legacy_source_control::kRegister, tv::legacy_source_control::kHalveWidthWhileOn, on);
  }
  if (on && tv.IsModern()) tv.SetBits(tv::chroma_filter::kRegister, tv::chroma_filter::kOutputsOn);
}

void SwitchIndexedEncoder(const TvObjectData& tv, bool on) {
  tv.AssignBits(output_control::kRegister, output_control::kHoldAll, !on);
  SwitchDacs(tv, on);
  tv.AssignBits(tv::kEncoderIndex, tv::kEncoderAwake, on);
}

void SwitchMappedEncoder(const TvObjectData& tv, bool on) {
  TvSwitchPowerBlock(tv, on);
  TvWriteOutputControl(tv, on ? 0 : output_control::kHoldAll, on);
  if (!tv.Is(TV_CLASS_LATE)) return SwitchDacs(tv, on);

  // In its other output modes the DAC is a CRT's.
  if (on || dac::OutputMode::Get(tv.Read(dac::kRegister)) <= 1) {
    tv.WriteField<dac::ChannelsOff>(dac::kRegister, on ? UnusedChannels(tv) : dac::ChannelsOff::kMax);
  }
  SwitchChannels(tv, on);
}

void RecordState(const TvObjectData& tv, bool on, uint32_t controller) {
  const bool second = on && controller == 1;
  const auto record = [&](const tv::ScratchMarks& marks) {
    tv.Modify(marks.reg, marks.on | marks.onSecond, (on ? marks.on : 0) | (second ? marks.onSecond : 0));
  };

  if (tv.Is(TV_CLASS_LATE)) {
    record(tv::kLateActiveMarks);
    record(tv::kLateOnMarks);
  } else if (tv.IsFamily(4)) {
    record(tv::kFamily4OnMarks);
  } else if (tv.Is(TV_CLASS_INDEXED)) {
    record(tv::kIndexedActiveMarks);
    record(tv::kIndexedOnMarks);
  } else if (tv.IsFamily(8)) {
    using namespace scratch_byte;
    tv.ModifyScratch(kOn, kTv, on ? kTv : 0);
    tv.ModifyScratch(kOnSecondController, kTv, second ? kTv : 0);
    tv.ModifyScratch(kActiveCopy, kWholeByte, (tv.ReadScratch(kActive) & ~kTv) | (on ? kTv : 0));
  } else if (tv.Is(TV_CLASS_LEGACY)) {
    tv.ModifyScratch(scratch_byte::kLegacyState, scratch_byte::kLegacyTv, on ? scratch_byte::kLegacyTv : 0);
  }
}

void SwitchOutput(const TvObjectData& tv, bool on, uint32_t controller) {
  if (tv.Is(TV_CLASS_MAPPED)) {
    SwitchMappedEncoder(tv, on);
  } else if (tv.Is(TV_CLASS_INDEXED)) {
    SwitchIndexedEncoder(tv, on);
  } else {
    SwitchLinkedEncoder(tv, on);
  }
  RecordState(tv, on, tv.Is(TV_CLASS_INDEXED) ? controller : tv.controller);
}

void SetMappedPower(const TvObjectData& tv, bool on) {
  using namespace tv::mapped_pll_control;
  TvSwitchPowerBlock(tv, on);
  if (on) {
    const uint32_t holds = output_control::kHoldAll | output_control::kHoldFifos;
    tv.Modify(output_control::kRegister, holds | (tv.IsFamily(44) ? output_control::kClockAlwaysOn : 0),
              output_control::kPowerOn);
  } else {
    TvWriteOutputControl(tv, output_control::kHoldAll, false);
  }

  if (tv.Is(TV_CLASS_LATE)) {
    tv.Modify(kRegister, kSleep | kSelected, on ? kSelected : kSleep);
  } else {
    tv.AssignBits(kRegister, kEarlyRunning, on);
  }
  constexpr uint32_t kAllAsleep = dac::ChannelsOff::kMask | dac::kBandGapSleep | dac::kSleep;
  tv.Modify(dac::kRegister, kAllAsleep, on ? dac::ChannelsOff::Encode(UnusedChannels(tv)) : kAllAsleep);
}

}  // namespace

void TvEnableOutput(TvObjectData& tv, uint32_t controller) {
  SwitchOutput(tv, true, controller);
  tv.flags.Set(TvFlag::kEnabled);
}

void TvDisableOutput(TvObjectData& tv, uint32_t controller) {
  SwitchOutput(tv, false, controller);
  tv.flags.Clear(TvFlag::kEnabled);
}

void TvInitializeHardware(TvObjectData& tv) { SwitchOutput(tv, false, 0); }

void TvSetPowerState(TvObjectData& tv, uint32_t state) {
  const bool on = state == dpms_state::kOn;
  if (!on && !IsLowPowerState(state)) return;
  if (tv.Is(TV_CLASS_MAPPED)) return SetMappedPower(tv, on);

  if (tv.Is(TV_CLASS_INDEXED)) {
    tv.AssignBits(output_control::kRegister, output_control::kHoldAll, !on);
    tv.AssignBits(tv::kIndexedPllControl, tv::kIndexedPllSleep, !on);
    tv.AssignBits(tv::kEncoderIndex, tv::kEncoderAwake, on);
  } else {
    SwitchOwnClocks(tv, on, output_control::kHoldAll | output_control::kHoldFifos);
  }
  if (on && tv.IsFamily(39)) TvWaitForRetrace(tv);
  tv.AssignBits(dac::kRegister, dac::kSleep, !on);
}

void TvBlank(TvObjectData& tv, uint32_t, bool blank) { tv.AssignBits(dac::kRegister, dac::kUnblank, !blank); }

void TvWaitForRetrace(const TvObjectData& tv) {
  constexpr PollLimit kLimit{.stepMicroseconds = 1, .steps = 50'000};
  using namespace tv::retrace_status;
  const bool second = tv::RetraceOfSecondController::Get(tv.Read(tv::kReg297));
  const auto inRetrace = [&] {
    const uint32_t status = tv.Read(kRegister);
    return second ? SecondController::Get(status) : FirstController::Get(status);
  };
  std::ignore = PollUntil([&] { return !inRetrace(); }, kLimit);
  std::ignore = PollUntil(inRetrace, kLimit);
}

tv::PowerPin TvPowerPin(const TvObjectData& tv) { return tv.IsFamily(44) ? tv::kFamily44PowerPin : tv::kSplitPowerPin; }

void TvSwitchPowerBlock(const TvObjectData& tv, bool on) {
  if (!tv.Has(TvFlag::kPowerBlock) || !tv.Is(FamilySet{44, 47, 48})) return;
  const tv::PowerPin pin = TvPowerPin(tv);
  tv.SetBits(pin.claim, pin.bit);
  tv.SetBits(pin.Drive(), pin.bit);
  tv.AssignBits(pin.Level(), pin.bit, !on);
}

}  // namespace zrv::mini
