// Switches and blanks the built-in panel.
#include <tuple>

#include "kernel/miniport/outputs/lcd/lcd_object.h"

namespace zrv::mini {
namespace {

// Switches the panel by one of three routes, which SwitchPanel picks for enabling, disabling and
// power states alike: the panel BIOS, the external digital port, or the LVDS sequences here. The
// stored controller decides which CRTC feeds the panel, so it must be set before power comes on.
// Spread spectrum starts before LVDS is switched on and stops after it is off.
constexpr uint32_t kBlankDelayMs = 2;
constexpr uint32_t kSpreadPulseMs = 5;
constexpr uint32_t kBacklightDelayMs = 25;

bool HasFormatFlag(const LcdObjectData& lcd, uint8_t flag) { return (lcd.panel.format & flag) != 0; }

bool IsLidOpen(const LcdObjectData& lcd) {
  constexpr uint32_t kUpdateLidState = 0x0700;
  // The BIOS call has to come first, as it updates the lid bit that is read next.
  JqhCallBios(*lcd.service, display_bios_function::kDisplayQuery, kUpdateLidState);
  return !lcd.AnySet(bios_driver_state::kRegister, bios_driver_state::kLidClosed);
}

// Without the rule the lid is not consulted, which also saves the BIOS call.
bool MayLight(const LcdObjectData& lcd) { return !lcd.Has(LcdRule::kFollowLid) || IsLidOpen(lcd); }

void SwitchExternalPort(const LcdObjectData& lcd, bool on) {
  using namespace transmitter;
  // Switching off leaves only kBlank of the three bits, so the port also goes back to the first
  // CRTC.
  const uint32_t running = kEnable | (lcd.controller == 1 ? kFromSecondCrtc : 0);
  lcd.Modify(kExternal, kBlank | kEnable | kFromSecondCrtc, on ? running : kBlank);
}

void SwitchPanel(const LcdObjectData& lcd, bool on, SwitchReason reason) {
  // Tested first, so BIOS control takes precedence for a panel on the external port too.
  if (lcd.biosControlsOutputs) {
    JqhCallPanelBios(*lcd.service, VOX_DISPLAY_LCD, on, reason);
  } else if (!lcd.panel.lvds) {
    SwitchExternalPort(lcd, on);
  } else if (on) {
    LcdPowerLvdsUp(lcd);
  } else {
    LcdPowerLvdsDown(lcd);
  }
}

void WaitForVerticalBlank(const LcdObjectData& lcd, uint32_t controller) {
  // A controller that is off would never reach its blanking period. The poll's result is ignored,
  // so blanking goes ahead either way.
  if (!lcd.AnySet(kFirstCrtc.control, crtc_control::kExtendedDisplay) || !lcd.IsControllerOn(controller)) return;
  std::ignore = PollUntil([&] { return lcd.AnySet(Crtc(controller).status, crtc_status::kVerticalBlank); });
}

}  // namespace

void LcdPowerLvdsUp(const LcdObjectData& lcd) {
  using namespace lvds_control;
  const bool spread = lcd.panel.spreadAmount != 0;
  const bool wasOn = lcd.AnySet(kRegister, kOn);
  // A full start needs the panel off, so a lit one only has its spread clock rerouted.
  if (spread) wasOn ? LcdRerouteSpreadSpectrum(lcd) : LcdStartSpreadSpectrum(lcd);
  lcd.AssignBits(kRegister, kFromSecondCrtc, lcd.controller == 1);
  if (!wasOn) lcd.SetBits(kRegister, kOn | kEnable);

  if (spread && HasFormatFlag(lcd, BiosPanelInfo::kPulseSpreadStart)) {
    lcd.SetBits(lvds_spread::kRegister, lvds_spread::kStartPulse);
    StallMilliseconds(kSpreadPulseMs);
    lcd.ClearBits(lvds_spread::kRegister, lvds_spread::kStartPulse);
  }
  // A backlight that is already lit needs neither the delay nor the write.
  if (lcd.AnySet(kRegister, kBacklight)) return;
  if (HasFormatFlag(lcd, BiosPanelInfo::kSlowBacklight)) StallMilliseconds(kBacklightDelayMs);
  lcd.SetBits(kRegister, kBacklight);
}

void LcdPowerLvdsDown(const LcdObjectData& lcd) {
  using namespace lvds_control;
  constexpr uint32_t kLvdsClockGating = 1u << 14;
  if (lcd.AnySet(kRegister, kOn)) {
    {
      // The scope ends before the power-down wait, so the clock gating is overridden only for this
      // write and its read-backs.
      const ScopedBits ungated(lcd, kSecondCrtc.clockSource, kLvdsClockGating);
      lcd.ClearBits(kRegister, kOn);
      // The write must have landed before the clock may stop again.
      lcd.Read(kRegister);
      lcd.Read(kRegister);
    }
    JqhWaitPanelPowerDown(lcd.panel);
  }
  if (lcd.panel.spreadAmount != 0) LcdStopSpreadSpectrum(lcd);
  lcd.ClearBits(kRegister, kFromSecondCrtc);
}

bool LcdIsPanelOn(const LcdObjectData& lcd) {
  return lcd.panel.lvds ? lcd.AnySet(lvds_control::kRegister, lvds_control::kOn)
                        : lcd.AnySet(transmitter::kExternal, transmitter::kEnable);
}

// Unlike MayLight, this asks for the lid whatever the rules say, so a connected panel under a
// closed lid is not detected.
bool LcdDetect(const LcdObjectData& lcd) {
  return lcd.AnySet(bios_connected::kRegister, bios_connected::kLcd) && IsLidOpen(lcd);
}

void LcdEnableOutput(LcdObjectData& lcd, uint32_t controller) {
  lcd.controller = controller;
  // With kFollowLid and a closed lid, enabling actively switches the panel off.
  SwitchPanel(lcd, MayLight(lcd), SwitchReason::kRouting);
}

void LcdDisableOutput(const LcdObjectData& lcd, uint32_t) { SwitchPanel(lcd, false, SwitchReason::kRouting); }

void LcdSetPowerState(const LcdObjectData& lcd, uint32_t state) {
  if (IsLowPowerState(state)) {
    SwitchPanel(lcd, false, SwitchReason::kPowerState);
  } else if (state == dpms_state::kOn && MayLight(lcd)) {
    // Here a closed lid under kFollowLid leaves the panel as it is.
    SwitchPanel(lcd, true, SwitchReason::kPowerState);
  }
}

void LcdBlank(const LcdObjectData& lcd, uint32_t controller, bool blank) {
  using namespace lvds_control;
  WaitForVerticalBlank(lcd, controller);
  if (!lcd.panel.lvds) {
    lcd.AssignBits(transmitter::kExternal, transmitter::kBlank, blank);
    return;
  }
  lcd.AssignBits(kRegister, kBlank, blank);
  if (!blank) return;
  if (HasFormatFlag(lcd, BiosPanelInfo::kSlowBacklight)) lcd.ClearBits(kRegister, kBacklight);
  // Reached only when an LVDS panel is being blanked, so unblanking never waits.
  if (lcd.Has(LcdRule::kBlankDelay)) StallMilliseconds(kBlankDelayMs);
}

}  // namespace zrv::mini
