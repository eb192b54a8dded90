// The LVDS clock is spread either by a chip on the board or by a PLL of our own that shadows the pixel PLL.
#include "kernel/miniport/jqh/fixed_point.h"
#include "kernel/miniport/outputs/lcd/lcd_object.h"

namespace zrv::mini {
namespace {

// Starts, stops and reroutes the spreading of the LVDS clock for the power sequences. Starting
// picks a register pattern by clock source, spread type and, for a board chip, the controller. Our
// own PLL is programmed from the pixel PLL's present dividers, so those must already hold the
// mode's values. Starting and stopping need the panel off, while rerouting changes only routing
// bits and suits a lit panel.
struct PathSetting {
  uint32_t clear;
  uint32_t set;
};

// For lvds_spread::kRegister, first with down spread and then with centre spread.
constexpr PathSetting kBoardChipPaths[kMaxControllers][2] = {
    {{0x024, 0xFDA}, {0x404, 0xBFA}},
    {{0x020, 0xFDE}, {0xF00, 0xBFE}},
};
// Indexed by IsCentred alone, because our own PLL selects its controller in the modulation
// register.
constexpr PathSetting kOwnPllPaths[2] = {{0x042, 0xFB8}, {0xFFA, 0xBF8}};

namespace own_pll {
constexpr uint32_t kUpdateAtSync = 1u << 18;  // spread_pll::kControl
using Fifths = BitField<14, 12>;              // spread_pll::kDividers
constexpr uint32_t kFractionEnable = 1u << 15;
// spread_pll::kModulation
constexpr uint32_t kFromSecondCrtc = 1u << 1;
using StepSize = BitField<3, 2>;
using Rate = BitField<7, 4>;
using DepthFifths = BitField<11, 8>;
using Depth = BitField<17, 12>;
constexpr uint32_t kKept = 0xFFFC0880;
}  // namespace own_pll

bool IsCentred(const LcdObjectData& lcd) { return (lcd.panel.clockFlags & BiosPanelInfo::kCentreSpread) != 0; }
bool UsesOwnPll(const LcdObjectData& lcd) { return (lcd.panel.clockFlags & BiosPanelInfo::kSpreadPll) != 0; }

// The spread clock may drive the whole controller only while the panel has that to itself.
bool WantsJitterPath(const LcdObjectData& lcd) {
  // Any other display on the controller rules the path out, and so does a vector still at 0
  // because no extended mode set has stored one.
  return lcd.Has(LcdRule::kJitterPath) && (lcd.displayVector & kAllDisplayTypes) == VOX_DISPLAY_LCD;
}

void SetPath(const LcdObjectData& lcd, PathSetting path) { lcd.Modify(lvds_spread::kRegister, path.clear, path.set); }

void ProgramOwnPll(const LcdObjectData& lcd) {
  using namespace own_pll;
  namespace dividers = pixel_pll_dividers;
  const CrtcRegisters& crtc = Crtc(lcd.controller);
  const uint32_t pixelDividers = lcd.Read(crtc.pllDividers);
  // Taken from the pixel PLL together with the post divider, so that both PLLs run at the same
  // basic rate.
  const uint32_t reference = lcd.ReadField<pixel_pll_reference::Divider>(crtc.pllReference);

  // A down spread swings half as far, about a centre that much lower.
  const FixedPoint amount{lcd.panel.spreadAmount};
  FixedPoint feedback{dividers::Feedback::Get(pixelDividers)};
  // With an amount of 100 and a feedback of 50, a down spread lowers the centre to 50 * 99.5 / 100
  // = 49.75 and swings by about 0.25, so its peak stays near 50. A centre spread keeps 50 and
  // swings by 0.5.
  if (!IsCentred(lcd)) feedback = feedback * (FixedPoint{100} - amount / FixedPoint{200}) / FixedPoint{100};
  const FixedPoint depth = amount * feedback / FixedPoint{IsCentred(lcd) ? 10000u : 20000u};

  // Takes the PLL out of reset and sleep before its dividers are loaded.
  lcd.Modify(spread_pll::kControl, spread_pll::kResetAndSleep, kUpdateAtSync);
  lcd.Modify(spread_pll::kReference, pixel_pll_reference::Divider::kMask, reference | pixel_pll_reference::kUpdate);
  // Gives the new reference divider time to take effect before the feedback divider follows.
  StallMilliseconds(1);
  lcd.Modify(spread_pll::kDividers, dividers::Feedback::kMask | Fifths::kMask | dividers::PostCode::kMask,
             dividers::Feedback::Encode(feedback.integer) | Fifths::Encode(JqhLevelOfValue(feedback.fraction)) |
                 kFractionEnable | (pixelDividers & dividers::PostCode::kMask));
  SetPath(lcd, kOwnPllPaths[IsCentred(lcd)]);
  // Modulation comes last, after the dividers and the path are set.
  JqhWritePllRegister(lcd, spread_pll::kModulation,
                      Depth::Encode(depth.integer) | DepthFifths::Encode(JqhLevelOfValue(depth.fraction)) |
                          Rate::Encode(lcd.panel.spreadRate) | StepSize::Encode(lcd.panel.spreadStep) |
                          (lcd.controller == 1 ? kFromSecondCrtc : 0) | spread_pll::kModulate,
                      kKept);
}

}  // namespace

void LcdStartSpreadSpectrum(const LcdObjectData& lcd) {
  const QuietPanelPath quiet(lcd, lcd.controller);
  // Cleared before the spread source is reprogrammed, and set again below only if the panel has
  // the controller to itself.
  lcd.ClearBits(lvds_pll::kRegister, lvds_pll::kJitterPath);
  if (UsesOwnPll(lcd)) {
    ProgramOwnPll(lcd);
  } else {
    SetPath(lcd, kBoardChipPaths[lcd.controller == 1][IsCentred(lcd)]);
  }
  if (WantsJitterPath(lcd)) {
    // The direct path and the jitter path are alternatives, so one is cleared before the other is
    // set.
    lcd.ClearBits(lvds_spread::kRegister, lvds_spread::kDirectPath);
    lcd.SetBits(lvds_pll::kRegister, lvds_pll::kJitterPath);
  }
}

void LcdStopSpreadSpectrum(const LcdObjectData& lcd) {
  const QuietPanelPath quiet(lcd, lcd.controller);
  if (lcd.Has(LcdRule::kJitterPath)) lcd.ClearBits(lvds_pll::kRegister, lvds_pll::kJitterPath);
  // Our own PLL is reset as a whole, while for a board chip it is enough to clear the enable bit.
  if (UsesOwnPll(lcd)) {
    JqhResetPanelPll(lcd);
  } else {
    lcd.ClearBits(lvds_spread::kRegister, lvds_spread::kEnable);
  }
}

void LcdRerouteSpreadSpectrum(const LcdObjectData& lcd) {
  // The source follows the controller, and the PLL's dividers and modulation are left alone.
  lcd.AssignBits(lvds_spread::kRegister, lvds_spread::kFromSecondCrtc, lcd.controller == 1);
  if (!lcd.Has(LcdRule::kJitterPath)) return;
  // Both bits come from the same test with opposite sense, so exactly one path is selected after
  // the two writes.
  lcd.AssignBits(lvds_pll::kRegister, lvds_pll::kJitterPath, WantsJitterPath(lcd));
  lcd.AssignBits(lvds_spread::kRegister, lvds_spread::kDirectPath, !WantsJitterPath(lcd));
  // Reading back makes sure that the writes have reached the chip before returning.
  lcd.Read(lvds_spread::kRegister);
}

}  // namespace zrv::mini
