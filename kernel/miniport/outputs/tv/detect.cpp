// Drives a test level into each output and asks the encoder's comparators whether a TV loads it.
#include <optional>

#include "common/scope_guard.h"
#include "kernel/miniport/jqh/chip_access.h"
#include "kernel/miniport/outputs/tv/access.h"
#include "kernel/miniport/outputs/tv/line_program.h"
#include "kernel/miniport/outputs/tv/output.h"

namespace zrv::mini {
namespace {

namespace dac = tv::dac;
namespace dac_source = tv::dac_source;
namespace output_control = tv::output_control;

// Shared by TestDacWord, ReadComparators and the latching test, which add an output mode or a trim
// to it. The latching test also takes kRun out again to stop the DAC.
constexpr uint32_t kDrive = dac::kUnblank | dac::kRun | dac::kCompare;
// Bounds both load tests, which count an input whose answer never settles as not loaded. TestLoad
// thus takes at most 64 * 4 = 256 samples.
constexpr int kMaxRounds = 64;

struct Loads {
  bool composite = false;
  bool sVideo = false;
};

// The comparators settle in bus cycles, not in time.
uint32_t ReadRepeatedly(const TvObjectData& tv, TvRegister reg, int times) {
  while (--times > 0) tv.Read(reg);
  // The last read is the answer and the earlier ones only pass bus cycles. A count of 1 or less
  // still reads once.
  return tv.Read(reg);
}

// Any bit left by the masks below becomes true, so TestLoad can add the samples up as zeros and
// ones.
bool SampleLoad(const TvObjectData& tv, TvInput input) {
  const bool late = tv.Is(TV_CLASS_LATE);
  // Written again for each sample, because the sample before may have left the high test level in
  // the register.
  if (late) tv.Write(dac_source::kRegister, dac_source::kTestLevel);
  ReadRepeatedly(tv, tv::kHTotal, 100);
  uint32_t comparators = tv.Read(dac::kRegister);
  // Outside the mapped class the same bits answer for both inputs. What tells the inputs apart
  // there is the level that TestLoad wrote for the one under test.
  if (!tv.Is(TV_CLASS_MAPPED)) return comparators & dac::kLoaded;

  // A late encoder that reports a load is asked again at the high level, and the second answer
  // replaces the first. Without a load at the normal level the high one is not tried.
  if (late && comparators & dac::kLoaded) {
    tv.Write(dac_source::kRegister, dac_source::kHighTestLevel);
    comparators = tv.Read(dac::kRegister);
  }
  return comparators & (input == TvInput::kComposite ? dac::kCompositeLoaded
                        : late                       ? dac::kSVideoLoaded
                                                     : dac::kEarlySVideoLoaded);
}

// The majority of four samples; a tie is taken again.
bool TestLoad(const TvObjectData& tv, TvInput input) {
  const uint32_t outputs =
      input == TvInput::kComposite ? dac_source::kCompositeTestOutputs : dac_source::kSVideoTestOutputs;
  const uint32_t drive = tv.IsModern() ? dac_source::kTestDrive : dac_source::kEarlyTestDrive;
  // A late encoder and family 4 get one level whatever the input, so outputs and drive count only
  // for the rest.
  tv.Write(dac_source::kRegister, tv.Is(TV_CLASS_LATE) ? dac_source::kTestLevel
                                  : tv.IsFamily(4)     ? dac_source::kFamily4TestLevel
                                                       : outputs + drive);
  // Three or four loaded samples give true and none or one gives false. Exactly two decide nothing
  // and start another round of four.
  for (int round = 0; round < kMaxRounds; ++round) {
    int loaded = 0;
    for (int i = 0; i < 4; ++i) loaded += SampleLoad(tv, input);
    if (loaded != 2) return loaded > 2;
  }
  return false;
}

// The oldest encoders latch their comparator when they stop running, and are asked until they agree with themselves.
bool TestLoadByLatching(const TvObjectData& tv, TvInput input) {
  constexpr uint32_t kRunning = dac::OutputMode::Encode(1) | kDrive;
  const auto sample = [&tv] {
    // Dropping kRun latches the comparator, so the DAC must be running before each call. The mask
    // then reads the latched answer.
    tv.Write(dac::kRegister, kRunning & ~dac::kRun);
    return (ReadRepeatedly(tv, dac::kRegister, 10) & dac::kLoaded) != 0;
  };
  // The composite test ends with a sample, which leaves the DAC stopped, so it has to run again
  // before S-video is sampled. Composite comes first and finds it running from the word that
  // DetectBySampling wrote.
  if (input == TvInput::kSVideo) tv.Write(dac::kRegister, kRunning);
  tv.Write(dac_source::kRegister,
           input == TvInput::kComposite ? dac_source::kCompositeLatchTest : dac_source::kSVideoLatchTest);

  bool loaded = sample();
  for (int round = 0, alike = 0; round < kMaxRounds; ++round) {
    tv.Write(dac::kRegister, kRunning);
    const bool again = sample();
    // Counts neighbouring samples that agree, and a change starts again from zero. Five agreements
    // need six equal samples in a row: with the answers 1, 0, 0, 0, 0, 0, 0 the loop returns false
    // at the seventh.
    alike = std::exchange(loaded, again) == again ? alike + 1 : 0;
    if (alike == 5) return loaded;
  }
  return false;
}

// The word that DetectBySampling puts in the DAC register for the whole test. A late encoder takes
// output mode 2 and a trim chosen by flag and class; the others take mode 1, with a trim of zero
// except on family 4.
uint32_t TestDacWord(const TvObjectData& tv) {
  if (!tv.Is(TV_CLASS_LATE))
    return kDrive | dac::OutputMode::Encode(1) | dac::Trim::Encode(tv.IsFamily(4) ? dac::kHighTrim : 0);
  const uint32_t trim = tv.Has(TvFlag::kHighDacTrim) ? dac::kHighTrim
                        : tv.Is(TV_CLASS_DUAL_LATE)  ? dac::kDualLateTrim
                                                     : dac::kLateTrim;
  return kDrive | dac::OutputMode::Encode(2) | dac::Trim::Encode(trim);
}

// Works through the caller's saved set, so the clock changes belong to the same set as the other
// registers of the test. Both pixel clock sources are ungated before the PLL leaves reset and
// sleep.
void StartEncoderClocks(TvSavedRegisters& saved) {
  using namespace tv::mapped_pll_control;
  for (TvRegister source : tv::kPixelClockSource) saved.Modify(source, tv::kPixelClockGating, 0);
  saved.Modify(kRegister, kReset | kSleep, kSelected);
}

Loads TestBothInputs(const TvObjectData& tv) {
  const bool sampled = tv.encoderId == TvEncoderId::k27 || tv.Is(TV_CLASS_INDEXED) || tv.Is(TV_CLASS_MAPPED);
  const auto test = sampled ? TestLoad : TestLoadByLatching;
  // Braces evaluate from left to right, so composite is tested before S-video. TestLoadByLatching
  // relies on that order.
  return {test(tv, TvInput::kComposite), test(tv, TvInput::kSVideo)};
}

// An encoder outside the chip shows the test level only while a line program runs: here, one of a single line.
Loads TestWithSingleLineProgram(const TvObjectData& tv) {
  // The first word of the vertical list, at the same place where TvWriteLineProgram starts it: a
  // line start of 3 gives word 7.
  const uint32_t verticalList = tv::line_buffer::Start::Get(tv.Read(tv::line_buffer::kRegister)) * 2 + 1;
  const uint32_t vertical = TvReadProgramWord(tv, verticalList);
  const uint32_t horizontal = TvReadProgramWord(tv, kTvHorizontalListWord);
  // Both words were read before they are overwritten, and the guard writes them back after
  // TestBothInputs has returned.
  const ScopeGuard restore([&] {
    TvWriteProgramWord(tv, vertical, verticalList);
    TvWriteProgramWord(tv, horizontal, kTvHorizontalListWord);
  });

  TvWriteProgramWord(tv, kTvSingleLineVertical, verticalList);
  TvWriteProgramWord(tv, kTvSingleLineHorizontal, kTvHorizontalListWord);
  // The levels change while encoder and restart logic are both held. The restart logic is released
  // first and the encoder last, so that the encoder starts on the single line program.
  tv.Write(output_control::kRegister, output_control::kHoldEncoder | output_control::kHoldRestart);
  // Black and blank get the same level, 44, so the test line has no step between them.
  tv.Write(tv::modulator::kRegister, tv::modulator::BlackLevel::Encode(44) | tv::modulator::BlankLevel::Encode(44));
  tv.Write(output_control::kRegister, output_control::kHoldEncoder);
  tv.Write(output_control::kRegister, 0);
  return TestBothInputs(tv);
}

Loads DetectBySampling(const TvObjectData& tv) {
  // An indexed encoder is woken before its registers are read and saved. Only one that was asleep
  // is put to sleep again.
  const bool wasAsleep = tv.Is(TV_CLASS_INDEXED) && !(tv.Read(tv::kEncoderIndex) & tv::kEncoderAwake);
  if (wasAsleep) tv.SetBits(tv::kEncoderIndex, tv::kEncoderAwake);
  const ScopeGuard sleepAgain([&] {
    if (wasAsleep) tv.ClearBits(tv::kEncoderIndex, tv::kEncoderAwake);
  });

  // Declared after the guard and therefore destroyed before it, so the saved set is finished with
  // while the encoder is still awake.
  TvSavedRegisters saved(tv,
                         {dac::kRegister, dac_source::kRegister, tv::modulator::kRegister, output_control::kRegister});
  // Entry 0 is the DAC register only because it stands first in the list above. A change through
  // this reference alters the saved word, not the register.
  uint32_t& savedDac = saved.Value(0);
  if (tv.Is(TV_CLASS_LATE)) {
    // Output control is already in the saved list and can be changed directly. The registers below
    // are not in it, so they are changed through the saved set.
    tv.Modify(output_control::kRegister, output_control::kClockAlwaysOn, output_control::kPowerOn);
    saved.Modify(tv::kSecondDacSource, tv::kSecondDacFromController, 0);
    StartEncoderClocks(saved);
  } else if (tv.IsFamily(4)) {
    tv.SetBits(output_control::kRegister, output_control::kPowerOn);
    saved.Modify(tv::mapped_pll_control::kRegister, tv::mapped_pll_control::kReset,
                 tv::mapped_pll_control::kEarlyRunning);
  } else if (tv.Is(TV_CLASS_INDEXED)) {
    saved.Modify(tv::kIndexedPllControl, tv::kIndexedPllSleep, 0);
  }

  // Looks at the word from before the test, as the next write replaces what the register holds.
  if (tv.IsFamily(39) && savedDac & dac::kSleep) TvWaitForRetrace(tv);
  tv.Write(dac::kRegister, TestDacWord(tv));
  // The high trim goes into the saved word too, so that it outlasts the test.
  if (tv.IsFamily(4) || (tv.Is(TV_CLASS_LATE) && tv.Has(TvFlag::kHighDacTrim)))
    savedDac |= dac::Trim::Encode(dac::kHighTrim);
  return tv.Is(TV_CLASS_MAPPED) ? TestBothInputs(tv) : TestWithSingleLineProgram(tv);
}

// With the pin claimed and its drive word at zero, a switch bit that still reads set means that
// the block is held off. The read is done before the saved registers go out of scope.
bool IsPowerBlockHeldOff(const TvObjectData& tv) {
  const tv::PowerPin pin = tv::kFamily44PowerPin;
  const TvSavedRegisters saved(tv, {pin.Drive(), pin.claim});
  tv.Write(pin.claim, tv::kFamily44SwitchPin);
  tv.Write(pin.Drive(), 0);
  return tv.Read(pin.Input()) & tv::kFamily44SwitchPin;
}

// A CRT that shares the DAC through the power block is made to drop its picture, so that it does not flash.
void SilenceSharedCrt(const TvObjectData& tv, TvSavedRegisters& saved) {
  const bool onFirst =
      tv.Read(tv::kReg837) & tv::kReg837FirstController && tv.Read(tv::kCrtcControl[1]) & tv::kSecondDacOn;
  // Only one of these two calls sets a bit, depending on the controller; the other clears nothing
  // and sets nothing.
  saved.Modify(tv::kCrtcControl[1], 0, onFirst ? 0 : tv::kSecondSyncOff);
  saved.Modify(tv::kCrtcExtendedControl, 0, onFirst ? tv::kFirstSyncOff : 0);
  StallMilliseconds(200);
}

// The DAC first gets its mode and trim without kDrive and has 50 reads to settle, so each
// comparison starts from an undriven output. The driven level then gets 100 reads before the
// comparators are asked.
uint32_t ReadComparators(const TvObjectData& tv, uint32_t trim, uint32_t outputMode) {
  const uint32_t word = dac::Trim::Encode(trim) | dac::OutputMode::Encode(outputMode);
  tv.Write(dac::kRegister, word);
  ReadRepeatedly(tv, tv::kHTotal, 50);
  tv.Write(dac::kRegister, word | kDrive);
  ReadRepeatedly(tv, tv::kHTotal, 100);
  return tv.Read(dac::kRegister);
}

uint32_t CompareOnFamily44(const TvObjectData& tv, TvSavedRegisters& saved) {
  TvSwitchPowerBlock(tv, false);
  saved.Modify(tv::kCrtcControl[1], 0, tv::kSecondDacPower);
  saved.Modify(tv::kSecondDacForce, tv::second_dac_force::kDetectionBits, tv::second_dac_force::kFirstPass);
  // The answer of this pass is dropped. What counts is the pass below, with the power block on and
  // output mode 1.
  ReadComparators(tv, dac::kFamily44CompareTrim, 2);

  TvSwitchPowerBlock(tv, true);
  // A plain write is enough, since the first pass already brought this register into the saved
  // set.
  tv.Write(tv::kSecondDacForce, tv::second_dac_force::kSecondPass);
  return ReadComparators(tv, dac::kFamily44CompareTrim, 1);
}

uint32_t CompareOnSplitChip(const TvObjectData& tv, TvSavedRegisters& saved) {
  constexpr uint32_t kAllLoaded = dac::kCompositeLoaded | dac::kSVideoLoaded | dac::kEarlySVideoLoaded;
  const bool hasPowerBlock = tv.Has(TvFlag::kPowerBlock);
  if (hasPowerBlock) SilenceSharedCrt(tv, saved);
  StartEncoderClocks(saved);
  TvSwitchPowerBlock(tv, false);
  tv.Write(dac_source::kRegister, dac_source::kTestLevel);
  const uint32_t first = ReadComparators(tv, dac::kSplitChipCompareTrim, 2);
  // With a power block the second pass is always made. Without one it takes the flag and all three
  // loads in the first pass; if one is missing, the first answer stands.
  if (!hasPowerBlock && !(HasAllBits(first, kAllLoaded) && tv.Has(TvFlag::kSecondDetectionPass))) return first;

  TvSwitchPowerBlock(tv, true);
  if (!hasPowerBlock) tv.Write(dac_source::kRegister, dac_source::kHighTestLevel);
  return ReadComparators(tv, dac::kSplitChipCompareTrim, 2);
}

// Nothing when the output stage has no power, so that nothing can be said.
std::optional<Loads> DetectByComparing(const TvObjectData& tv) {
  if (tv.Has(TvFlag::kSwitchablePowerBlock) && IsPowerBlockHeldOff(tv)) return std::nullopt;

  TvSavedRegisters saved(tv, {dac::kRegister, dac_source::kRegister});
  saved.Modify(output_control::kRegister, output_control::kClockAlwaysOn, output_control::kPowerOn);
  // Clears the bit and sets it again for family 44, so the result does not depend on what was
  // there before.
  saved.Modify(tv::kSecondDacSource, tv::kSecondDacFromController, tv.IsFamily(44) ? tv::kSecondDacFromController : 0);
  // The pin's registers join the saved set before TvSwitchPowerBlock is first called, and only
  // where there is a block to switch.
  if (const tv::PowerPin pin = TvPowerPin(tv); tv.Has(TvFlag::kPowerBlock))
    saved.Add({pin.Drive(), pin.claim, pin.Level()});

  const uint32_t comparators = tv.IsFamily(44) ? CompareOnFamily44(tv, saved) : CompareOnSplitChip(tv, saved);
  return Loads{(comparators & dac::kCompositeLoaded) != 0, (comparators & dac::kSVideoLoaded) != 0};
}

// Both bits are replaced together, so a load that has gone is cleared as well. Family 8 and the
// mapped class are matched before the legacy class, and an encoder that fits no branch records
// nothing.
void TvRecordDetection(const TvObjectData& tv, Loads loads) {
  const uint32_t found = (loads.composite ? tv::kCompositeFound : 0) | (loads.sVideo ? tv::kSVideoFound : 0);
  if (tv.IsFamily(8) || tv.Is(TV_CLASS_MAPPED)) {
    tv.Modify(tv::kScratch[0], tv::kCompositeFound | tv::kSVideoFound, found);
  } else if (tv.Is(TV_CLASS_LEGACY)) {
    using namespace tv::scratch_byte;
    tv.ModifyScratch(kLegacyState, kLegacyCompositeFound | kLegacySVideoFound,
                     (loads.composite ? kLegacyCompositeFound : 0) | (loads.sVideo ? kLegacySVideoFound : 0));
  } else if (tv.Is(TV_CLASS_INDEXED)) {
    tv.Modify(tv::kIndexedScratch[0], tv::kCompositeFound | tv::kSVideoFound, found);
  }
}

}  // namespace

bool TvDetect(TvObjectData& tv) {
  if (tv.Has(TvFlag::kForcedDetection)) {
    TvRecordDetection(tv, {tv.detected == TvInput::kComposite, tv.detected == TvInput::kSVideo});
    return true;
  }

  const std::optional<Loads> loads = tv.Is(FamilySet{44, 47, 48}) ? DetectByComparing(tv) : DetectBySampling(tv);
  // Without an answer the scratch bits keep the last result, while tv.detected below still becomes
  // kNone.
  if (loads) TvRecordDetection(tv, *loads);
  const Loads found = loads.value_or(Loads{});
  // S-video wins when both inputs show a load.
  tv.detected = found.sVideo ? TvInput::kSVideo : found.composite ? TvInput::kComposite : TvInput::kNone;
  if (tv.Is(TV_CLASS_INDEXED)) tv.table->ObjectFlags &= ~display_object_flag::kIndexedEncoder;
  return tv.detected != TvInput::kNone;
}

void TvGetConnector(TvObjectData& tv, ConnectorRecord& connector) {
  // Cleared first, so that a disabled or undetected output hands back an empty record.
  connector = {};
  if (!tv.Has(TvFlag::kEnabled) || tv.detected == TvInput::kNone) return;
  connector.signalClass = SignalClass::kAnalog;
  // The input's number is used directly as the connector kind, so the two enumerations must keep
  // matching values.
  connector.kind = ConnectorKind{ToUnderlying(tv.detected)};
}

}  // namespace zrv::mini
