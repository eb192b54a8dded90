/*
 * Turns the computed timing in the TV object into register writes. TvProgramMode is the full path:
 * it computes the timing, holds the encoder, writes clocks, line timing, scalers and filters, lets
 * the restart logic run for the start phase and the line program, and releases the encoder last.
 * The smaller writers can also be called alone when one setting changes; they read tv.timing and
 * tv.modeState, which must be up to date by then. Several registers are shared between writers, so
 * some writes replace a whole word and others touch only their own fields.
 */
#include "kernel/miniport/outputs/tv/encoder.h"

#include "kernel/miniport/outputs/tv/access.h"

namespace zrv::mini {
namespace {

using namespace tv::output_control;

void WriteSourceControl(const TvObjectData& tv) {
  using namespace tv::source_control;
  // With its own clocks the encoder gets the decimation in this register, and neither the
  // controller choice nor the merge control applies.
  if (tv.Has(TvFlag::kOwnClocks)) return tv.Write(tv::kSourceControl, tv.modeState.decimation);

  const bool late = tv.Is(TV_CLASS_LATE);
  tv.Write(tv::kSourceControl,
           kFromController | (late ? kLateSettings : 0) | (tv.controller ? kFromSecondController : 0));
  if (late) tv.AssignBits(tv::kMergeControl[tv.controller], tv::kMergeFastLineRate, tv.Has(TvFlag::kFastLineRate));
}

// The pixel at which the encoder starts a line: the controller's sync, less the pipeline between the two.
uint32_t LineStartPixel(const TvObjectData& tv) {
  if (tv.Has(TvFlag::kOwnClocks)) return tv.modeState.width - tv.modeState.decimation + 12;
  namespace h_sync = tv::crtc_h_sync;
  const TvRegister sync = tv::kCrtcTiming[tv.controller] + tv::crtc_timing::kHorizontalSync;
  if (tv.Is(TV_CLASS_LATE)) {
    // A start character of 100 on controller 0 gives 800 - 20 - 1 + 2 = 781, or 779 on family 44.
    // Controller 1 starts one pixel later.
    return h_sync::StartCharacter::Get(tv.Read(sync)) * 8 - 20 - (tv.controller == 0) + (tv.IsFamily(44) ? 0 : 2);
  }

  // Indexed by the pixel format field read from the controller. On family 4, character 100 with
  // format 3 gives 800 - 11 = 789.
  constexpr uint32_t kDelayByPixelFormat[] = {0, 23, 23, 11, 11, 5, 5, 5};
  if (tv.IsFamily(4)) {
    const uint32_t format = tv::PixelFormat::Get(tv.Read(tv::kCrtcControl[tv.controller]));
    return h_sync::NarrowStartCharacter::Get(tv.Read(sync)) * 8 - kDelayByPixelFormat[format];
  }
  const uint32_t format = tv::indexed_crtc_control::PixelFormat::Get(tv.Read(tv::indexed_crtc_control::kRegister));
  const TvRegister indexedSync = tv::kExternalCrtcTiming + tv::crtc_timing::kHorizontalSync;
  const uint32_t start = h_sync::IndexedStartCharacter::Get(tv.Read(indexedSync)) * 8;
  // With a start of 800 and format 1, family 39 gets 799 - 23 = 776 and the others 807 - 23 = 784.
  return (tv.IsFamily(39) ? start - 1 : start + 7) - kDelayByPixelFormat[format];
}

// Called from both the line timing and the picture position, because a move of the picture
// rewrites only the latter.
void WriteFieldTotal(const TvObjectData& tv) {
  const uint32_t term = tv.timing.fieldTerm | (tv.standard == TvStandard::kPalM ? tv::kPalMFieldTerm : 0);
  tv.Write(tv::kFieldTotal, tv::FieldTotal::Encode(term));
}

// A symmetrical half-band filter with fifteen distinct taps, each repeated for luma and chroma.
void WriteUpsampleCoefficients(const TvObjectData& tv) {
  // Negative taps are cut to their low byte before the multiplication, so -12 becomes 244 and its
  // sign does not spill into the neighbouring coefficient.
  constexpr int8_t kTaps[] = {1, 0, -1, 0, 2, 0, -4, 0, 7, 0, -12, 0, 39, 64, 39};
  for (int i = 0; int8_t tap : kTaps)
    tv.Write(tv::kUpsampleCoefficients + i++, static_cast<uint8_t>(tap) * tv::kCoefficientForBoth);
}

void WriteScalersAndFilters(const TvObjectData& tv) {
  if (tv.Has(TvFlag::kOwnClocks)) tv.Write(tv::kSyncSize, tv::SyncSize::Encode(tv.modeState.width + 8));
  TvWriteVerticalScaler(tv);
  if (tv.IsModern()) tv.Write(tv::gain::kControl, tv::gain::kUpsample);
  TvWritePicture(tv);
  if (tv.IsModern() && !tv.Is(TV_CLASS_LATE)) WriteUpsampleCoefficients(tv);
  TvWriteFlickerFilter(tv);
}

void WriteOutputs(const TvObjectData& tv) {
  const bool rgb = tv.modeState.signalFormat == TvSignalFormat::kRgb;
  tv.Write(tv::dac_source::kRegister, tv::dac_source::kNormal | (rgb ? tv::dac_source::kRgb : 0));
  TvWriteDacControl(tv);
  if (tv.Is(TV_CLASS_INDEXED)) tv.Write(tv::kReg176, 0);
  if (tv.Has(TvFlag::kOwnClocks)) tv.Write(tv::kLinkDelayControl, tv::kLinkDelaysOwnClocks);
}

}  // namespace

bool TvProgramMode(TvObjectData& tv) {
  // Comes before any write, so a mode whose timing cannot be computed leaves the registers alone.
  if (!TvComputeTiming(tv)) return false;
  if (tv.Has(TvFlag::kOwnClocks)) tv.ClearBits(tv::link_clock::kRegister, tv::link_clock::kRunning);
  // An indexed encoder has to be awake before the writes that follow.
  if (tv.Is(TV_CLASS_INDEXED)) tv.SetBits(tv::kEncoderIndex, tv::kEncoderAwake);

  TvWriteOutputControl(tv, kHoldAll, true);
  TvWriteClocks(tv);
  TvWriteLineTiming(tv);
  WriteScalersAndFilters(tv);

  // The start phase and the program memory take writes only while the restart logic runs.
  TvWriteOutputControl(tv, kHoldEncoder | kHoldLink, true);
  TvWritePicturePosition(tv);
  TvWriteColourRegisters(tv);
  TvWriteStreamSettings(tv);
  WriteOutputs(tv);

  // The last hold goes only when every group is written, so the encoder does not start on a
  // mixture of two modes.
  TvWriteOutputControl(tv, 0, true);
  if (tv.Has(TvFlag::kOwnClocks)) TvComputeLineThresholds(tv);
  return true;
}

// On the mapped class kClockAlwaysOn is left out in one case only, a powered family 44. Other
// modern encoders keep the kHoldFifos bit as it reads now, and the older ones get the holds alone.
void TvWriteOutputControl(const TvObjectData& tv, uint32_t holds, bool powered) {
  uint32_t word = holds;
  if (tv.Is(TV_CLASS_MAPPED)) {
    word |= kClocksOn | (powered ? kPowerOn : 0) | (powered && tv.IsFamily(44) ? 0 : kClockAlwaysOn);
  } else if (tv.IsModern()) {
    word |= kClocksOn | (tv.Read(kRegister) & kHoldFifos);
  }
  tv.Write(kRegister, word);
}

void TvWriteLineTiming(const TvObjectData& tv) {
  const TvModeState& state = tv.modeState;
  WriteSourceControl(tv);
  // Totals and display sizes are written as the last index, so a total of 858 goes in as 857. The
  // HSize register below takes the width itself.
  tv.Write(tv::kHTotal, tv::HTotal::Encode(state.totals.horizontal - 1));
  tv.Write(tv::kHDisplay, tv::HDisplay::Encode(state.width - 1));
  if (!tv.Is(TV_CLASS_MAPPED)) {
    tv.Write(tv::kHSize,
             tv.Is(TV_CLASS_INDEXED) ? tv::IndexedHSize::Encode(state.width) : tv::HSize::Encode(state.width));
  }
  // Without its own clocks the encoder's start is derived from the controller's timing registers,
  // which must already hold the new mode. TvProgramMode therefore calls TvWriteClocks first.
  tv.Write(tv::kHStart, tv::HStart::Encode(LineStartPixel(tv)));
  tv.Write(tv::kVTotal, tv::VTotal::Encode(state.totals.vertical - 1));
  tv.Write(tv::kVDisplay, tv::VDisplay::Encode(state.height - 1));
  WriteFieldTotal(tv);
}

void TvWriteVerticalScaler(const TvObjectData& tv) {
  using namespace tv::vertical_scaler;
  const TvTiming& timing = tv.timing;
  uint32_t control = kOn | CoarseIncrement::Encode(timing.vIncCoarse);
  if (tv.IsOldest()) {
    control |= kOldestOn | timing.fifoSplit << kFifoShift;
  } else if (tv.Has(TvFlag::kOwnClocks)) {
    control |= OwnClockFifo::Encode(timing.fifoMode);
  } else {
    control |= (timing.fifoMode | (tv.Is(TV_CLASS_MAPPED) ? kMappedFifo : 0)) << kFifoShift;
  }
  // The control bits are built from bit zero and shifted here as a group, so kFifoShift counts
  // within the group and not within the register.
  tv.Write(tv::vertical_scaler::kRegister, control << kControlShift | timing.vInc);
}

void TvWriteHorizontalScaler(const TvObjectData& tv) {
  using namespace tv::horizontal_scaler;
  const uint32_t prescale = tv.IsModern() ? tv.modeState.PixelRepeat() : 1;
  // Later changes of the horizontal size on the mapped class rewrite the increment field alone, so
  // the other fields set here persist.
  uint32_t word = Prescale::Encode(prescale | kPrescaleBase) | Increment::Encode(tv.timing.hInc);
  if (tv.IsModern()) {
    word |= LineRate::Encode(tv.timing.lineRate) | NoFilter::Encode(tv.modeState.noFilter);
  } else if (!tv.IsOldest()) {
    word |= ChromaGain::Encode(tv.timing.chromaGain);
  }
  tv.Write(tv::horizontal_scaler::kRegister, word);
}

void TvWriteFlickerFilter(const TvObjectData& tv) {
  namespace taps = tv::flicker_taps;
  namespace fall = tv::flicker_fall;
  namespace rise = tv::flicker_rise;
  const TvFlickerFilter& filter = tv.timing.flicker;
  if (!tv.IsOldest()) {
    tv.Write(tv::kFlickerTaps, taps::Weight::Encode(filter.tapWeight) | taps::Select::Encode(filter.tapSelect) |
                                   taps::Carry::kMask | taps::Gain::Encode(filter.tapGain));
  }
  // Only these fields are replaced, because TvWriteStreamSettings keeps stream bits in the same
  // register.
  tv.Modify(tv::kFlickerFall,
            fall::Phase::kMask | fall::PastLine::kMask | (tv.Is(TV_CLASS_INDEXED) ? fall::kIndexedStreamFormat : 0),
            fall::PastLine::Encode(filter.fallsPastLine) | fall::Phase::Encode(filter.tapPhase2));
  tv.Write(tv::kFlickerRise, rise::Step::Encode(filter.tapStep) | rise::Phase::Encode(filter.tapPhase));
}

void TvWritePicturePosition(const TvObjectData& tv) {
  const TvStartPhase& phase = tv.timing.startPhase;
  WriteFieldTotal(tv);
  tv.Write(tv::kStartField, tv::StartField::Encode(phase.field));
  tv.Write(tv::kStartPixel, tv::StartPixel::Encode(phase.pixel));
  tv.Write(tv::kStartLine, tv::StartLine::Encode(phase.line));
  TvWriteLineProgram(tv);
}

void TvWriteStreamSettings(const TvObjectData& tv) {
  // PAL-60 does not count as a 625-line standard here, so it is named separately to get the PAL
  // stream.
  const bool palStream = Has625Lines(tv.standard) || tv.standard == TvStandard::kPal60;

  // The stream is stopped while its source and format change, and started again at the end.
  tv.ClearBits(tv::line_buffer::kRegister, tv::line_buffer::kRunning);
  tv.WriteField<tv::line_buffer::StreamSelect>(tv::line_buffer::kRegister, 0);
  if (tv.Has(TvFlag::kOwnClocks)) {
    tv.ClearBits(tv::kEncoderPll, tv::kEncoderPllStream);
    namespace link = tv::link_clock;
    if (palStream) {
      tv.WriteField<link::StreamFormat>(link::kRegister, 0);
    } else {
      tv.WriteField<link::OtherStreamFormat>(link::kRegister, 1);
    }
  } else {
    if (tv.Is(TV_CLASS_MAPPED)) {
      tv.ClearBits(tv::kFlickerFall, tv::flicker_fall::MappedStream::kMask);
    } else {
      tv.ClearBits(tv::horizontal_scaler::kRegister, tv::horizontal_scaler::IndexedStream::kMask);
    }
    tv.WriteField<tv::flicker_fall::StreamFormat>(tv::kFlickerFall, !palStream);
  }
  tv.SetBits(tv::line_buffer::kRegister, tv::line_buffer::kRunning);
}

}  // namespace zrv::mini
