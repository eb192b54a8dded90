/*
 * Points the transmitters and DACs at the controller that is to feed them, by editing source
 * fields in their control registers. JqhRouteOutputs reads the controller's stored state and
 * handles each kind of display in its vector separately, so one call can connect several outputs.
 * Chip flags decide which register and which encoding a route uses, and on chips with a single
 * controller most source choices fall away. Digital outputs can also be routed on their own, from
 * a display vector that the caller supplies.
 */
#include "kernel/miniport/jqh/output_routing.h"

#include <algorithm>

namespace zrv::mini {
namespace {

// Chips with a source field take the controller's number or the scaler's code. Older-style chips
// with two controllers have a single bit, which cannot express the scaler, so scaled is ignored
// there. With neither flag there is nothing to choose and the register is left alone.
void SelectTransmitterSource(const JqhObjectData& jqh, ChipRegister control, uint32_t controller, bool scaled) {
  if (jqh.Has(JqhChipFlag::kSourceSelect)) {
    jqh.WriteField<transmitter::Source>(control, scaled ? transmitter::kSourceScaler : controller);
  } else if (jqh.Has(JqhChipFlag::kTwoControllers)) {
    jqh.AssignBits(control, transmitter::kFromSecondCrtc, controller != 0);
  }
}

void RoutePrimaryDac(const JqhObjectData& jqh, uint32_t controller) {
  if (!jqh.Has(JqhChipFlag::kTwoControllers)) return;
  jqh.AssignBits(dac_routing::kRegister, dac_routing::kPrimaryFromSecondCrtc, controller != 0);
}

// The second DAC shows either the controller's pixels or what the TV encoder makes of them.
void RouteSecondDac(const JqhObjectData& jqh, uint32_t controller, bool throughEncoder) {
  if (!jqh.Has(JqhChipFlag::kTwoControllers)) return;
  // On these chips the second DAC is fed through the external transmitter, so that selector is set
  // and the DAC routing registers below are not touched.
  if (jqh.Has(JqhChipFlag::kExternalSecondDac)) {
    SelectTransmitterSource(jqh, transmitter::kExternal, controller, false);
    return;
  }
  jqh.AssignBits(dac_routing::kRegister, dac_routing::kSecondDacIsCrt, !throughEncoder);
  if (jqh.Has(JqhChipFlag::kSourceSelect)) {
    jqh.WriteField<output_select::TvDacSource>(output_select::kRegister, controller);
  } else {
    // This bit names the first controller, so its sense is the reverse of the second-controller
    // bits elsewhere: it is set for controller 0.
    jqh.AssignBits(second_dac_source::kRegister, second_dac_source::kFirstCrtc, controller == 0);
  }
}

void PrepareSecondDacForCrt(const JqhObjectData& jqh) {
  uint32_t control = tv_dac::Standard::With(jqh.Read(tv_dac::kRegister), tv_dac::kStandardCrt);
  // A calibration already in the register is kept unless the chip asks for it to be replaced every
  // time. Otherwise the field is taken from the saved control word. Standard and calibration then
  // reach the DAC in one write.
  if (tv_dac::Calibration::Get(control) == 0 || jqh.Has(JqhChipFlag::kAlwaysCalibrateDac)) {
    tv_dac::Calibration::Set(control, tv_dac::Calibration::Get(jqh.secondDacControl));
  }
  jqh.Write(tv_dac::kRegister, control);
}

bool HasFlatPanelRecord(const DisplayTimingRecords* displays) {
  return displays != nullptr && std::ranges::any_of(*displays, [](const DisplayTimingRecord& record) {
           return record.displayType == VOX_DISPLAY_DFP || record.displayType == VOX_DISPLAY_DFP2;
         });
}

// One revision of the scaler is a pixel short on each line when it stretches these widths to 1280.
void CorrectScalerClockSlip(const JqhObjectData& jqh, const DisplayTimingRecords* displays) {
  const CrtcState& state = jqh.State(0);
  const bool expanding = (state.displayVector & display_request::kExpansion) != 0;
  // While expanding, a missing flat-panel record or a panel width other than 1280 leaves the slip
  // as it stands. Without expansion the code goes on and writes 0, which removes an earlier
  // correction. Expanding 1152 to 1280 writes 1; expanding 1024 writes 0.
  if (expanding && (!HasFlatPanelRecord(displays) || jqh.dfpSize.width != 1280)) return;
  const bool slip = expanding && (state.mode.width == 640 || state.mode.width == 1152);
  jqh.WriteField<pixel_clock_control::Slip>(kFirstCrtc.clockControl, slip ? 1 : 0);
}

}  // namespace

void JqhClearBiosRouting(const JqhObjectData& jqh) {
  jqh.ClearBits(transmitter::kInternal, transmitter::kShadowLock);
  jqh.ClearBits(panel_scaler::kControl, panel_scaler::kAutoCentre);
  jqh.ClearBits(primary_dac::kRegister, primary_dac::kPaletteMask | primary_dac::kPowerDown);
}

void JqhRouteDigitalOutput(const JqhObjectData& jqh, uint32_t controller, uint32_t displayVector) {
  // Expansion requested for the second controller is ignored, so its panels are fed directly.
  const bool scaled = controller == 0 && (displayVector & display_request::kExpansion) != 0;
  if ((displayVector & VOX_DISPLAY_DFP) != 0) SelectTransmitterSource(jqh, transmitter::kInternal, controller, scaled);
  if ((displayVector & VOX_DISPLAY_DFP2) != 0) SelectTransmitterSource(jqh, transmitter::kExternal, controller, scaled);
}

void JqhRouteOutputs(const JqhObjectData& jqh, uint32_t controller, const DisplayTimingRecords* displays) {
  const CrtcState& state = jqh.State(controller);

  if (state.Drives(kFlatPanelDisplays)) {
    jqh.Modify(kFirstCrtc.shadowHSync, crtc_hsync::StartPixel::kMask, state.timing.panelSyncAdjust);
    if (controller == 0 && jqh.Has(JqhFeature::kScalerClockSlip)) CorrectScalerClockSlip(jqh, displays);
    JqhRouteDigitalOutput(jqh, controller, state.displayVector);
  }
  if (state.Drives(VOX_DISPLAY_LCD)) {
    jqh.WriteField<lvds_control::SyncAdjust>(lvds_control::kRegister, state.timing.panelSyncAdjust);
    jqh.AssignBits(lvds_control::kRegister, lvds_control::kFromSecondCrtc, controller != 0);
  }
  if (state.Drives(VOX_DISPLAY_CRT)) RoutePrimaryDac(jqh, controller);
  if (state.Drives(VOX_DISPLAY_CRT2)) {
    // With an external second DAC, the built-in DAC's standard and calibration play no part.
    if (!jqh.Has(JqhChipFlag::kExternalSecondDac)) PrepareSecondDacForCrt(jqh);
    RouteSecondDac(jqh, controller, false);
  }
  if (state.Drives(VOX_DISPLAY_TV)) {
    // None of our rasters needs a slip; the TV object asks for the clock that its encoder wants.
    jqh.WriteField<pixel_clock_control::Slip>(Crtc(controller).clockControl, 0);
    RouteSecondDac(jqh, controller, true);
  }
  if (state.Drives(VOX_DISPLAY_CV)) {
    // Component video has no output of its own: it borrows the second DAC, bypassing the TV
    // encoder, or else the primary DAC.
    if (jqh.Has(JqhChipFlag::kComponentOnSecondDac)) {
      RouteSecondDac(jqh, controller, false);
    } else {
      RoutePrimaryDac(jqh, controller);
    }
  }
}

}  // namespace zrv::mini
