// Programs the encoder's and the controller's clocks, and has the controller run at the totals that go with them.
#include <algorithm>

#include "kernel/miniport/outputs/tv/access.h"
#include "kernel/miniport/outputs/tv/encoder.h"

namespace zrv::mini {
namespace {

using tv::Chip;

uint32_t PllWord(const TvObjectData& tv, const TvPllResult& pll) {
  using namespace tv::pll_word;
  const uint32_t low = ReferenceLow::Encode(pll.reference) |
                       FeedbackLow::Encode(pll.feedback & (tv.IsOldest() ? kOldestFeedbackMask : ~0u));
  return tv.IsModern() ? low | ReferenceHigh::Encode(pll.reference >> 8) | FeedbackHigh::Encode(pll.feedback >> 9)
                       : low;
}

void WriteEncoderPll(const TvObjectData& tv) {
  using namespace tv::pll_word;
  uint32_t word = PllWord(tv, tv.timing.tvPll);
  if (tv.IsModern()) word |= kModernSettings | Post::Encode(tv.timing.tvPll.post);
  if (tv.Is(TV_CLASS_TRIPLE) && tv.crystalIndex == 4) word |= kFromHostClock;
  tv.Write(tv.Is(TV_CLASS_MAPPED) ? tv::kMappedPll : tv::kEncoderPll, word);
}

void WriteControllerPll(const TvObjectData& tv) {
  namespace link_clock = tv::link_clock;
  namespace loop = tv::pll_loop;
  const TvControllerClock& clock = tv.timing.crtcPll;
  tv.Write(tv::kControllerPll,
           PllWord(tv, clock.pll) | (tv.IsModern() && clock.doubled ? tv::pll_word::kHalveAgain : 0));

  const uint32_t controllerLoop = tv.IsModern()            ? loop::kModern
                                  : tv.Is(TV_CLASS_LEGACY) ? loop::kLegacyController
                                                           : loop::kEarlyController;
  const uint32_t encoderLoop = tv.IsModern()   ? loop::kModern
                               : tv.IsOldest() ? loop::kOldestEncoder
                                               : loop::kEarlyEncoder;
  tv.Write(tv::kPllControl,
           loop::ForController::Encode(controllerLoop) | loop::ForEncoder::Encode(encoderLoop) | tv::kPllsRunning);

  const uint32_t kept = tv.IsModern() ? tv.Read(link_clock::kRegister) & link_clock::kModernKept : 0;
  tv.Write(link_clock::kRegister, kept | link_clock::kSettings | link_clock::PostDivider::Encode(clock.pll.post - 1));
  tv.Write(tv::kClockOutput, tv.IsModern() ? tv::kModernClockOutput : tv::kEarlyClockOutput);
}

void StartMappedPll(const TvObjectData& tv) {
  const bool late = tv.Is(TV_CLASS_LATE);
  namespace control = tv::mapped_pll_control;
  tv.Write(control::kRegister, late ? control::kLateStart : control::kEarlyStart);
  if (late) {
    tv.AssignBits(tv::kPixelClockSource[1], tv::kEncoderFromSecondController, tv.controller == 1);
  } else {
    tv.WriteField<BitField<9, 8>>(tv::kPixelClockSource[1], 2 + tv.controller);
  }
}

void ClockControllerFromEncoder(const TvObjectData& tv, uint32_t controller) {
  tv.Modify(tv::kPixelClockSource[controller], tv::kPixelClockSelect,
            tv::kPixelClockFromEncoder | (controller == 1 ? tv::kEncoderFromSecondController : 0));
}

void TvWriteClockSetup(const TvObjectData& tv) {
  const bool ownClocks = tv.Has(TvFlag::kOwnClocks);
  if (ownClocks) tv.Write(tv::kLinkTiming, tv::kLinkTimingOwnClocks);
  if (tv.IsModern()) {
    tv.Write(tv.Is(TV_CLASS_MAPPED) ? tv::kMappedPllFine : tv::kEncoderPllFine, 0);
    if (ownClocks) tv.Write(tv::kControllerPllFine, tv::kControllerPllFineOwnClocks);
  }
  WriteEncoderPll(tv);
  ownClocks ? WriteControllerPll(tv) : StartMappedPll(tv);
  if (tv.IsModern()) {
    for (TvRegister output : tv::kAuxiliaryOutputs) tv.Write(output, 0);
  }
  if (tv.Is(TV_CLASS_LEGACY) && !tv.Is(TV_CLASS_LEGACY_B)) ClockControllerFromEncoder(tv, 0);
}

void TvRouteControllerClock(const TvObjectData& tv) {
  if (tv.controller == 0 && tv.IsFamily(8)) tv.ClearBits(tv::kPixelClockSource[1], tv::kEncoderFromSecondController);
  ClockControllerFromEncoder(tv, tv.controller);
}

TvRegister CrtcTiming(const TvObjectData& tv) {
  return tv.Is(TV_CLASS_LEGACY) || tv.Is(TV_CLASS_MAPPED) ? tv::kCrtcTiming[tv.controller] : tv::kExternalCrtcTiming;
}

// Family 8 shows 1024 pixels through an encoder that takes 512 of them.
bool RunsAtDoubleWidth(const TvObjectData& tv) {
  constexpr uint32_t kWidthOf1024 = 0x7F;
  return tv.IsFamily(8) && tv::crtc_h_totals::Display::Get(tv.Read(CrtcTiming(tv))) == kWidthOf1024;
}

// Keeps a sync pulse at the same fraction of a blanking period that changes its length.
uint32_t MoveSync(uint32_t start, uint32_t display, uint32_t total, uint32_t newDisplay, uint32_t newTotal) {
  if (start < display || total <= start || newTotal <= newDisplay) return newDisplay;
  return newDisplay + (start - display) * (newTotal - newDisplay) / (total - display);
}

uint32_t PlaceHorizontalSync(const TvObjectData& tv, uint32_t width, uint32_t total) {
  constexpr uint32_t kEightBitFormat = 2;
  constexpr uint32_t kEightBitSyncStart = 352;
  using namespace tv::crtc_h_totals;
  namespace sync = tv::crtc_h_sync;
  const TvRegister syncRegister = CrtcTiming(tv) + tv::crtc_timing::kHorizontalSync;
  const uint32_t totals = tv.Read(CrtcTiming(tv));
  const uint32_t start = MoveSync(sync::Start::Get(tv.Read(syncRegister)), (Display::Get(totals) + 1) * 8,
                                  (Total::Get(totals) + 1) * 8, width, total);
  if (!tv.Is(TV_CLASS_LEGACY)) return start;

  const bool fixed = !tv.modeState.overscan && tv::PixelFormat::Get(tv.Read(tv::kCrtcControl[0])) == kEightBitFormat;
  const uint32_t placed = fixed ? std::max(kEightBitSyncStart, width) : start;
  const uint32_t characters = placed < total ? std::min((total - placed) / 16, 15u) : 0;
  tv.Modify(syncRegister, tv.Is(TV_CLASS_LEGACY_B) ? sync::Width::kMask : sync::NarrowWidth::kMask,
            characters << sync::Width::kShift);
  return placed;
}

uint32_t PlaceVerticalSync(const TvObjectData& tv) {
  using namespace tv::crtc_v_totals;
  const uint32_t totals = tv.Read(CrtcTiming(tv) + tv::crtc_timing::kVerticalTotals);
  const uint32_t start = tv::crtc_v_sync::Start::Get(tv.Read(CrtcTiming(tv) + tv::crtc_timing::kVerticalSync));
  return MoveSync(start, Display::Get(totals) + 1, Total::Get(totals) + 1, tv.modeState.height,
                  tv.modeState.totals.vertical);
}

void AdjustController(const TvObjectData& tv) {
  if (tv.adjustController == nullptr) return;
  const TvModeState& state = tv.modeState;
  const TvControllerClock& clock = tv.timing.crtcPll;
  const uint32_t scale = RunsAtDoubleWidth(tv) ? 2 : 1;
  const uint32_t hTotal = state.totals.horizontal * scale;
  const bool ownPll = tv.Is(TV_CLASS_MAPPED) || tv.Is(TV_CLASS_INDEXED);

  DisplayTimingAdjust adjust;
  adjust.hTotal = hTotal / 8 - 1;
  adjust.vTotal = state.totals.vertical - 1;
  if (state.width != 400 || state.height != 600) {
    if (!tv.Is(TV_CLASS_MAPPED)) adjust.hSyncStart = PlaceHorizontalSync(tv, state.width * scale, hTotal);
    adjust.vSyncStart = PlaceVerticalSync(tv);
  }
  adjust.referenceDivider = clock.pll.reference * (tv.IsModern() && !ownPll ? clock.FullPost() : 1);
  adjust.feedbackDivider = clock.pll.feedback;
  adjust.postDivider = state.PixelRepeat() * (ownPll ? clock.FullPost() : 1);
  tv.adjustController(tv.adjustContext, tv.controller, adjust);
}

void WriteIndexedClocks(const TvObjectData& tv) {
  const TvPllResult& pll = tv.timing.tvPll;
  tv.Write(tv::kIndexedPllReference, pll.reference);
  tv.Write(tv::kIndexedPllFeedback, pll.feedback);
  AdjustController(tv);
  using FeedbackNinthBit = Bit<8>;
  tv.Write(tv::kIndexedPllControl, tv::kIndexedPllControlByController[tv.controller] |
                                       tv::IndexedPllFeedbackHigh::Encode(FeedbackNinthBit::Get(pll.feedback)));
}

void WriteExternalTotals(const TvObjectData& tv) {
  const TvModeState& state = tv.modeState;
  namespace h = tv::crtc_h_totals;
  namespace v = tv::crtc_v_totals;
  tv.Write(tv::kExternalCrtcTiming,
           h::Display::Encode(state.width / 8 - 1) | h::Total::Encode(state.totals.horizontal / 8 - 1));
  tv.Write(tv::kExternalCrtcTiming + tv::crtc_timing::kVerticalTotals,
           v::Display::Encode(state.height - 1) | v::Total::Encode(state.totals.vertical - 1));
}

// A controller counts its total in characters; the pixels left over are added by stretching its clock.
void TvWriteSyncSelect(const TvObjectData& tv) {
  using Remainder = BitField<2, 0>;
  const uint32_t pixels = tv.modeState.totals.horizontal * (RunsAtDoubleWidth(tv) ? 2 : 1);
  if (tv.Is(TV_CLASS_MAPPED) || tv.Is(TV_CLASS_LEGACY)) {
    const bool second = tv.controller == 1 && (tv.Is(TV_CLASS_MAPPED) || tv.IsFamily(8));
    return tv.WriteField<Remainder>(tv::kHTotalRemainder[second], pixels);
  }

  using namespace tv::external_sync_select;
  if (!tv.Is(TV_CLASS_INDEXED)) return tv.WriteField<Remainder>(kRegister, pixels);
  const uint32_t shift = tv.controller == 1 ? 18 : 0;
  tv.Modify(kRegister, Remainder::kMask << shift | (tv.standard == TvStandard::kPal ? kNtscOnly : 0),
            Remainder::Encode(pixels) << shift);
}

// An indexed encoder's chip has one set of registers for both controllers, and a bit that selects between them.
void TvSelectCrtc(const TvObjectData& tv, TvSavedRegisters& saved) {
  using namespace tv::crtc_select;
  tv.Modify(tv::kReg297, tv::kReg297Cleared, tv::kReg297Set);
  saved.Modify(kRegister, kSecondController, tv.controller == 1 ? kSecondController : 0);
}

// The encoder takes its cues from coloured borders of the controller's picture.
void TvWriteDacRouting(const TvObjectData& tv) {
  using namespace tv::dac_routing;
  const bool packed = tv.Is(TV_CLASS_LEGACY) || tv.IsFamily(4);
  const uint32_t colour = tv.Has(TvFlag::kOwnClocks) && !tv.modeState.decimation ? kOwnClockColour : kColour;
  const TvRegister first = !packed ? kMapped : kPacked[tv.IsFamily(4) && tv.controller == 1];

  TvSavedRegisters saved(tv, {});
  if (tv.Is(TV_CLASS_INDEXED)) TvSelectCrtc(tv, saved);
  tv.Write(first, packed ? colour : Colour::Encode(colour));
  tv.Write(first + 1, packed ? kPackedWord : kMappedSecondWord);
  tv.Write(first + 2, packed ? kPackedWord : kMappedThirdWord);
}

void TvWriteLegacyControl(const TvObjectData& tv) {
  namespace link = tv::legacy_link_control;
  namespace source = tv::legacy_source_control;
  tv.WriteField<link::Settings>(link::kRegister, link::kFixed |
                                                     (tv.modeState.decimation ? 0 : link::kWithoutDecimation) |
                                                     (tv.IsFamily(8) ? link::kFamily8 : 0));
  if (!tv.IsFamily(8)) return;
  const bool halved = tv.modeState.width == 512 && tv.modeState.height == 768;
  tv.Modify(source::kRegister, source::kSettings,
            source::Controller::Encode(tv.controller) | (halved ? source::kHalveWidth : 0));
}

}  // namespace

void TvWriteClocks(const TvObjectData& tv) {
  if (tv.Is(TV_CLASS_INDEXED)) {
    WriteIndexedClocks(tv);
  } else {
    TvWriteClockSetup(tv);
    AdjustController(tv);
    if (tv.Is(TV_CLASS_LEGACY_B)) TvRouteControllerClock(tv);
  }
  if (tv.Has(TvFlag::kOwnClocks) && !tv.Is(TV_CLASS_LEGACY)) WriteExternalTotals(tv);

  TvWriteSyncSelect(tv);
  if (tv.Is(TV_CLASS_LEGACY_B)) {
    TvWriteLegacyControl(tv);
  } else if (!tv.Is(TV_CLASS_LATE)) {
    TvWriteDacRouting(tv);
  }
}

}  // namespace zrv::mini
