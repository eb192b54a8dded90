/*
 * Keeps one gamma value per colour channel in step between the sliders, the value texts, the
 * display controller and the registry. A slider move or a reset changes currentGamma, refreshes
 * the texts, sends a new ramp at once and marks the page changed; Apply writes the values to the
 * registry and makes them appliedGamma, to which Cancel returns. The controller index in
 * AdjustState decides both where the ramp goes and which registry names are used, so the adapter
 * has to be queried before stored values are read.
 */
#include "controlpanel/adjust/gamma.h"

#include <commctrl.h>
#include <wingdi_paint.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controlpanel/adjust/adjust_state.h"
#include "controlpanel/shared/page_window.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

// Slider units are hundredths of a gamma value, so 30 to 400 stands for 0.3 to 4.0 and has to stay
// in line with kGammaLowest and kGammaHighest.
enum : int {
  kSliderLowest = 30,
  kSliderHighest = 400,
  kSliderTicks = 25,
  kSliderPage = 30,
  kSliderNeutral = 100,
};

enum : UINT { kHelpBaseString = 1, kHelpNameString = 8 };

constexpr std::array<const char*, 3> kValueStems = {"DisplayGammaValueR", "DisplayGammaValueG", "DisplayGammaValueB"};
constexpr std::array<COLORREF, 3> kSwatchColours = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
constexpr std::array<int, 3> kLabels = {1056, 1077, 1078};

float Clamped(float value) { return std::clamp(value, kGammaLowest, kGammaHighest); }
// The cast drops what is left below a hundredth: 1.256 gives position 125, while currentGamma
// keeps the finer value.
int SliderPosition(float value) { return static_cast<int>(value * 100.0f); }

std::string ValueText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

void PageBuildGammaRamp(VoxGammaRecord8& record, const GammaValues& gamma) {
  for (int i = 0; i < 256; ++i) {
    const double x = i * (1.0 / 255.0);
    std::array<uint8_t, 3> out{};
    for (size_t channel = 0; channel < 3; ++channel) {
      // Adding 0.5 makes the later cast round to nearest, and the clamp brings the top entry's
      // 255.5 back to 255. With gamma 2, entry 64 is the square root of 0.251 times 255, about
      // 127.75, and is stored as 128; with gamma 1 each entry equals its index. The gamma must not
      // be zero, which the lower limit of 0.3 ensures for clamped values.
      const double v = std::clamp(std::pow(x, 1.0 / gamma[channel]) * 255.0 + 0.5, 0.0, 255.0);
      out[channel] = static_cast<uint8_t>(v);
    }
    record.ramp[size_t(i)] = {out[0], out[1], out[2], 0};
  }
}

std::array<std::string, 3> PageGammaValueNames() {
  const PageAdjState& state = AdjustState();
  // The answer follows the last adapter query, so reading and writing agree only while the index
  // stays the same. Index 1 without a move gives DisplayGammaValueR1; index 1 after a move gives
  // DisplayGammaValueR.
  const bool second = state.gammaControllerIndex == 1 && !state.displaySwitched;
  std::array<std::string, 3> names;
  for (size_t channel = 0; channel < 3; ++channel)
    names[channel] = std::string(kValueStems[channel]) + (second ? "1" : "");
  return names;
}

GammaValues PageReadStoredGamma() {
  GammaValues gamma{kGammaNeutral, kGammaNeutral, kGammaNeutral};
  PageRegKey key;
  if (key.Open(kAdjustmentKey, KEY_READ) != ERROR_SUCCESS) return gamma;
  const std::array<std::string, 3> names = PageGammaValueNames();
  for (size_t channel = 0; channel < 3; ++channel) {
    DWORD bits = 0;
    if (!key.GetDword(names[channel].c_str(), bits)) continue;
    // The DWORD holds the float's bit pattern, not a scaled number: 1.0 is stored as 0x3F800000.
    const auto value = std::bit_cast<float>(static_cast<uint32_t>(bits));
    // Written this way, a stored NaN fails the test too.
    if (value >= kGammaLowest && value <= kGammaHighest) gamma[channel] = value;
  }
  return gamma;
}

bool PageWriteStoredGamma(const GammaValues& gamma) {
  PageRegKey key;
  if (key.Create(kAdjustmentKey) == 0) return false;
  const std::array<std::string, 3> names = PageGammaValueNames();
  bool written = true;
  for (size_t channel = 0; channel < 3; ++channel) {
    // SetDword stands before the && so that a failure on one channel does not keep the later ones
    // from being written.
    written = key.SetDword(names[channel].c_str(), std::bit_cast<uint32_t>(gamma[channel])) == ERROR_SUCCESS && written;
  }
  return written;
}

void GammaPageBase::DoDataExchange(pagekit::DataExchange& exchange) {
  SubclassEraselessTab(Item(kTabs));
  exchange.Check(kLinked, linked);
  for (size_t channel = 0; channel < 3; ++channel) {
    const int id = kRedText + static_cast<int>(channel);
    std::string text = ValueText(currentGamma[channel]);
    exchange.Text(id, text);
    if (exchange.Saving()) {
      char* end = nullptr;
      const float value = std::strtof(text.c_str(), &end);
      // The number has to take up the whole text: an empty text or "1.2x" leaves the channel as it
      // was, while 9 is accepted and becomes 4.
      if (end != text.c_str() && *end == '\0') currentGamma[channel] = Clamped(value);
    }
  }
  // The page paints the value texts itself, over the banner.
  for (int id = kRedText; id < kRedText + 3; ++id) {
    const RECT rect = ItemRectInClient(Window(), id);
    // The erase flag brings the banner back under the text; without it new digits would be drawn
    // over the old ones.
    InvalidateRect(Window(), &rect, TRUE);
  }
}

void GammaPageBase::GammaInitFirst() {
  PageAdjQueryAdapterState();
  // A tab a display, numbered from 1; with a single display to adjust the strip stays empty.
  if (const int displays = PageAdjCountDisplays(); displays > 1) {
    for (int display = 0; display < displays; ++display)
      PageInsertTab(Item(kTabs), display, std::to_string(display + 1));
  }
  PageChooseRegistryRoute();
  // Both sets start out equal, so Cancel has nothing to restore until a value changes.
  appliedGamma = currentGamma = PageReadStoredGamma();
}

void GammaPageBase::GammaInitRest() {
  helpFile = PageHelpFile(kHelpNameString);
  helpBase = std::atoi(ResourceString(kHelpBaseString).c_str());
  for (size_t channel = 0; channel < 3; ++channel) {
    const int id = kRedSliderPlace + static_cast<int>(channel);
    // Measured while the placeholder still exists, since its rectangle is gone once it is
    // destroyed.
    const RECT place = ItemRectInClient(Window(), id);
    // The slider takes the place and the number of its placeholder.
    if (const HWND placeholder = Item(id)) DestroyWindow(placeholder);
    sliders[channel] = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS,
                                       place.left, place.top, place.right - place.left, place.bottom - place.top,
                                       Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // A slider that could not be created stays null in the array, and the code that uses the array
    // has to allow for that.
    if (sliders[channel] == nullptr) continue;
    SendMessageA(sliders[channel], TBM_SETRANGE, TRUE, MAKELPARAM(kSliderLowest, kSliderHighest));
    SendMessageA(sliders[channel], TBM_SETTICFREQ, kSliderTicks, 0);
    SendMessageA(sliders[channel], TBM_SETLINESIZE, 0, 1);
    SendMessageA(sliders[channel], TBM_SETPAGESIZE, 0, kSliderPage);
  }
  SetSlidersFromValues();
  PageEnableGammaControls();
  UpdateData(false);
  banner.CreatePalette();
}

void GammaPageBase::SetSlidersFromValues() {
  for (size_t channel = 0; channel < 3; ++channel) {
    if (sliders[channel] != nullptr) {
      // Setting the position by message raises no WM_HSCROLL, so this does not come back through
      // PageOnGammaScroll.
      SendMessageA(sliders[channel], TBM_SETPOS, TRUE, SliderPosition(currentGamma[channel]));
    }
  }
}

bool GammaPageBase::PageSendGammaRamp() {
  const HDC dc = CreateDCA(nullptr, AdapterState().deviceName.c_str(), nullptr, nullptr);
  if (dc == nullptr) return false;
  VoxGammaRecord8 record{};
  record.size = sizeof record;
  record.reserved = 0;
  PageBuildGammaRamp(record, currentGamma);
  const int status = PageSendPacket(dc, VOX_ESC_SET_CONTROLLER_GAMMA, AdjustState().gammaControllerIndex, sizeof record,
                                    &record, 0, nullptr);
  DeleteDC(dc);
  return status == kPacketOk;
}

void GammaPageBase::PageOnGammaScroll(HWND slider) {
  const auto found = std::find(sliders.begin(), sliders.end(), slider);
  // A null handle is refused separately because it would match the empty slot of a slider that was
  // not created.
  if (slider == nullptr || found == sliders.end()) return;
  const auto channel = static_cast<size_t>(found - sliders.begin());
  const auto position = static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0));
  const float value = Clamped(static_cast<float>(position) * 0.01f);
  const float old = currentGamma[channel];
  currentGamma[channel] = value;
  if (linked == BST_CHECKED) {
    // Linked channels move by the same amount, not to the same value: red going from 1.0 to 1.5
    // takes green from 0.8 to 1.3. A channel that meets a limit stops there, so green at 3.8
    // reaches 4.0 and its distance from red is not regained on the way back.
    const float change = value - old;
    for (size_t other = 0; other < 3; ++other) {
      if (other == channel) continue;
      currentGamma[other] = Clamped(currentGamma[other] + change);
      if (sliders[other] != nullptr) {
        SendMessageA(sliders[other], TBM_SETPOS, TRUE, SliderPosition(currentGamma[other]));
      }
    }
  }
  UpdateData(false);
  PageSendGammaRamp();
  PageMarkChanged(Window());
}

bool GammaPageBase::ResetChannels(bool all, size_t only) {
  bool changed = false;
  for (size_t channel = 0; channel < 3; ++channel) {
    if ((!all && channel != only) || currentGamma[channel] == kGammaNeutral) continue;
    currentGamma[channel] = kGammaNeutral;
    if (sliders[channel] != nullptr) SendMessageA(sliders[channel], TBM_SETPOS, TRUE, kSliderNeutral);
    changed = true;
  }
  // With the chosen channels already neutral, no ramp is sent and the page is not marked changed.
  if (!changed) return false;
  UpdateData(false);
  PageSendGammaRamp();
  PageMarkChanged(Window());
  return true;
}

void GammaPageBase::PageGammaResetChannel(int button) {
  // The three reset buttons are numbered in channel order, so 1054 gives channel 1, green. While
  // the channels are linked, the button resets all three.
  ResetChannels(linked == BST_CHECKED, static_cast<size_t>(button - kRedReset));
}

void GammaPageBase::PageEnableGammaControls() {
  // With one adjustable display the controls always apply.
  for (const HWND slider : sliders) {
    if (slider != nullptr) EnableWindow(slider, TRUE);
  }
  for (int id = kRedReset; id <= kBlueReset; ++id) EnableWindow(Item(id), TRUE);
}

bool GammaPageBase::StoreGamma() {
  // Worked out before the next lines overwrite storeAgain and appliedGamma. The write itself takes
  // place even when nothing changed.
  const bool changed = currentGamma != appliedGamma || storeAgain;
  storeAgain = !PageWriteStoredGamma(currentGamma);
  // After a failed write the older applied values stay, so Cancel still goes back to them and the
  // next Apply counts as a change.
  if (!storeAgain) appliedGamma = currentGamma;
  return changed;
}

void GammaPageBase::ApplyAgainIfUnstored() {
  // Posted rather than sent, so that it is handled after the current notification has returned to
  // the sheet.
  if (storeAgain) PostMessageA(GetParent(Window()), PSM_CHANGED, reinterpret_cast<WPARAM>(Window()), 0);
}

void GammaPageBase::RestoreAppliedGamma() {
  if (currentGamma == appliedGamma) return;
  currentGamma = appliedGamma;
  // Only the values and the ramp are put back here; the caller has to refresh the sliders and
  // texts.
  PageSendGammaRamp();
}

bool GammaPageBase::OnGammaCommand(WORD id, WORD code) {
  if (code != BN_CLICKED) return false;
  if (id >= kRedReset && id <= kBlueReset) {
    PageGammaResetChannel(id);
    return true;
  }
  if (id == kLinked) {
    // Brings the tick box into linked, which scrolling and resetting read instead of asking the
    // control.
    UpdateData(true);
    return true;
  }
  return false;
}

bool GammaPageBase::InRectOf(int id, POINT screenPoint) const {
  RECT rect{};
  const HWND control = Item(id);
  return control != nullptr && GetWindowRect(control, &rect) && PtInRect(&rect, screenPoint);
}

void GammaPageBase::PaintGamma(HDC dc) {
  PaintLabels(dc);
  for (size_t channel = 0; channel < 3; ++channel) {
    const RECT rect = ItemRectInClient(Window(), kRedSwatch + static_cast<int>(channel));
    const HBRUSH brush = CreateSolidBrush(kSwatchColours[channel]);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }
  for (const int item : kLabels) PageDrawItemText(banner, Window(), dc, item, false, true);
  for (int item = kRedText; item < kRedText + 3; ++item) PageDrawItemText(banner, Window(), dc, item, false, true);
}

INT_PTR GammaPageBase::OnGammaMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Assumed handled, and taken back in the default case, so a new case needs to do nothing about
  // the flag.
  handled = true;
  switch (message) {
    case WM_HSCROLL: PageOnGammaScroll(reinterpret_cast<HWND>(lParam)); return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      const HDC dc = BeginPaint(Window(), &paint);
      if (dc != nullptr) {
        PaintGamma(dc);
        EndPaint(Window(), &paint);
      }
      return 0;
    }
    case WM_ERASEBKGND: {
      banner.PaintClient(Window(), reinterpret_cast<HDC>(wParam));
      // TRUE tells Windows that the background is done, which keeps the default erase from
      // covering the banner.
      return TRUE;
    }
    case WM_SYSCOLORCHANGE: banner.CreatePalette(); return 0;
    case WM_PALETTECHANGED: return banner.OnPaletteChanged(Window());
    case WM_CONTEXTMENU:
    case WM_HELP:
      if (const auto request = PageHelpRequestOf(message, wParam, lParam)) {
        // The topic is looked up only when there is a help file; otherwise 0 is passed.
        PageShowHelpTopic(*request, helpFile, helpFile.empty() ? 0 : HelpTopic(request->point), helpBase);
      }
      return TRUE;
    default: handled = false; return 0;
  }
}

}  // namespace zrv::page
