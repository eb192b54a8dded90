// The monitor page's start, its messages and what it shows of each display.
#include <windows.h>

#include <winuser_feedback.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "controlpanel/monitor/monitor_page.h"
#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/page_window.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

using namespace monitor_ids;

constexpr char kAdjustmentKey[] = R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)";
// OnTimer kills each timer before acting on it, so a SetTimer call with one of these numbers gives
// a single deferred run.
constexpr UINT_PTR kLoadListTimer = 1;
constexpr UINT_PTR kModifiedTimer = 2;
constexpr UINT_PTR kApplyTimer = 3;
constexpr UINT kDeferMilliseconds = 100;
constexpr DWORD kTrackBarStyle = 0x50010001;  // Child, visible, tab stop, automatic ticks.
// Slider positions are gamma times 100, so 30 to 400 is the same range as the 0.3 to 4.0 that
// GammaFromBits accepts.
constexpr int kLowestGamma = 30;
constexpr int kHighestGamma = 400;
// Help contexts of the page's controls, 1 to 12, lie from here on in the help file.
constexpr DWORD kHelpContextBase = 0x3000;
// OnSetActive wants more than this many bits per pixel before it enables the gamma controls: 16
// passes, 8 does not.
constexpr int kFewestColourBits = 12;
// Where the page tells of replies of the display driver it could not use.
constexpr int kProblemText = 1090;

// The radio buttons of the monitor modes, in the order of the modes.
constexpr std::array<int, 3> kModeRadios = {kModeCustom, kModeByHand, kModeDetected};

// The registry value holds the bit pattern of a float: 0x3F800000 is 1.0. A value out of range is
// not clamped but replaced, so a stored 5.0 gives 1.0 and not 4.0.
float GammaFromBits(DWORD bits) {
  const float value = std::bit_cast<float>(bits);
  // NaN fails both tests, so it is replaced as well.
  return value >= 0.3f && value <= 4.0f ? value : 1.0f;
}

void Show(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }
void Enable(HWND dialog, int id, bool enable) { EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE); }

}  // namespace

// Fills the shared adapter state before the page has a window. The device name and key path have
// to be settled before PageRefreshAdapterState and the count that replaces the provisional 1, and
// OnInitDialog later loops over that count.
MonitorPage::MonitorPage() : PropertyPage(kTemplate) {
  PageAdapterState& state = AdapterState();
  state.activeDisplayCount = 1;
  PageChooseRegistryRoute();
  state.deviceName = R"(\\.\DISPLAY1)";
  bool found = FindDisplayDeviceKey(kAnyDisplay, state.deviceKeyPath);
  // The name counts from 1 and the index from 0, so DISPLAY2 is looked up as index 1. The loop
  // ends at the first key found, which leaves deviceName and deviceKeyPath describing the same
  // display.
  for (int number = 2; !found && number <= 9; ++number) {
    state.deviceName = R"(\\.\DISPLAY)" + std::to_string(number);
    found = FindDisplayDeviceKey(number - 1, state.deviceKeyPath);
  }
  PageRefreshAdapterState();
  state.activeDisplayCount = PageCountActiveDisplays();
}

// Moves the monitor mode between the radio buttons and the entry of the current tab. Since
// currentTab picks the entry, it must already name the display meant when UpdateData is called.
void MonitorPage::DoDataExchange(pagekit::DataExchange& exchange) {
  SubclassEraselessTab(Item(kDisplayTabs));
  int& mode = monitorMode[static_cast<size_t>(currentTab)];
  if (exchange.Saving()) {
    for (size_t index = 0; index < kModeRadios.size(); ++index) {
      // With no button checked the mode keeps its value.
      if (IsDlgButtonChecked(Window(), kModeRadios[index]) == BST_CHECKED) mode = static_cast<int>(index);
    }
  } else {
    for (size_t index = 0; index < kModeRadios.size(); ++index) {
      CheckDlgButton(Window(), kModeRadios[index], static_cast<int>(index) == mode ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  if (showGamma) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(gamma));
    SetDlgItemTextA(Window(), kGammaText, text);
  }
  // OnPaint draws this text over the banner, so the area is invalidated with erasing; otherwise
  // the new number would be drawn on top of the old one.
  RECT place = ItemRectInClient(Window(), kGammaText);
  InvalidateRect(Window(), &place, TRUE);
}

// A display whose monitor keys or EDID do not hold up is chosen by hand, as if its keys had never been written.
void MonitorPage::LoadMonitorOf(int display) {
  // Runs after ReadMonitorModes, because it may overrule the mode read there. Custom mode is left
  // alone even when the keys or the EDID fail.
  const size_t i = static_cast<size_t>(display);
  const bool loaded = appliedMonitor[i].LoadFromRegistry(display);
  pendingMonitor[i] = appliedMonitor[i];
  edid[i].LoadFromRegistry(display);
  // Validate is not const, so it is given a copy and edid[i] keeps what was read from the
  // registry.
  MonitorEdid stored = edid[i];
  if ((!loaded || !stored.Validate()) && monitorMode[i] != kMonitorCustom) {
    monitorMode[i] = kMonitorByHand;
    // The mark is 100 and the modes are 0 to 2, so the saved mode cannot equal any chosen mode
    // until it is replaced.
    savedMonitorMode[i] = kMonitorKeysUnwritten;
  }
  // The displays share one description control, so a display on the other tab must not write to
  // it.
  if (display == currentTab && loaded && monitorMode[i] != kMonitorCustom) {
    SetDlgItemTextA(Window(), kDescription, appliedMonitor[i].driverDesc.c_str());
  }
}

void MonitorPage::ShowDisplayTabs(int displays) {
  if (displays != 2) {
    // With one display there is nothing to choose: an empty tab strip would only draw its frame across the banner.
    Show(Window(), kDisplayTabs, false);
    return;
  }
  const HWND tabs = Item(kDisplayTabs);
  PageInsertTab(tabs, 0, ResourceString(kFirstTab));
  PageInsertTab(tabs, 1, ResourceString(kSecondTab));
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so OnTabChanged does not run during the start.
  SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(currentTab), 0);
}

// The order matters: ReadOptions decides whether there is a gamma slider, ReadMonitorModes sets
// the modes that LoadMonitorOf may change, and UpdateData(false) comes after both so that the
// radio buttons show the final mode.
BOOL MonitorPage::OnInitDialog() {
  currentTab = 0;
  ReadOptions();
  ReadMonitorModes();
  if (showGamma) {
    // Read first, because the track bar takes its starting position from gamma.
    ReadGamma();
    CreateGammaTrackBar();
  }
  GiveTreesTheirImages();
  helpFilePath = PageHelpFile(kHelpName);
  const PageAdapterState& state = AdapterState();
  for (int display = 0; display < state.activeDisplayCount; ++display) LoadMonitorOf(display);
  const std::string placeholder = ResourceString(kPlaceholderItem);
  // Both trees hold just the placeholder until kLoadListTimer fires and the model tree is filled
  // from the INF files.
  PageMonShowSingleModel(Item(kModelTree), placeholder);
  PageMonShowSingleModel(Item(kCurrentModelTree), placeholder);
  ShowDisplayTabs(state.activeDisplayCount);
  // The refresh rate belongs to the second display. The page starts on the first tab, and
  // OnTabChanged shows these two controls when tab 1 is chosen.
  Show(Window(), kRefreshLabel, false);
  Show(Window(), kRefreshCombo, false);
  SetDlgItemTextA(Window(), kProblemText, PageAdapterProblem().c_str());

  PreviewModes(false);
  modeState.LoadCurrent();
  FillRefreshCombo();
  UpdateData(false);
  banner.CreatePalette();
  // WM_TIMER arrives through the message loop after this function has returned, so reading the INF
  // files does not hold up the dialog's creation.
  SetTimer(Window(), kLoadListTimer, kDeferMilliseconds, nullptr);
  return TRUE;
}

void MonitorPage::ReadOptions() {
  PageRegKey key;
  key.Open(kMonitorSelectKey, KEY_READ);
  DWORD value = 0;
  // A missing value counts as off here, but as on for the two options below: with an empty key the
  // gamma controls are hidden while the custom mode and Have Disk are shown.
  showGamma = key.GetDword("ShowGamma", value) && value != 0;
  showCustom = !key.GetDword("ShowCustom", value) || value != 0;
  showHaveDisk = !key.GetDword("ShowHaveDisk", value) || value != 0;
  Show(Window(), kGammaGroup, showGamma);
  Show(Window(), kGammaReset, showGamma);
  Show(Window(), kGammaText, showGamma);
  Show(Window(), kModeCustom, showCustom);
  Show(Window(), kHaveDisk, showHaveDisk);
}

// DisableSettings wins over Autodetect, and a missing Autodetect means detected. An empty key thus
// gives kMonitorDetected, while DisableSettings 0 with Autodetect 0 gives kMonitorByHand.
void MonitorPage::ReadMonitorModes() {
  for (int display = 0; display < AdapterState().activeDisplayCount; ++display) {
    const size_t i = static_cast<size_t>(display);
    PageRegKey key;
    key.Open(MonitorKeyPath(display).c_str(), KEY_READ);
    DWORD value = 0;
    if (key.GetDword("DisableSettings", value) && value != 0) {
      monitorMode[i] = savedMonitorMode[i] = kMonitorCustom;
    } else if (!key.GetDword("Autodetect", value) || value != 0) {
      monitorMode[i] = savedMonitorMode[i] = kMonitorDetected;
    } else {
      monitorMode[i] = savedMonitorMode[i] = kMonitorByHand;
    }
  }
}

void MonitorPage::ReadGamma() {
  PageRegKey key;
  key.Open(kAdjustmentKey, KEY_READ);
  DWORD bits = std::bit_cast<DWORD>(1.0f);
  key.GetDword("DisplayGammaValueR", bits);
  // Both start equal, so OnReset has nothing to put back until gamma is changed.
  appliedGamma = gamma = GammaFromBits(bits);
}

void MonitorPage::CreateGammaTrackBar() {
  // The template's control serves as a placeholder for the position. Its rectangle must be read
  // before it is destroyed, and the new track bar takes over its identifier.
  const RECT place = ItemRectInClient(Window(), kGammaTrackBar);
  if (const HWND placeholder = Item(kGammaTrackBar)) DestroyWindow(placeholder);
  gammaSlider = CreateWindowExA(
      0, TRACKBAR_CLASSA, "", kTrackBarStyle, place.left, place.top, place.right - place.left, place.bottom - place.top,
      Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kGammaTrackBar)), Application().Instance(), nullptr);
  SendMessageA(gammaSlider, TBM_SETRANGE, TRUE, MAKELPARAM(kLowestGamma, kHighestGamma));
  SendMessageA(gammaSlider, TBM_SETTICFREQ, 25, 0);
  SendMessageA(gammaSlider, TBM_SETLINESIZE, 0, 1);
  SendMessageA(gammaSlider, TBM_SETPAGESIZE, 0, 30);
  // A gamma of 1.5 puts the slider at 150.
  SendMessageA(gammaSlider, TBM_SETPOS, TRUE, static_cast<LPARAM>(gamma * 100));
}

void MonitorPage::OnTimer(UINT_PTR timer) {
  // Killed before the work starts, so a dialog that runs its own message loop during a long apply
  // cannot receive the same timer again.
  KillTimer(Window(), timer);
  switch (timer) {
    case kLoadListTimer: {
      const PageWaitCursor wait;
      ReadMonitorFileSettings();
      standardDatabase.Open(monitorFilePath, lastOem);
      standardDatabase.LoadManufacturers();
      // Stays null until the tree is filled and the stored model selected, so selection notices
      // sent meanwhile find no active database. SelectModelQuietly falls back to the standard
      // database for the same stretch.
      activeDatabase = nullptr;
      standardDatabase.FillTree(ModelTree());
      ShowMonitorMode(monitorMode[static_cast<size_t>(currentTab)]);
      SelectModelQuietly(appliedMonitor[static_cast<size_t>(currentTab)].vendorId);
      activeDatabase = &standardDatabase;
      // The selections were read from the registry before the INF files were opened; here they are
      // tied to the database that now backs the tree.
      for (int display = 0; display < AdapterState().activeDisplayCount; ++display) {
        appliedMonitor[static_cast<size_t>(display)].database = &standardDatabase;
        pendingMonitor[static_cast<size_t>(display)].database = &standardDatabase;
      }
      break;
    }
    case kModifiedTimer: SetModified(); break;
    case kApplyTimer:
      if (applyPending) {
        // Cleared before the changes are applied, so that OnDestroy does not apply them a second
        // time if the window goes away meanwhile.
        applyPending = false;
        bool failed = false;
        ApplyChanges(failed);
        // OnApply has already reported success to the sheet, so a failure is shown by marking the
        // page as changed again.
        if (failed) SetModified();
      }
      break;
    default: break;
  }
}

// Returns at once and leaves the work to kApplyTimer. A second call while one is pending adds
// nothing, and if the window closes before the timer fires, OnDestroy does the work instead.
BOOL MonitorPage::OnApply() {
  if (applyPending) return TRUE;
  applyPending = true;
  SetTimer(Window(), kApplyTimer, kDeferMilliseconds, nullptr);
  return TRUE;
}

// Image 0 is a manufacturer, image 1 a model; white is transparent.
void MonitorPage::GiveTreesTheirImages() {
  constexpr int kImageSize = 16;
  if (treeImages != nullptr) ImageList_Destroy(treeImages);
  treeImages = ImageList_Create(kImageSize, kImageSize, ILC_MASK | ILC_COLOR8, 2, 0);
  if (treeImages == nullptr) return;
  for (const WORD id : {kManufacturerBitmap, kModelBitmap}) {
    const HBITMAP bitmap = LoadBitmapA(Application().ResourceInstance(), MAKEINTRESOURCEA(id));
    if (bitmap == nullptr) continue;
    ImageList_AddMasked(treeImages, bitmap, RGB(255, 255, 255));
    // ImageList_AddMasked copies the pixels, so the bitmap is no longer needed.
    DeleteObject(bitmap);
  }
  for (const int tree : {kModelTree, kCurrentModelTree}) {
    SendMessageA(Item(tree), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(treeImages));
  }
}

void MonitorPage::OnDestroy() {
  // The trees go with the window and do not own their images.
  if (treeImages != nullptr) ImageList_Destroy(std::exchange(treeImages, nullptr));
  // Closing the sheet with OK can destroy the window within the 100 milliseconds of the timer. The
  // pending changes are then applied here, while the window still exists; no page is left to mark,
  // so the result is not looked at.
  if (!applyPending) return;
  applyPending = false;
  KillTimer(Window(), kApplyTimer);
  bool failed = false;
  ApplyChanges(failed);
}

// Besides telling the sheet, it records which display was changed, taking the one on the current
// tab.
void MonitorPage::SetModified() {
  pagekit::PropertyPage::SetModified();
  modified[static_cast<size_t>(currentTab)] = true;
}

BOOL MonitorPage::OnSetActive() {
  UpdateControlStates();
  if (showGamma) {
    const HDC dc = GetDC(Window());
    const bool deep = dc != nullptr && GetDeviceCaps(dc, BITSPIXEL) > kFewestColourBits;
    if (dc != nullptr) ReleaseDC(Window(), dc);
    EnableWindow(gammaSlider, deep ? TRUE : FALSE);
    Enable(Window(), kGammaReset, deep);
  }
  return TRUE;
}

// Handles the mode buttons and the controls of the current mode; those belonging to the other
// modes are not touched here.
void MonitorPage::UpdateControlStates() {
  handled = PageHasHandledDisplay();
  for (const int id : {kModeCustom, kModeByHand, kModeDetected, kRefreshCombo}) Enable(Window(), id, handled);
  switch (monitorMode[static_cast<size_t>(currentTab)]) {
    case kMonitorByHand:
      Enable(Window(), kHaveDisk, handled);
      Enable(Window(), kModelTree, handled);
      break;
    case kMonitorDetected: Enable(Window(), kDetectNow, handled); break;
    default: break;
  }
}

BOOL MonitorPage::OnKillActive() {
  // The lists are rebuilt just when a preview has replaced them, and clearing the flag keeps a
  // later OnReset from doing it again.
  if (previewActive) RebuildModeLists();
  previewActive = false;
  return TRUE;
}

void MonitorPage::OnReset() {
  if (showGamma && gamma != appliedGamma) {
    gamma = appliedGamma;
    SetGamma(gamma);
    UpdateData(false);
  }
  if (previewActive) RebuildModeLists();
  previewActive = false;
}

void MonitorPage::ShowDescription(const MonitorSelection& selection, int mode) {
  const std::string text =
      !selection.driverDesc.empty() && mode != kMonitorCustom ? selection.driverDesc : ResourceString(kNoMonitor);
  SetDlgItemTextA(Window(), kDescription, text.c_str());
}

// Moves the tree's caret without the move passing for a user's choice: TVM_SELECTITEM sends
// TVN_SELCHANGED before it returns, and activeDatabase is null during that time. The earlier
// pointer is put back afterwards, even if it was null. An identifier that is not found leaves the
// selection as it is.
void MonitorPage::SelectModelQuietly(const std::string& hardwareId) {
  MonitorInfDatabase* database = activeDatabase != nullptr ? activeDatabase : &standardDatabase;
  MonitorInfDatabase* quiet = activeDatabase;
  activeDatabase = nullptr;
  MonitorSelection found;
  if (found.FindByHardwareId(hardwareId, *database)) {
    SendMessageA(ModelTree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found.treeItem));
  }
  activeDatabase = quiet;
}

void MonitorPage::OnTabChanged() {
  const HWND tabs = Item(kDisplayTabs);
  SetFocus(tabs);
  // Anything other than 1, including the -1 for no selection, counts as the first display.
  currentTab = static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0)) == 1 ? 1 : 0;
  Show(Window(), kRefreshLabel, currentTab == 1);
  Show(Window(), kRefreshCombo, currentTab == 1);
  UseStandardList();
  const size_t tab = static_cast<size_t>(currentTab);
  // The description shows the applied monitor with its saved mode, whereas the tree below selects
  // the pending one, so an unapplied choice survives a change of tabs.
  ShowDescription(appliedMonitor[tab], savedMonitorMode[tab]);

  const HWND tree = ModelTree();
  HTREEITEM selected = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (selected != nullptr) {
    // A selected item without children is taken for a model, and its manufacturer is collapsed
    // instead. This comes before the new selection, which opens the branch it needs.
    if (SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(selected)) == 0) {
      selected = reinterpret_cast<HTREEITEM>(
          SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(selected)));
    }
    if (selected != nullptr) SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(selected));
  }
  SelectModelQuietly(pendingMonitor[tab].vendorId);
  ShowMonitorMode(monitorMode[tab]);
  PreviewModes(true);
  FillRefreshCombo();
  // Has to write to the controls and not read them: currentTab already names the new display, so
  // saving would give it the buttons of the old one.
  UpdateData(false);
  InvalidateRect(Window(), nullptr, TRUE);
}

void MonitorPage::OnDisplayChange() {
  if (ignoreDisplayChange) return;
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(AdapterState().deviceName.c_str(), ENUM_CURRENT_SETTINGS, &mode);
  // Just the size is compared. Going from 60 to 85 Hz at 1024 by 768 leaves the loaded mode and
  // the refresh list as they are.
  if (mode.dmPelsWidth != modeState.currentMode.dmPelsWidth ||
      mode.dmPelsHeight != modeState.currentMode.dmPelsHeight) {
    modeState.LoadCurrent();
    FillRefreshCombo();
  }
}

void MonitorPage::OnPaint() {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(Window(), &paint);
  if (dc == nullptr) return;
  PageDrawItemText(banner, Window(), dc, kDescription, false, true);
  for (int id = kFirstLabel; id <= kLastLabel; ++id) PageDrawItemText(banner, Window(), dc, id, false, true);
  // The size cells run from 1028 to 1044 and the refresh cells from 1011 to 1027, so kTableRows
  // cannot grow without the refresh cells running into the size cells.
  for (int row = 0; row < kTableRows; ++row) {
    PageDrawItemText(banner, Window(), dc, kFirstSizeCell + row, false, true);
    PageDrawItemText(banner, Window(), dc, kFirstRefreshCell + row, false, true);
  }
  if (showGamma) PageDrawItemText(banner, Window(), dc, kGammaText, false, true);
  EndPaint(Window(), &paint);
}

// Returns the help number of the control under a screen point, or 0 for none. It compares
// rectangles, so disabled controls are found too; hidden ones also keep their rectangle, hence the
// extra checks. Where controls overlap, the first test that hits decides.
int MonitorPage::HitTest(POINT point) const {
  const auto over = [&](int id) {
    const HWND control = Item(id);
    RECT rect{};
    return control != nullptr && GetWindowRect(control, &rect) && PtInRect(&rect, point);
  };
  const auto visible = [&](int id) { return IsWindowVisible(Item(id)) != FALSE; };
  if (over(kModelTree)) return 1;
  if (over(kHelpOnly1)) return 2;
  if (over(kModeCustom)) return showCustom ? (currentTab == 0 ? 3 : 4) : 0;
  if (over(kModeByHand)) return 5;
  if (over(kModeDetected)) return 6;
  if (over(kHaveDisk)) return showHaveDisk ? 7 : 0;
  if (over(kDetectNow)) return 8;
  if (over(kHelpOnly2)) return 9;
  if (over(kStandardList)) return visible(kStandardList) ? 10 : 0;
  if (over(kGammaGroup)) return showGamma ? 11 : 0;
  if (over(kRefreshLabel)) return visible(kRefreshLabel) ? 12 : 0;
  return 0;
}

void MonitorPage::ShowContextHelp(HWND window, POINT point) {
  if (helpFilePath.empty()) return;
  if (const int number = HitTest(point); number != 0) {
    // Detect Now is number 8, which asks for context 0x3008.
    WinHelpA(window, helpFilePath.c_str(), HELP_CONTEXTPOPUP, kHelpContextBase + static_cast<DWORD>(number));
  }
}

bool MonitorPage::OnCommand(WORD id, WORD code, HWND) {
  // Tested before the filter on BN_CLICKED, which would otherwise drop the combo box's
  // notification.
  if (id == kRefreshCombo && code == CBN_SELCHANGE) {
    OnRefreshChanged();
    return true;
  }
  if (code != BN_CLICKED) return false;
  switch (id) {
    case kModeCustom:
    case kModeByHand:
    case kModeDetected: OnMonitorModeClicked(); return true;
    case kStandardList: UseStandardList(); return true;
    case kDetectNow: OnDetectClicked(); return true;
    case kHaveDisk: HaveDisk(); return true;
    case kGammaReset: OnGammaReset(); return true;
    default: return false;
  }
}

bool MonitorPage::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.idFrom == kModelTree && header.code == TVN_SELCHANGED) {
    // The cast holds because NMTREEVIEW begins with its NMHDR. Selections in kCurrentModelTree are
    // not taken here and go to the base class.
    OnTreeSelChanged(reinterpret_cast<const NMTREEVIEWA&>(header));
    result = 0;
    return true;
  }
  if (header.idFrom == kDisplayTabs && header.code == TCN_SELCHANGE) {
    OnTabChanged();
    result = 0;
    return true;
  }
  return PropertyPage::OnNotify(header, result);
}

INT_PTR MonitorPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& done) {
  // Assumes the message is handled; a case that leaves the switch with break reaches the end,
  // where this is taken back.
  done = true;
  switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: {
      banner.PaintClient(Window(), reinterpret_cast<HDC>(wParam));
      return TRUE;
    }
    case WM_SYSCOLORCHANGE: banner.CreatePalette(); return 0;
    case WM_PALETTECHANGED: return banner.OnPaletteChanged(Window());
    case WM_CONTEXTMENU: {
      // The casts to short keep the sign, as screen coordinates are negative left of or above the
      // primary monitor: 0xFFF6 becomes -10.
      const POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ShowContextHelp(reinterpret_cast<HWND>(wParam), at);
      return TRUE;
    }
    case WM_HELP: {
      if (const auto* request = reinterpret_cast<const HELPINFO*>(lParam)) {
        ShowContextHelp(static_cast<HWND>(request->hItemHandle), request->MousePos);
      }
      return 0;
    }
    case WM_DISPLAYCHANGE: OnDisplayChange(); return 0;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == gammaSlider && showGamma) {
        OnGammaScroll();
        return 0;
      }
      break;
    // Not reported as handled, so the base class still gets its own turn at the message.
    case WM_DESTROY: OnDestroy(); break;
    default: break;
  }
  done = false;
  return 0;
}

}  // namespace zrv::page
