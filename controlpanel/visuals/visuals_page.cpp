// zrvpevis: full-scene anti-aliasing for OpenGL and for the other 3D interface, and two visual enhancements. One set
// of controls shows either interface's values, chosen by a tab.
#include <windows.h>

#include <commctrl.h>
#include <pagekit.h>
#include <restable.h>

#include <array>
#include <cstdio>
#include <string>

#include "common/resource_format.h"
#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/artwork.h"
#include "controlpanel/shared/banner.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/page_window.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

enum : int {
  kTemplate = 129,
  kFrame = 1040,
  kTabs = 1055,
  kDefaults = 1056,
  kFastFirst = 1058,
  kFastSecond = 1059,
  kLevelOff = 1061,
  kLevelMiddle = 1062,
  kLevelOn = 1063,
  kSliderPlace = 1064,
  kSamplesText = 1065,
  kResolutionText = 1066,
  kEnhancement1 = 1067,
  kEnhancement2 = 1068,
  // Where the page tells of stored values it could not use.
  kProblemText = 1090,
};

enum : UINT { kHelpName = 8, kOpenGLTab = 9, kOtherTab = 10, kResolutionFormat = 11, kUnreadableValues = 12 };

constexpr DWORD kHelpContext = 12;
constexpr DWORD kSliderStyle = 0x50010001;
constexpr int kSliderLast = 4;
constexpr int kFastFlag = 64;

constexpr std::array<const char*, 5> kRatios = {"384", "443", "512", "572", "627"};
// By fast mode and slider position.
constexpr std::array<std::array<const char*, 5>, 2> kHighestResolution = {{
    {"1280x1024", "800x600", "1024x768", "800x600", "800x600"},
    {"1600x1200", "1280x1024", "1280x1024", "1024x768", "1024x768"},
}};

constexpr std::array<int, 2> kDefaultFast = {0, 1};
constexpr std::array<int, 2> kDefaultLevel = {0, 1};
constexpr std::array<int, 2> kDefaultSamples = {0, 0};

class ExtendedVisualsPage final : public pagekit::PropertyPage {
 public:
  ExtendedVisualsPage() : PropertyPage(kTemplate) {}

 protected:
  void DoDataExchange(pagekit::DataExchange& exchange) override {
    SubclassEraselessTab(Item(kFrame));
    SubclassEraselessTab(Item(kTabs));
    exchange.Radio(kFastFirst, 2, fastMode[currentTab]);
    exchange.Radio(kLevelOff, 3, level[currentTab]);
    exchange.Check(kEnhancement1, enhancement1);
    exchange.Check(kEnhancement2, enhancement2);
    char label[16];
    std::snprintf(label, sizeof label, "%dX", samples[currentTab] + 2);
    SetDlgItemTextA(Window(), kSamplesText, label);
    const RECT text = ItemRectInClient(Window(), kResolutionText);
    InvalidateRect(Window(), &text, TRUE);
  }

  BOOL OnInitDialog() override {
    PageChooseRegistryRoute();
    helpFile = PageHelpFile(kHelpName);
    InsertTabs();
    CreateSlider();
    PageEvisLoadSettings();
    PageEvisUpdateControls();
    UpdateData(false);
    SetDlgItemTextA(Window(), kProblemText, unreadable ? ResourceString(kUnreadableValues).c_str() : "");
    banner.CreatePalette();
    return TRUE;
  }

  BOOL OnApply() override {
    PageEvisOnApply();
    return TRUE;
  }
  BOOL OnKillActive() override { return TRUE; }

  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    if (header.idFrom == kTabs && header.code == TCN_SELCHANGE) {
      PageEvisOnTabChange();
      result = 0;
      return true;
    }
    if (header.code == PSN_SETACTIVE || header.code == PSN_KILLACTIVE || header.code == PSN_RESET) {
      result = 0;
      return true;
    }
    return PropertyPage::OnNotify(header, result);
  }

  bool OnCommand(WORD id, WORD code, HWND) override {
    if (code != BN_CLICKED) return false;
    switch (id) {
      case kFastFirst:
      case kFastSecond:
      case kLevelOff:
      case kLevelMiddle:
      case kLevelOn: PageEvisOnChoice(); return true;
      case kEnhancement1:
      case kEnhancement2:
        UpdateData(true);
        PageEvisMarkModified();
        return true;
      case kDefaults: PageEvisOnDefaults(); return true;
      default: return false;
    }
  }

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    handled = true;
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT paint{};
        if (const HDC dc = BeginPaint(Window(), &paint)) {
          PageDrawItemText(banner, Window(), dc, kResolutionText, false, true);
          EndPaint(Window(), &paint);
        }
        return 0;
      }
      case WM_ERASEBKGND: {
        banner.PaintClient(Window(), reinterpret_cast<HDC>(wParam));
        return TRUE;
      }
      case WM_SYSCOLORCHANGE: banner.CreatePalette(); return 0;
      case WM_PALETTECHANGED: return banner.OnPaletteChanged(Window());
      case WM_CONTEXTMENU: ShowHelp(reinterpret_cast<HWND>(wParam)); return TRUE;
      case WM_HELP: {
        const auto* request = reinterpret_cast<const HELPINFO*>(lParam);
        ShowHelp(request != nullptr ? static_cast<HWND>(request->hItemHandle) : nullptr);
        return TRUE;
      }
      case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == slider) {
          PageEvisOnSlider();
          return 0;
        }
        handled = false;
        return 0;
      default: handled = false; return 0;
    }
  }

 private:
  void ShowHelp(HWND window) {
    if (!helpFile.empty()) WinHelpA(window, helpFile.c_str(), HELP_CONTEXTPOPUP, kHelpContext);
  }

  void InsertTabs() {
    const HWND tabs = Item(kTabs);
    PageInsertTab(tabs, 0, ResourceString(kOpenGLTab));
    PageInsertTab(tabs, 1, ResourceString(kOtherTab));
    SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(currentTab), 0);
  }

  // The slider takes the placeholder's place and number.
  void CreateSlider() {
    const RECT place = ItemRectInClient(Window(), kSliderPlace);
    if (const HWND placeholder = Item(kSliderPlace)) DestroyWindow(placeholder);
    slider = CreateWindowExA(
        0, TRACKBAR_CLASSA, "", kSliderStyle, place.left, place.top, place.right - place.left, place.bottom - place.top,
        Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSliderPlace)), Application().Instance(), nullptr);
    SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, kSliderLast));
    SendMessageA(slider, TBM_SETTICFREQ, 1, 0);
    SendMessageA(slider, TBM_SETLINESIZE, 0, 1);
    SendMessageA(slider, TBM_SETPAGESIZE, 0, 1);
  }

  // A stored value out of range, or of the wrong type, keeps the default, marks the page modified so that the next
  // Apply replaces it, and is told of.
  void PageEvisLoadSettings() {
    const std::string device = AdapterState().deviceKeyPath.c_str();
    PageRegKey key;
    key.Open((device + "\\OpenGL").c_str(), KEY_READ);
    LoadOpenGLSettings(key);
    key.Open(device.c_str(), KEY_READ);
    LoadOtherSettings(key);
    key.Open(device.c_str(), KEY_READ);
    DWORD value = 0;
    if (key.GetDword("VisualEnhancements_Capabilities", value)) {
      enhancement1 = (value & 0x1) != 0;
      enhancement2 = (value & 0x2) != 0;
    }
  }

  void Refuse() {
    modified = true;
    unreadable = true;
  }

  // A value of the wrong type is refused as one out of range is.
  void RefuseIfMistyped(const PageRegKey& key, const char* name) {
    if (key.ValueType(name)) Refuse();
  }

  void LoadOpenGLSettings(PageRegKey& key) {
    DWORD value = 0;
    if (key.GetDword("OGLEnableFastFullSceneAA", value)) {
      if (value <= 1) {
        fastMode[0] = static_cast<int>(value);
      } else {
        Refuse();
      }
    } else {
      RefuseIfMistyped(key, "OGLEnableFastFullSceneAA");
    }
    if (key.GetDword("OGLFullSceneAAScale", value)) {
      if (value == 0) {
        level[0] = 0;
      } else if (value >= 2 && value <= 6) {
        level[0] = 2;
        samples[0] = static_cast<int>(value) - 2;
      } else {
        Refuse();
      }
    } else {
      RefuseIfMistyped(key, "OGLFullSceneAAScale");
    }
  }

  // The other programs' level and fast mode share one string; a level without smoothing is always the fast one.
  void LoadOtherSettings(PageRegKey& key) {
    if (const std::string antiAlias = key.GetString("AntiAlias"); !antiAlias.empty()) {
      const std::optional<long> number = NumberOf(antiAlias);
      if (number && *number >= 0 && *number <= 2) {
        level[1] = static_cast<int>(*number);
        fastMode[1] = 0;
      } else if (number && *number >= kFastFlag && *number <= kFastFlag + 2) {
        fastMode[1] = 1;
        level[1] = static_cast<int>(*number) - kFastFlag;
      } else {
        Refuse();
      }
    } else {
      RefuseIfMistyped(key, "AntiAlias");
    }
    if (const std::string ratio = key.GetString("AntiAliasRatio"); !ratio.empty()) {
      const auto found = std::find(kRatios.begin(), kRatios.end(), ratio);
      if (found != kRatios.end()) {
        samples[1] = static_cast<int>(found - kRatios.begin());
      } else {
        Refuse();
      }
    } else {
      RefuseIfMistyped(key, "AntiAliasRatio");
    }
    if (level[1] == 0 && fastMode[1] == 0) {
      fastMode[1] = 1;
      modified = true;
    }
    if (level[1] < 2 && samples[1] > 0) {
      samples[1] = 0;
      modified = true;
    }
  }

  void PageEvisUpdateControls() {
    const int t = currentTab;
    std::string resolution;
    const auto enable = [&](int id, bool on) { EnableWindow(Item(id), on); };
    if (t == 1) {
      ShowWindow(Item(kLevelMiddle), SW_SHOW);
      if (level[1] == 0) {
        samples[1] = 0;
        EnableWindow(slider, FALSE);
        fastMode[1] = 1;
        enable(kFastFirst, false);
        enable(kFastSecond, false);
      } else if (level[1] == 1) {
        samples[1] = 0;
        EnableWindow(slider, FALSE);
        enable(kFastFirst, true);
        enable(kFastSecond, true);
      } else {
        EnableWindow(slider, TRUE);
        enable(kFastFirst, true);
        enable(kFastSecond, true);
        resolution = ResolutionText(1);
      }
    } else {
      enable(kFastFirst, true);
      enable(kFastSecond, true);
      ShowWindow(Item(kLevelMiddle), SW_HIDE);
      if (level[0] == 0) {
        samples[0] = 0;
        EnableWindow(slider, FALSE);
      } else {
        EnableWindow(slider, TRUE);
        resolution = ResolutionText(0);
      }
    }
    SendMessageA(slider, TBM_SETPOS, TRUE, samples[static_cast<size_t>(t)]);
    SetDlgItemTextA(Window(), kResolutionText, resolution.c_str());
  }

  std::string ResolutionText(size_t tab) const {
    const auto fast = static_cast<size_t>(std::clamp(fastMode[tab], 0, 1));
    const auto position = static_cast<size_t>(std::clamp(samples[tab], 0, kSliderLast));
    return FillTextBlank(ResourceString(kResolutionFormat), kHighestResolution[fast][position]);
  }

  void PageEvisMarkModified() {
    PostMessageA(GetParent(Window()), PSM_CHANGED, reinterpret_cast<WPARAM>(Window()), 0);
    modified = true;
  }

  void PageEvisOnTabChange() {
    SetFocus(Item(kTabs));
    const auto selected = static_cast<int>(SendMessageA(Item(kTabs), TCM_GETCURSEL, 0, 0));
    currentTab = selected == 1 ? 1 : 0;
    PageEvisUpdateControls();
    UpdateData(false);
  }

  void PageEvisOnChoice() {
    UpdateData(true);
    PageEvisMarkModified();
    PageEvisUpdateControls();
    UpdateData(false);
  }

  void PageEvisOnSlider() {
    pagekit::DataExchange(Window(), true).Slider(kSliderPlace, samples[currentTab]);
    PageEvisMarkModified();
    PageEvisUpdateControls();
    UpdateData(false);
  }

  void PageEvisOnDefaults() {
    const bool already = enhancement1 == 0 && enhancement2 == 0 && fastMode == kDefaultFast && level == kDefaultLevel &&
                         samples == kDefaultSamples;
    enhancement1 = enhancement2 = 0;
    fastMode = kDefaultFast;
    level = kDefaultLevel;
    samples = kDefaultSamples;
    if (already) return;
    PageEvisMarkModified();
    PageEvisUpdateControls();
    UpdateData(false);
  }

  // Stays modified when a value cannot be written, so that the next Apply tries again.
  void PageEvisOnApply() {
    if (!modified) return;
    const std::string device = AdapterState().deviceKeyPath.c_str();
    bool written = true;
    PageRegKey key = PageRegKey::OpenOnConstruct(device.c_str());
    written &= key.SetDword("VisualEnhancements_Capabilities", (enhancement2 ? 2u : 0u) | (enhancement1 ? 1u : 0u)) ==
               ERROR_SUCCESS;
    if (key.Create((device + "\\OpenGL").c_str()) != 0) {
      written &= key.SetDword("OGLEnableFastFullSceneAA", static_cast<DWORD>(fastMode[0])) == ERROR_SUCCESS;
      written &=
          key.SetDword("OGLFullSceneAAScale", level[0] != 0 ? static_cast<DWORD>(samples[0] + 2) : 0) == ERROR_SUCCESS;
    } else {
      written = false;
    }
    key.Open(device.c_str(), KEY_ALL_ACCESS);
    char antiAlias[16];
    std::snprintf(antiAlias, sizeof antiAlias, "%d", fastMode[1] != 0 ? level[1] + kFastFlag : level[1]);
    written &= key.SetString("AntiAlias", antiAlias) == ERROR_SUCCESS;
    const auto ratio = static_cast<size_t>(std::clamp(samples[1], 0, kSliderLast));
    written &= key.SetString("AntiAliasRatio", kRatios[ratio]) == ERROR_SUCCESS;
    if (written) modified = false;
  }

  std::string helpFile;
  HWND slider = nullptr;
  bool modified = false;
  bool unreadable = false;
  int currentTab = 0;
  std::array<int, 2> fastMode = kDefaultFast;
  std::array<int, 2> level = kDefaultLevel;
  std::array<int, 2> samples = kDefaultSamples;
  int enhancement1 = 0;
  int enhancement2 = 0;
  PageBanner banner;
};

bool PageEvisIsOwnDisplay() { return PageFindOwnDisplay(); }

pagekit::PropertyPage* NewVisualsPage() { return new ExtendedVisualsPage; }

}  // namespace

const PageLibrary kPageLibrary = {CLSID_ExtendedVisualsPage, "zrvrpevis", PageEvisIsOwnDisplay, NewVisualsPage};

}  // namespace zrv::page
