// ConfigPage: the OpenGL profiles of the package's display, with the two options of the selected profile and the
// device's own options. Every change stays on the page until Apply.
#include "controlpanel/config/config_page.h"

#include <prsht.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "controlpanel/config/profiles.h"
#include "controlpanel/config/skin_controls.h"
#include "controlpanel/config/skin_images.h"
#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/banner.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/page_window.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

constexpr UINT kTemplate = 129;
constexpr WORD kNewProfileDialog = 101;

enum : int {
  kList = 27,
  kNew = 29,
  kDelete = 30,
  kProfilesGroup = 31,
  kEdit = 32,
  kOptionsGroup = 33,
  kNewName = 34,
  kOptionB = 1033,
  kDeviceOption = 1034,
  kOverlay = 1035,
  kOptionA = 1037,
  kTabs = 1040,
  // The captions that a consumer board's skinned check boxes get beside them, in the order of kSkinnedBoxes.
  kOptionBCaption = 1041,
  kOptionACaption = 1042,
  kDeviceOptionCaption = 1043,
  kOverlayCaption = 1044,
};

constexpr std::array<int, 4> kSkinnedBoxes = {kOptionB, kOptionA, kDeviceOption, kOverlay};
constexpr int kCaptionOffsetX = 30, kCaptionOffsetY = 4;
// The frame's distance from the page's sides, which the template keeps.
constexpr LONG kFrameMargin = 8;
constexpr int kLongestCaption = 200;
constexpr int kGroupImage = 54;
constexpr int kButtonType = 6, kBoxType = 11;
constexpr COLORREF kBoxColour = RGB(50, 150, 205);

int CaptionOf(int box) {
  const auto at = std::ranges::find(kSkinnedBoxes, box) - kSkinnedBoxes.begin();
  return kOptionBCaption + static_cast<int>(at);
}

enum : UINT {
  kHelpBaseString = 1,
  kOptionsCaptionString = 2,
  kDeleteCaptionString = 3,
  kDeleteQuestionString = 4,
  kNameTakenCaptionString = 5,
  kNameTakenString = 6,
  kDefaultNameString = 7,
  kHelpNameString = 8,
  kNameUnusableString = 9,
};

constexpr std::array<std::pair<int, DWORD>, 8> kHelpTopics = {
    {{kList, 1}, {kNew, 2}, {kDelete, 3}, {kEdit, 4}, {kOptionA, 5}, {kOptionB, 6}, {kDeviceOption, 7}, {kOverlay, 8}}};

ProfileStore store;

INT_PTR PageCfgNewProfileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_WINDOWPOSCHANGING: {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (position != nullptr && (position->flags & SWP_SHOWWINDOW) != 0) SetFocus(GetDlgItem(dialog, kNewName));
      return FALSE;
    }
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char text[kLongestProfileName + 1] = {};
        GetDlgItemTextA(dialog, kNewName, text, sizeof text);
        const std::string name = text;
        if (name.empty()) {
          SetFocus(GetDlgItem(dialog, kNewName));
        } else if (PageCfgProfileNameExists(store, name)) {
          MessageBoxA(dialog, ResourceString(kNameTakenString).c_str(), ResourceString(kNameTakenCaptionString).c_str(),
                      MB_ICONERROR);
          SetFocus(GetDlgItem(dialog, kNewName));
        } else if (!PageCfgProfileNameUsable(name)) {
          MessageBoxA(dialog, ResourceString(kNameUnusableString).c_str(),
                      ResourceString(kNameTakenCaptionString).c_str(), MB_ICONERROR);
          SetFocus(GetDlgItem(dialog, kNewName));
        } else {
          store.workingProfile.name = name;
          EndDialog(dialog, 1);
        }
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 2);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

class ConfigPage final : public pagekit::PropertyPage {
 public:
  ConfigPage() : PropertyPage(kTemplate) {}

 protected:
  void DoDataExchange(pagekit::DataExchange& exchange) override {
    SubclassEraselessTab(Item(kTabs));
    std::string caption = WithArgument(ResourceString(kOptionsCaptionString), store.workingProfile.name);
    if (!exchange.Saving()) exchange.Text(kOptionsGroup, caption);
    int a = store.workingProfile.optionA != 0 ? BST_CHECKED : BST_UNCHECKED;
    int b = store.workingProfile.optionB != 0 ? BST_CHECKED : BST_UNCHECKED;
    int device = store.deviceOptionBit != 0 ? BST_CHECKED : BST_UNCHECKED;
    int overlay = store.forceIrisOverlay != 0 ? BST_CHECKED : BST_UNCHECKED;
    if (store.consumerBoardMode) {
      ExchangeSkinnedBoxes(exchange.Saving(),
                           {{{kOptionA, &a}, {kOptionB, &b}, {kDeviceOption, &device}, {kOverlay, &overlay}}});
    } else {
      exchange.Check(kOptionA, a);
      exchange.Check(kOptionB, b);
      exchange.Check(kDeviceOption, device);
      exchange.Check(kOverlay, overlay);
    }
    if (exchange.Saving()) {
      store.workingProfile.optionA = a == BST_CHECKED ? 1 : 0;
      store.workingProfile.optionB = b == BST_CHECKED ? 1 : 0;
      store.deviceOptionBit = device == BST_CHECKED ? 1 : 0;
      store.forceIrisOverlay = overlay == BST_CHECKED ? 1 : 0;
    }
  }

  BOOL OnInitDialog() override {
    if (!store.consumerBoardMode) PageChooseRegistryRoute();
    store.defaultProfile.name = ResourceString(kDefaultNameString);
    store.deviceKeyPath = AdapterState().deviceKeyPath.c_str();
    PageCfgLoadProfiles(store, Item(kList));
    ShowProfileButtons();
    helpFile = PageHelpFile(kHelpNameString);
    helpBase = std::atoi(ResourceString(kHelpBaseString).c_str());
    // The overlay option is only for a consumer board.
    ShowWindow(Item(kOverlay), store.consumerBoardMode ? SW_SHOW : SW_HIDE);
    if (store.consumerBoardMode) {
      MoveIntoTheBannersRoom();
      PageCfgSetupSkin();
    }
    EnableProfileOptions(false);
    UpdateData(false);
    banner.CreatePalette();
    return TRUE;
  }

  // A consumer board's page paints no banner: its controls move up into the room that the template keeps for it,
  // leaving the frame as far from the page's top as from its sides.
  void MoveIntoTheBannersRoom() {
    const RECT frame = ItemRectInClient(Window(), kTabs);
    const LONG rise = frame.top - kFrameMargin;
    if (rise <= 0) return;
    for (HWND child = GetWindow(Window(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      const RECT place = ItemRectInClient(Window(), GetDlgCtrlID(child));
      SetWindowPos(child, nullptr, place.left, place.top - rise, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    switch (header.code) {
      case PSN_SETACTIVE:
        result = 0;
        if (PageCfgRestartNeed(store, store.workingProfile) != kNothingDiffers) MarkChanged();
        return true;
      case PSN_KILLACTIVE:
      case PSN_RESET:
        EnableProfileOptions(false);
        result = 0;
        return true;
      case PSN_APPLY: {
        EnableProfileOptions(false);
        const int need = PageCfgApplyProfiles(store);
        if ((need & kRestartNeeded) != 0) SendMessageA(GetParent(Window()), PSM_RESTARTWINDOWS, 0, 0);
        // The sheet marks every page unchanged once they have all applied; a page that could not write everything
        // asks for Apply again after that, and says nothing.
        if (store.unwritten) {
          PostMessageA(GetParent(Window()), PSM_CHANGED, reinterpret_cast<WPARAM>(Window()), 0);
        }
        result = PSNRET_NOERROR;
        return true;
      }
      default: return PropertyPage::OnNotify(header, result);
    }
  }

  bool OnCommand(WORD id, WORD code, HWND) override {
    if (id == kList) {
      if (code == LBN_SELCHANGE) OnSelectProfile();
      return true;
    }
    if (code != BN_CLICKED) return false;
    switch (id) {
      case kNew: OnNewProfile(); return true;
      case kDelete: OnDeleteProfile(); return true;
      case kEdit:
        EnableProfileOptions(true);
        SetFocus(Item(kOptionA));
        return true;
      case kOptionA:
      case kOptionB: OnProfileOption(); return true;
      case kDeviceOption: OnDeviceOption(); return true;
      case kOverlay: OnOverlayOption(); return true;
      default: return false;
    }
  }

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    handled = true;
    switch (message) {
      case WM_PAINT: ValidateRect(Window(), nullptr); return 0;
      case WM_ERASEBKGND: {
        if (!store.consumerBoardMode) {
          banner.PaintClient(Window(), reinterpret_cast<HDC>(wParam));
        }
        return TRUE;
      }
      case WM_SYSCOLORCHANGE: banner.CreatePalette(); return 0;
      case WM_PALETTECHANGED: return banner.OnPaletteChanged(Window());
      case WM_CONTEXTMENU:
      case WM_HELP:
        if (const auto request = PageHelpRequestOf(message, wParam, lParam)) {
          PageShowHelpTopic(*request, helpFile, HelpTopic(request->point), helpBase);
        }
        return TRUE;
      default: handled = false; return 0;
    }
  }

 private:
  void MarkChanged() { SetModified(); }

  void EnableProfileOptions(bool on) {
    EnableWindow(Item(kOptionA), on);
    EnableWindow(Item(kOptionB), on);
    if (store.consumerBoardMode) {
      EnableWindow(Item(kOptionACaption), on);
      EnableWindow(Item(kOptionBCaption), on);
    }
  }

  // A skinned box holds its tick as its button state; the set leaves its own check alone.
  void ExchangeSkinnedBoxes(bool saving, std::array<std::pair<int, int*>, 4> boxes) {
    for (auto [id, value] : boxes) {
      if (saving) {
        *value = SendMessageA(Item(id), BM_GETSTATE, 0, 0) == 4 ? BST_CHECKED : BST_UNCHECKED;
      } else {
        SendMessageA(Item(id), BM_SETSTATE, *value == BST_CHECKED, 1);
      }
    }
    if (saving) return;
    for (int id : {kOptionsGroup, kOptionA, kOptionB}) InvalidateRect(Item(id), nullptr, TRUE);
  }

  // The consumer board's look: skinned group boxes, buttons and check boxes, each box with its caption beside it.
  void PageCfgSetupSkin() {
    strip.SetResourceModule(Application().Instance());
    skins.Init(Window(), &strip);
    groupPainters[0].Attach(Item(kProfilesGroup), strip);
    groupPainters[1].Attach(Item(kOptionsGroup), strip);
    for (int id : {kNew, kDelete, kEdit}) skins.Attach(id, kSkinPushButton, kButtonType);
    for (int box : kSkinnedBoxes) {
      const HWND control = Item(box);
      if (control == nullptr) continue;
      if (box == kOverlay) ShowWindow(control, SW_SHOW);
      const auto font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
      char text[kLongestCaption + 1] = {};
      GetWindowTextA(control, text, sizeof text);
      SetWindowTextA(control, "");
      const int caption = CaptionOf(box);
      if (Item(caption) == nullptr) {
        const RECT place = ItemRectInClient(Window(), box);
        const bool startsEnabled = caption == kDeviceOptionCaption || caption == kOverlayCaption;
        const HWND label =
            CreateWindowExA(0, WC_STATICA, text, WS_CHILD | WS_VISIBLE | SS_LEFT | (startsEnabled ? 0 : WS_DISABLED),
                            place.left + kCaptionOffsetX, place.top + kCaptionOffsetY, place.right - place.left,
                            place.bottom - place.top, Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(caption)),
                            Application().Instance(), nullptr);
        if (label != nullptr && font != nullptr) SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      }
      skins.Attach(box, kSkinToggle, kBoxType, kBoxColour, kBoxColour, GetSysColor(COLOR_BTNFACE));
    }
  }

  bool IsDefault(const ProfileRecord& profile) const { return profile.name == store.defaultProfile.name; }

  // Delete and Edit as the selected profile allows.
  void ShowProfileButtons() {
    if (IsDefault(store.workingProfile)) {
      EnableWindow(Item(kDelete), FALSE);
      EnableWindow(Item(kEdit), FALSE);
    } else {
      EnableWindow(Item(kDelete), store.workingProfile.deleteable != 0);
      EnableWindow(Item(kEdit), TRUE);
    }
  }

  void StoreWorkingProfile() {
    PageCfgNormalizeProfile(store.workingProfile);
    store.profiles[size_t(store.selectedProfile)] = store.workingProfile;
  }

  void OnSelectProfile() {
    EnableProfileOptions(false);
    const auto selection = static_cast<int>(SendMessageA(Item(kList), LB_GETCURSEL, 0, 0));
    if (selection < 0 || selection >= static_cast<int>(store.profiles.size())) return;
    store.workingProfile = store.profiles[size_t(selection)];
    UpdateData(false);
    if (selection == store.selectedProfile) return;
    store.selectedProfile = selection;
    MarkChanged();
    ShowProfileButtons();
  }

  void OnNewProfile() {
    EnableProfileOptions(false);
    const INT_PTR result = DialogBoxParamA(Application().ResourceInstance(), MAKEINTRESOURCEA(kNewProfileDialog),
                                           Window(), PageCfgNewProfileDlgProc, 0);
    if (result != 1) return;
    store.workingProfile.deleteable = 1;
    store.profiles.push_back(store.workingProfile);
    SendMessageA(Item(kList), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(store.workingProfile.name.c_str()));
    store.selectedProfile = static_cast<int>(SendMessageA(Item(kList), LB_GETCOUNT, 0, 0)) - 1;
    SendMessageA(Item(kList), LB_SETCURSEL, static_cast<WPARAM>(store.selectedProfile), 0);
    UpdateData(false);
    MarkChanged();
    EnableWindow(Item(kDelete), TRUE);
    EnableWindow(Item(kEdit), TRUE);
  }

  void OnDeleteProfile() {
    EnableProfileOptions(false);
    const std::string question = WithArgument(ResourceString(kDeleteQuestionString), store.workingProfile.name);
    if (MessageBoxA(Window(), question.c_str(), ResourceString(kDeleteCaptionString).c_str(),
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
      return;
    }
    // The default profile is never deleted: its Delete button stays disabled.
    if (store.selectedProfile <= 0 || store.selectedProfile >= static_cast<int>(store.profiles.size())) return;
    store.profiles.erase(store.profiles.begin() + store.selectedProfile);
    SendMessageA(Item(kList), LB_DELETESTRING, static_cast<WPARAM>(store.selectedProfile), 0);
    if (store.selectedProfile >= static_cast<int>(store.profiles.size())) {
      store.selectedProfile = static_cast<int>(store.profiles.size()) - 1;
    }
    SendMessageA(Item(kList), LB_SETCURSEL, static_cast<WPARAM>(store.selectedProfile), 0);
    store.workingProfile = store.profiles[size_t(store.selectedProfile)];
    UpdateData(false);
    MarkChanged();
    if (IsDefault(store.workingProfile)) {
      SetFocus(Item(kNew));
      EnableWindow(Item(kDelete), FALSE);
      EnableWindow(Item(kEdit), FALSE);
    } else {
      EnableWindow(Item(kEdit), TRUE);
      EnableWindow(Item(kDelete), store.workingProfile.deleteable != 0);
      if (store.workingProfile.deleteable == 0) SetFocus(Item(kNew));
    }
  }

  void OnProfileOption() {
    UpdateData(true);
    if (store.consumerBoardMode) UpdateData(false);
    StoreWorkingProfile();
    MarkChanged();
  }

  void OnDeviceOption() {
    EnableProfileOptions(false);
    UpdateData(true);
    if (store.consumerBoardMode) UpdateData(false);
    StoreWorkingProfile();
    MarkChanged();
  }

  void OnOverlayOption() {
    EnableProfileOptions(false);
    UpdateData(true);
    UpdateData(false);
    MarkChanged();
  }

  // A skinned box answers for its caption too.
  DWORD HelpTopic(POINT point) const {
    for (const auto& [id, topic] : kHelpTopics) {
      if (id == kOverlay && !store.consumerBoardMode) continue;
      RECT rect{};
      const HWND control = Item(id);
      if (control == nullptr || !GetWindowRect(control, &rect)) continue;
      const bool skinned = store.consumerBoardMode && std::ranges::find(kSkinnedBoxes, id) != kSkinnedBoxes.end();
      RECT caption{};
      if (skinned && Item(CaptionOf(id)) != nullptr && GetWindowRect(Item(CaptionOf(id)), &caption)) {
        rect = {std::min(rect.left, caption.left), std::min(rect.top, caption.top), std::max(rect.right, caption.right),
                std::max(rect.bottom, caption.bottom)};
      }
      if (PtInRect(&rect, point)) return topic;
    }
    return 0;
  }

  std::string helpFile;
  int helpBase = 0;
  PageBanner banner;
  SkinImageStrip strip;
  SkinControlSet skins;
  std::array<SkinGroupBoxPainter, 2> groupPainters;
};

}  // namespace

ProfileStore& ConfigProfiles() { return store; }

pagekit::PropertyPage* NewConfigPage() { return new ConfigPage; }

}  // namespace zrv::page
