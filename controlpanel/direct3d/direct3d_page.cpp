// zrvp3d: the options of the package's Direct3D driver, kept as texts in the display device's key.
#include <windows.h>

#include <pagekit.h>
#include <restable.h>

#include <array>
#include <cstdio>
#include <string>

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
  kVSync = 1041,
  kExportCompressed = 1042,
  kExportWBuffer = 1043,
  kPixelCenter = 1044,
  kZFormatsFirst = 1045,
  kZFormatsLast = 1047,
  kDitherFirst = 1051,
  kDitherLast = 1053,
  kDefaults = 1054,
  // Where the page tells of stored values it could not use.
  kProblemText = 1090,
};

enum : UINT { kHelpName = 8, kUnreadableValues = 9 };

// The position is the radio button's index and the text is what gets stored: index 2 is written as
// "15".
constexpr std::array<const char*, 3> kZFormatTexts = {"1", "7", "15"};

// Help contexts by the control under the pointer, in the order they are looked for.
constexpr std::array<std::pair<int, DWORD>, 7> kHelpContexts = {
    {{kVSync, 1}, {kExportCompressed, 3}, {kExportWBuffer, 2}, {kPixelCenter, 4}, {31, 5}, {1050, 6}, {kDefaults, 7}}};

// The initial values are the page's defaults, used both before loading and by the Defaults button.
// zFormats is a position in kZFormatTexts, not the stored number, so its default of 1 stands for
// "7".
struct Direct3DSettings {
  int vsync = 1;
  int exportCompressedTex = 1;
  int exportWBuffer = 0;
  int pixelCenter = 0;
  int zFormats = 1;
  int ditherAlpha = 0;

  bool operator==(const Direct3DSettings&) const = default;
};

std::string Decimal(int value) {
  // Ample for an int, which needs at most 11 characters and the ending zero.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

class Direct3DPage final : public pagekit::PropertyPage {
 public:
  Direct3DPage() : PropertyPage(kTemplate) {}

 protected:
  // One list serves both directions: UpdateData(false) shows the settings in the controls and
  // UpdateData(true) reads them back.
  void DoDataExchange(pagekit::DataExchange& exchange) override {
    SubclassEraselessTab(Item(kFrame));
    exchange.Check(kVSync, settings.vsync);
    exchange.Check(kExportCompressed, settings.exportCompressedTex);
    exchange.Check(kExportWBuffer, settings.exportWBuffer);
    exchange.Check(kPixelCenter, settings.pixelCenter);
    exchange.Radio(kZFormatsFirst, 3, settings.zFormats);
    exchange.Radio(kDitherFirst, 3, settings.ditherAlpha);
  }

  BOOL OnInitDialog() override {
    PageChooseRegistryRoute();
    helpFile = PageHelpFile(kHelpName);
    // Has to come before UpdateData, which shows what was loaded, and before the problem text,
    // which depends on the unreadable flag set while loading.
    PageD3dLoadSettings();
    UpdateData(false);
    SetDlgItemTextA(Window(), kProblemText, unreadable ? ResourceString(kUnreadableValues).c_str() : "");
    banner.CreatePalette();
    return TRUE;
  }

  BOOL OnApply() override {
    PageD3dOnApply();
    return TRUE;
  }
  BOOL OnKillActive() override { return TRUE; }

  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    if (header.code == PSN_SETACTIVE || header.code == PSN_KILLACTIVE || header.code == PSN_RESET) {
      // Answered here with 0 and not passed on; other notifications go to the base class.
      result = 0;
      return true;
    }
    return PropertyPage::OnNotify(header, result);
  }

  bool OnCommand(WORD id, WORD code, HWND) override {
    if (code != BN_CLICKED) return false;
    // The first range takes in the four check boxes and the three depth format buttons, 1041 to
    // 1047, so an id added between them would count as a setting too.
    if ((id >= kVSync && id <= kZFormatsLast) || (id >= kDitherFirst && id <= kDitherLast)) {
      PageD3dOnChange();
      return true;
    }
    if (id == kDefaults) {
      PageD3dOnDefaults();
      return true;
    }
    return false;
  }

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    // Assumed for every case below; the default case takes it back, so a new case needs no line
    // for it.
    handled = true;
    switch (message) {
      // The page's picture is drawn while erasing. Painting has just to mark the window as valid,
      // or Windows would keep sending WM_PAINT.
      case WM_PAINT: ValidateRect(Window(), nullptr); return 0;
      case WM_ERASEBKGND: {
        banner.PaintClient(Window(), reinterpret_cast<HDC>(wParam));
        return TRUE;
      }
      case WM_SYSCOLORCHANGE: banner.CreatePalette(); return 0;
      case WM_PALETTECHANGED: return banner.OnPaletteChanged(Window());
      case WM_CONTEXTMENU: {
        // Screen coordinates can be negative on a monitor left of or above the main one. Without
        // the cast to short, -10 would arrive as 65526.
        const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        PageD3dHelp(reinterpret_cast<HWND>(wParam), point);
        return TRUE;
      }
      case WM_HELP: {
        const auto* request = reinterpret_cast<const HELPINFO*>(lParam);
        if (request != nullptr) PageD3dHelp(static_cast<HWND>(request->hItemHandle), request->MousePos);
        return TRUE;
      }
      default: handled = false; return 0;
    }
  }

 private:
  void PageD3dLoadSettings() {
    // Reset first, so a key that does not open leaves the defaults in place, with no problem
    // reported.
    settings = {};
    unreadable = false;
    PageRegKey key;
    if (key.Open(AdapterState().deviceKeyPath.c_str(), KEY_READ) != ERROR_SUCCESS) return;
    // A value that is there but is no number text, or is out of range, keeps the default and is told of.
    const auto read = [&](const char* name) {
      const std::optional<long> number = NumberOf(key.GetString(name));
      // A value that does not exist is no problem and simply keeps its default; the flag is for
      // one that is there but gives no number.
      if (!number && key.ValueType(name)) unreadable = true;
      return number;
    };
    const auto take = [&](const char* name, int& value, long highest) {
      const std::optional<long> number = read(name);
      if (!number) return;
      // A stored VSync of 2 is above its highest value of 1, so the setting stays at its default
      // and the page reports it.
      if (*number < 0 || *number > highest) {
        unreadable = true;
        return;
      }
      value = static_cast<int>(*number);
    };
    take("VSync", settings.vsync, 1);
    take("ExportCompressedTex", settings.exportCompressedTex, 1);
    take("ExportWBuffer", settings.exportWBuffer, 1);
    take("PixelCenter", settings.pixelCenter, 1);
    if (const std::optional<long> number = read("ZFormats")) {
      // Turns the stored number back into a button index: 15 gives 2, while 3 matches none and
      // keeps the default.
      const auto found = std::find_if(kZFormatTexts.begin(), kZFormatTexts.end(),
                                      [&](const char* text) { return std::atol(text) == *number; });
      if (found != kZFormatTexts.end()) {
        settings.zFormats = static_cast<int>(found - kZFormatTexts.begin());
      } else {
        unreadable = true;
      }
    }
    take("DitherAlpha", settings.ditherAlpha, 2);
  }

  void MarkModified() {
    SetModified();
    modified = true;
  }

  void PageD3dOnChange() {
    // Reads all the controls, not just the one clicked, so the settings match the page when Apply
    // comes.
    UpdateData(true);
    MarkModified();
  }

  void PageD3dOnDefaults() {
    // Compared before the reset, after which the two would always be equal. Pressing Defaults on a
    // page that already shows them does not mark it as changed.
    const bool differed = settings != Direct3DSettings{};
    settings = {};
    UpdateData(false);
    if (differed) MarkModified();
  }

  // Stays modified when the key cannot be opened or a value cannot be written, so that the next Apply tries again.
  void PageD3dOnApply() {
    // Nothing is written until something has changed, so values that could not be read stay in the
    // key as they are.
    if (!modified) return;
    PageRegKey key;
    if (key.Open(AdapterState().deviceKeyPath.c_str(), KEY_ALL_ACCESS) != ERROR_SUCCESS) return;
    // Used as an array index below, where anything outside 0 to 2 would read past the texts.
    const auto zFormats = static_cast<size_t>(std::clamp(settings.zFormats, 0, 2));
    const std::array<std::pair<const char*, std::string>, 6> values = {{
        {"VSync", Decimal(settings.vsync)},
        {"ExportCompressedTex", Decimal(settings.exportCompressedTex)},
        {"ExportWBuffer", Decimal(settings.exportWBuffer)},
        {"PixelCenter", Decimal(settings.pixelCenter)},
        {"ZFormats", kZFormatTexts[zFormats]},
        {"DitherAlpha", Decimal(std::clamp(settings.ditherAlpha, 0, 2))},
    }};
    bool written = true;
    // The &= does not stop at a failure: the remaining values are still written, and a single
    // failure is enough to keep the page modified.
    for (const auto& [name, text] : values) written &= key.SetString(name, text.c_str()) == ERROR_SUCCESS;
    if (written) modified = false;
  }

  DWORD PageD3dHelpContext(POINT point) const {
    // The first control whose rectangle holds the point wins, so the order of the table matters
    // where rectangles overlap. A control missing from the dialog is passed over.
    for (const auto& [id, context] : kHelpContexts) {
      RECT rect{};
      const HWND control = Item(id);
      if (control != nullptr && GetWindowRect(control, &rect) && PtInRect(&rect, point)) return context;
    }
    return 0;
  }

  void PageD3dHelp(HWND window, POINT point) {
    const DWORD context = PageD3dHelpContext(point);
    // Context 0 means that no listed control lies under the point; then, or without a help file,
    // nothing opens.
    if (!helpFile.empty() && context != 0) WinHelpA(window, helpFile.c_str(), HELP_CONTEXTPOPUP, context);
  }

  std::string helpFile;
  bool modified = false;
  bool unreadable = false;
  Direct3DSettings settings;
  PageBanner banner;
};

bool PageD3dIsOwnDisplay() { return PageFindOwnDisplay(); }

// Returns a plain pointer to a new page and keeps no hold on it, so deleting it falls to the
// receiving side.
pagekit::PropertyPage* NewDirect3DPage() { return new Direct3DPage; }

}  // namespace

// Ties the class id to the display check and to the function that makes the page.
const PageLibrary kPageLibrary = {CLSID_Direct3DPage, "zrvrp3d", PageD3dIsOwnDisplay, NewDirect3DPage};

}  // namespace zrv::page
