// Switches the two DACs, and the monitors on them, on and off.
#include "kernel/miniport/outputs/crt/crt_object.h"

namespace zrv::mini {
namespace {

// The BIOS is called before the DAC goes off and after it has come on, so the DAC has not yet been
// shut down, or is already up, during either call.
void SwitchPrimaryOutput(const CrtObjectData& crt, bool on, SwitchReason reason) {
  using namespace bios_output_state;
  LibraryServiceContext& service = *crt.service;
  if (!on && crt.biosControlsOutputs) JqhCallPanelBios(service, VOX_DISPLAY_CRT, false, reason);
  CrtSetPrimaryDacPower(crt, crt.controller, on);
  if (crt.Has(CrtCap::kMirrorStateForBios)) {
    on ? MpSetRegisterBits(service, kRegister, kCrtOn) : MpClearRegisterBits(service, kRegister, ~kCrtOn);
  }
  if (on && crt.biosControlsOutputs) JqhCallPanelBios(service, VOX_DISPLAY_CRT, true, reason);
}

void SwitchExternalDac(const CrtObjectData& crt, bool on) {
  if (on) {
    crt.ClearBits(primary_dac::kRegister, primary_dac::kTvOutput);
    crt.SetBits(transmitter::kExternal, transmitter::kPortEnable | transmitter::kPortSingleRate);
  } else {
    // Only the port is disabled; the single-rate bit and the primary DAC's TV bit stay as the last
    // switch-on left them.
    crt.ClearBits(transmitter::kExternal, transmitter::kPortEnable);
  }
}

void SwitchOutput(CrtObjectData& crt, bool on, SwitchReason reason) {
  if (crt.type == VOX_DISPLAY_CRT) {
    SwitchPrimaryOutput(crt, on, reason);
  } else if (crt.externalSecondDac) {
    SwitchExternalDac(crt, on);
  } else {
    CrtSetSecondDacPower(crt, on);
    // Only this branch records its state: secondDacOn says nothing about the primary DAC or an
    // external one.
    crt.secondDacOn = on;
  }
}

void DriveHigh(const CrtObjectData& crt, const GpioBank& bank, uint32_t pin) {
  for (ChipRegister reg : {bank.select, bank.drive, bank.value}) crt.SetBits(reg, pin);
}

}  // namespace

void CrtSetPrimaryDacPower(const CrtObjectData& crt, uint32_t controller, bool on) {
  using namespace crtc_ext_control;
  // On a chip without the bit this is 0, so the same Modify calls work there and leave the bit
  // alone.
  const uint32_t onBit = crt.Has(CrtCap::kDacOnBit) ? kDacOn : 0;
  if (on) {
    // The component encoder on this DAC hangs on the first input, whichever controller feeds it.
    const bool fromSecond = controller == 1 && (crt.type != VOX_DISPLAY_CV || crt.componentOnSecondDac);
    crt.AssignBits(dac_routing::kRegister, dac_routing::kPrimaryFromSecondCrtc, fromSecond);
    crt.Modify(kRegister, kSyncsOff | kDisplayOff | kDacBlank, onBit);
  } else {
    // Switching off blanks the DAC but does not touch the bits for the syncs and the display,
    // which switching on clears.
    crt.Modify(kRegister, onBit, kDacBlank);
  }
  crt.AssignBits(primary_dac::kRegister, primary_dac::kPowerDown, !on);
  if (crt.Has(CrtCap::kDacChannelPower)) crt.AssignBits(dac_macro::kRegister, dac_macro::kChannelsOff, !on);
  // An idle DAC goes back to the first controller as its source, so no routing to the second one
  // is left behind.
  if (!on) crt.ClearBits(dac_routing::kRegister, dac_routing::kPrimaryFromSecondCrtc);
}

void CrtSetSecondDacPower(const CrtObjectData& crt, bool on) {
  using namespace crtc_control;
  const uint32_t onBit = crt.Has(CrtCap::kDacOnBit) ? kSecondDacOn : 0;
  if (on) {
    // The connector is switched over before the DAC is unblanked and powered, so the signal finds
    // its way to the monitor from the start.
    CrtSwitchDacToMonitor(crt);
    crt.Modify(kSecondCrtc.control, kSecondDacBlank | kSecondDisplayOff | kSecondHSyncOff | kSecondVSyncOff, onBit);
    crt.ClearBits(tv_dac::kRegister, tv_dac::kPowerDown);
    return;
  }
  // Blanking happens whatever the standard; only the power-down below depends on it.
  crt.Modify(kSecondCrtc.control, onBit, kSecondDacBlank);
  // In any other standard the DAC belongs to the TV.
  if (crt.ReadField<tv_dac::Standard>(tv_dac::kRegister) == tv_dac::kStandardCrt) {
    crt.SetBits(tv_dac::kRegister, tv_dac::kPowerDown);
  }
}

// With kNone neither pin is touched. The pins are only driven high here, and switching the DAC off
// does not reverse that.
void CrtSwitchDacToMonitor(const CrtObjectData& crt) {
  constexpr uint32_t kPadPin = 1u << 0;
  constexpr uint32_t kMediaPin = 1u << 19;
  if (crt.dacSwitchPin == DacSwitchPin::kOnPadBank) DriveHigh(crt, kPadGpio, kPadPin);
  if (crt.dacSwitchPin == DacSwitchPin::kOnMediaBank) DriveHigh(crt, kMediaGpio, kMediaPin);
}

void CrtEnableOutput(CrtObjectData& crt, uint32_t controller) {
  // Must be stored first, because SwitchPrimaryOutput routes the DAC from this field.
  crt.controller = controller;
  SwitchOutput(crt, true, SwitchReason::kRouting);
}

void CrtDisableOutput(CrtObjectData& crt, uint32_t) { SwitchOutput(crt, false, SwitchReason::kRouting); }

// A state that is neither on nor low-power is ignored. The reason passed along matters only to the
// BIOS calls for the primary output.
void CrtSetPowerState(CrtObjectData& crt, uint32_t state) {
  if (state == dpms_state::kOn || IsLowPowerState(state)) {
    SwitchOutput(crt, state == dpms_state::kOn, SwitchReason::kPowerState);
  }
}

// An external DAC is also of type CRT2, so it has to be tested before the plain CRT2 case. The
// last two branches serve component video, on the second or the primary DAC.
void CrtBlank(const CrtObjectData& crt, uint32_t, bool blank) {
  if (crt.type == VOX_DISPLAY_CRT) {
    crt.AssignBits(crtc_ext_control::kRegister, crtc_ext_control::kDacBlank, blank);
  } else if (crt.IsOnExternalDac()) {
    crt.AssignBits(transmitter::kExternal, transmitter::kBlank, blank);
  } else if (crt.type == VOX_DISPLAY_CRT2) {
    crt.AssignBits(kSecondCrtc.control, crtc_control::kSecondDacBlank, blank);
  } else if (crt.componentOnSecondDac) {
    // This bit has the opposite sense to the other blank bits, hence the negation.
    crt.AssignBits(tv_dac::kRegister, tv_dac::kUnblank, !blank);
  } else {
    crt.AssignBits(primary_dac::kRegister, primary_dac::kBlank, blank);
  }
}

}  // namespace zrv::mini
