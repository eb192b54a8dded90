// AdjustPage: the position, size and sync options of the display's image, sent to the miniport at every step, with
// the gamma controls beside them. Apply stores the display state the miniport then holds; Cancel and Undo send back
// the adjustment read when the page started.
#include "controlpanel/adjust/adjust_page.h"

#include <wingdi_paint.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "controlpanel/adjust/adjust_state.h"
#include "controlpanel/adjust/gamma.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/page_window.h"
#include "controlpanel/shared/registry.h"
#include "controlpanel/shared/transparent_blt.h"

namespace zrv::page {
namespace {

// Runs a property page around one record of adjustment values, indexed by slot, and the matching
// record of ranges. QueryAdjustments fills both and keeps a second copy of the values. Arrows,
// sync boxes, defaults and Undo change the current record, and ApplyAdjustments sends it whole
// through a device context opened for that call. UpdateAdjustControls enables the arrows by the
// room left in their ranges, so the ranges have to be read first. The arrow windows are subclassed
// and drawn here, while gamma commands and messages are passed to GammaPageBase.
constexpr UINT kTemplate = 129;

enum : int {
  kCaption = 1042,
  kHSync = 1072,
  kVSync = 1073,
  kUndo = 1074,
};

enum : UINT { kNoAdjustmentString = 10, kCaptionString = 11 };

// Slots of the adjustment records.
enum : size_t {
  // The slot numbers index both adjustValues.values and adjustRanges.ranges, so a value and its
  // limits are found under the same number. Value and Range rely on that pairing and do not check
  // the index.
  kHPosition = 4,
  kVPosition = 5,
  kHSize = 6,
  kVSize = 7,
  kHSyncSlot = 17,
  kVSyncSlot = 18,
};

constexpr COLORREF kStepTransparent = RGB(255, 255, 0);

// Ties one arrow to the value it changes. OnCommand finds the row by control id, and the row's
// position in kStepButtons also selects the object in AdjustPage::arrows, so the two arrays need
// the same length.
struct StepButton {
  int id;
  size_t slot;
  int direction;  // -1 toward the minimum, +1 toward the maximum.
  WORD enabledBitmap, disabledBitmap;
};

// In the order their enabling is tested.
constexpr std::array<StepButton, 8> kStepButtons = {{
    {1064, kVSize, -1, 1263, 1264},
    {1066, kHSize, -1, 1265, 1266},
    {1063, kVSize, +1, 1259, 1260},
    {1065, kHSize, +1, 1261, 1262},
    {1059, kVPosition, +1, 1253, 1254},
    {1058, kVPosition, -1, 1251, 1252},
    {1061, kHPosition, +1, 1257, 1258},
    {1060, kHPosition, -1, 1255, 1256},
}};

// Help topics by the first control whose rectangle holds the point.
constexpr std::array<std::pair<int, DWORD>, 7> kHelpTopics = {
    {{1057, 6}, {1062, 1}, {1067, 2}, {1071, 3}, {kUndo, 4}, {1068, 5}, {1043, 7}}};

constexpr std::array<int, 4> kAdjustLabels = {1069, 1070, 1075, 1076};

// An owner-drawn step button with its two bitmaps and their masks. A double click counts as a second press.
class AdjustArrowButton {
 public:
  AdjustArrowButton() = default;
  // Buttons() holds the address of each subclassed object and the destructor deletes its bitmaps,
  // so a copy would delete the same handles twice.
  AdjustArrowButton(const AdjustArrowButton&) = delete;
  AdjustArrowButton& operator=(const AdjustArrowButton&) = delete;
  ~AdjustArrowButton() {
    for (const HBITMAP bitmap : {enabled_, enabledMask_, disabled_, disabledMask_}) {
      if (bitmap != nullptr) DeleteObject(bitmap);
    }
    // A button destroyed earlier has set window_ to null in Procedure, so this branch serves a
    // button that outlives its object. The previous procedure goes back before the map entry is
    // erased; otherwise messages would still reach Procedure, find no entry and fall to
    // DefWindowProcA instead of the button's own code.
    if (window_ != nullptr && IsWindow(window_)) {
      SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
      Buttons().erase(window_);
    }
  }

  void Subclass(HWND button) {
    // DoDataExchange calls this on every exchange. Without the test of window_ a second call would
    // read Procedure itself back as previous_, and the next message would then call Procedure
    // without end.
    if (button == nullptr || window_ != nullptr) return;
    window_ = button;
    Buttons()[button] = this;
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AdjustArrowButton::Procedure)));
  }

  void LoadBitmaps(WORD enabledId, WORD disabledId) {
    const HINSTANCE own = Application().Instance();
    enabled_ = LoadBitmapA(own, MAKEINTRESOURCEA(enabledId));
    disabled_ = LoadBitmapA(own, MAKEINTRESOURCEA(disabledId));
    if (enabled_ != nullptr) enabledMask_ = PageMakeMaskBitmap(enabled_, kStepTransparent);
    if (disabled_ != nullptr) disabledMask_ = PageMakeMaskBitmap(disabled_, kStepTransparent);
  }

  // The classic raised push button, with the bitmap in the middle.
  void DrawItem(const DRAWITEMSTRUCT& item) const {
    const HDC dc = item.hDC;
    RECT client{};
    GetClientRect(item.hwndItem, &client);
    const RECT face{client.left, client.top, client.right - 1, client.bottom - 1};
    Fill(dc, face, GetSysColor(COLOR_BTNFACE));
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    if (pressed) {
      Frame(dc, face, GetSysColor(COLOR_3DDKSHADOW));
      Frame(dc, {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1}, GetSysColor(COLOR_BTNSHADOW));
    } else {
      const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
      const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
      Fill(dc, {face.left, face.bottom - 1, face.right, face.bottom}, dark);
      Fill(dc, {face.right - 1, face.top, face.right, face.bottom}, dark);
      Fill(dc, {face.left, face.top, face.right - 1, face.top + 1}, light);
      Fill(dc, {face.left, face.top, face.left + 1, face.bottom - 1}, light);
      Fill(dc, {face.left + 1, face.bottom - 2, face.right - 1, face.bottom - 1}, shadow);
      Fill(dc, {face.right - 2, face.top + 1, face.right - 1, face.bottom - 1}, shadow);
    }
    const int inset = pressed ? 4 : 3;
    const RECT content{client.left + inset, client.top + inset, client.right - inset, client.bottom - inset};
    if ((item.itemState & ODS_FOCUS) != 0) DrawFocusRect(dc, &content);
    if (enabled_ == nullptr || enabledMask_ == nullptr || disabled_ == nullptr || disabledMask_ == nullptr) return;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const HBITMAP bitmap = disabled ? disabled_ : enabled_;
    BITMAP size{};
    GetObjectA(bitmap, sizeof size, &size);
    int x = content.left + (content.right - content.left - size.bmWidth) / 2;
    int y = content.top + (content.bottom - content.top - size.bmHeight) / 2;
    // The larger inset of a pressed button is the same on all sides and leaves the centre where it
    // was, so the picture has to be shifted separately to follow the press.
    if (!disabled && pressed) {
      ++x;
      ++y;
    }
    PageTransparentBlt(dc, bitmap, disabled ? disabledMask_ : enabledMask_, x, y);
  }

 private:
  static std::map<HWND, AdjustArrowButton*>& Buttons() {
    static std::map<HWND, AdjustArrowButton*> buttons;
    return buttons;
  }

  static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto found = Buttons().find(window);
    if (found == Buttons().end()) return DefWindowProcA(window, message, wParam, lParam);
    // Copied out before the message is handled, because WM_NCDESTROY erases the entry and found
    // cannot be used after that. The message still goes on to the previous procedure, which needs
    // it for its own clean-up.
    const WNDPROC previous = found->second->previous_;
    if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
    if (message == WM_NCDESTROY) {
      found->second->window_ = nullptr;
      Buttons().erase(found);
    }
    return CallWindowProcA(previous, window, message, wParam, lParam);
  }

  static void Fill(HDC dc, const RECT& rect, COLORREF colour) {
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }
  static void Frame(HDC dc, const RECT& rect, COLORREF colour) {
    Fill(dc, {rect.left, rect.top, rect.right, rect.top + 1}, colour);
    Fill(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
    Fill(dc, {rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
    Fill(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
  }

  HWND window_ = nullptr;
  WNDPROC previous_ = nullptr;
  HBITMAP enabled_ = nullptr, enabledMask_ = nullptr, disabled_ = nullptr, disabledMask_ = nullptr;
};

class AdjustPage final : public GammaPageBase {
 public:
  AdjustPage() : GammaPageBase(kTemplate) {}

 protected:
  void DoDataExchange(pagekit::DataExchange& exchange) override {
    GammaPageBase::DoDataExchange(exchange);
    exchange.Check(kHSync, hSyncBox);
    exchange.Check(kVSync, vSyncBox);
    for (size_t i = 0; i < kStepButtons.size(); ++i) arrows[i].Subclass(Item(kStepButtons[i].id));
  }

  BOOL OnInitDialog() override {
    GammaInitFirst();
    KeepArrowsOnTheirScreenSides();
    // Has to precede UpdateAdjustControls, which compares the values with the ranges read here.
    // While both records are still zero, CanMove is false for every arrow.
    QueryAdjustments();
    modeText = ModeText();
    UpdateAdjustControls();
    for (size_t i = 0; i < kStepButtons.size(); ++i) {
      arrows[i].LoadBitmaps(kStepButtons[i].enabledBitmap, kStepButtons[i].disabledBitmap);
    }
    GammaInitRest();
    return TRUE;
  }

  // The arrows move and size the picture on the screen, which is not mirrored: on a page laid out from right to left
  // each left and right pair changes places again, so that every arrow points the way it moves the picture.
  void KeepArrowsOnTheirScreenSides() {
    if (!PageLaysOutRightToLeft(Window())) return;
    for (const auto& [left, right] : {std::pair{1060, 1061}, std::pair{1066, 1065}}) {
      // Both places are taken before the first move; otherwise the old place of the left arrow
      // would be lost by the time the right one is to be put there.
      const RECT leftPlace = ItemRectInClient(Window(), left), rightPlace = ItemRectInClient(Window(), right);
      const auto moveTo = [&](int item, const RECT& place) {
        SetWindowPos(Item(item), nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      };
      moveTo(left, rightPlace);
      moveTo(right, leftPlace);
    }
  }

  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    switch (header.code) {
      case PSN_SETACTIVE:
        PageAdjQueryAdapterState();
        ShowAdjustState();
        result = 0;
        return true;
      case PSN_KILLACTIVE: result = 0; return true;
      case PSN_APPLY:
        OnApplyAdjustments();
        result = PSNRET_NOERROR;
        return true;
      case PSN_RESET:
        OnResetAdjustments();
        result = 0;
        return true;
      case TCN_SELCHANGE:
        if (header.idFrom != kTabs) return false;
        ShowAdjustState();
        return true;
      default: return PropertyPage::OnNotify(header, result);
    }
  }

  bool OnCommand(WORD id, WORD code, HWND) override {
    if (code != BN_CLICKED) return false;
    for (const StepButton& button : kStepButtons) {
      if (button.id == id) {
        OnStep(button);
        return true;
      }
    }
    switch (id) {
      case kHSync:
      case kVSync:
        // Brings the clicked state into hSyncBox and vSyncBox, from which kFromBoxes takes the
        // sync values. Without it the earlier states would be sent.
        UpdateData(true);
        ApplyAdjustments(Mode::kFromBoxes);
        EnableWindow(Item(kUndo), TRUE);
        PageMarkChanged(Window());
        return true;
      case kDefaults:
        ApplyAdjustments(Mode::kDefaults);
        UpdateAdjustControls();
        EnableWindow(Item(kUndo), TRUE);
        PageMarkChanged(Window());
        UpdateData(false);
        return true;
      case kUndo:
        ApplyAdjustments(Mode::kKept);
        // Cleared only after ApplyAdjustments, which sets it, and before UpdateAdjustControls,
        // which enables Undo by it. The UpdateData call that follows shows the restored sync
        // boxes.
        adjustDirty = false;
        UpdateAdjustControls();
        PageMarkChanged(Window());
        UpdateData(false);
        return true;
      default: return OnGammaCommand(id, code);
    }
  }

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    if (message == WM_DISPLAYCHANGE) {
      handled = true;
      const std::string now = ModeText();
      // The same text means no new query. A successful query replaces keptAdjustValues as well, so
      // running it on every WM_DISPLAYCHANGE would lose the values that Undo returns to even where
      // the mode stayed the same.
      if (now != modeText) {
        modeText = now;
        QueryAdjustments();
        UpdateAdjustControls();
      }
      PageEnableGammaControls();
      return 0;
    }
    if (message == WM_DRAWITEM) {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      for (size_t i = 0; i < kStepButtons.size(); ++i) {
        if (item != nullptr && static_cast<int>(item->CtlID) == kStepButtons[i].id) {
          arrows[i].DrawItem(*item);
          handled = true;
          return TRUE;
        }
      }
    }
    return OnGammaMessage(message, wParam, lParam, handled);
  }

  DWORD HelpTopic(POINT point) const override {
    for (const auto& [id, topic] : kHelpTopics) {
      if (InRectOf(id, point)) return topic;
    }
    return 0;
  }

  void PaintLabels(HDC dc) override {
    for (const int item : kAdjustLabels) PageDrawItemText(banner, Window(), dc, item, false, true);
  }

 private:
  // Says where ApplyAdjustments takes its changes from: the two sync boxes, the copy kept by the
  // last successful query, or the defaults of the six slots. Position and size are sent in all
  // three cases, since the record goes out whole.
  enum class Mode { kFromBoxes, kKept, kDefaults };

  int32_t& Value(size_t slot) { return adjustValues.values[slot]; }
  const VoxAdjustmentRange& Range(size_t slot) const { return adjustRanges.ranges[slot]; }

  void ShowAdjustState() {
    SetFocus(Item(kTabs));
    modeText = ModeText();
    UpdateAdjustControls();
    PageEnableGammaControls();
  }

  void BoxesFromSync() {
    // The stored sense is reversed: 0 means a ticked box and any other value an empty one.
    // ApplyAdjustments writes back 0 or 1, so another non-zero value becomes 1 at the next send
    // from the boxes.
    hSyncBox = Value(kHSyncSlot) == 0 ? BST_CHECKED : BST_UNCHECKED;
    vSyncBox = Value(kVSyncSlot) == 0 ? BST_CHECKED : BST_UNCHECKED;
  }

  bool QueryAdjustments() {
    const HDC dc = CreateDCA(nullptr, AdapterState().deviceName.c_str(), nullptr, nullptr);
    if (dc == nullptr) return false;
    const uint32_t index = AdjustState().adjustDisplayIndex;
    VoxAdjustmentRanges ranges{};
    VoxAdjustmentValues values{};
    // A reply that does not name its own size is as good as none.
    const bool read = PageSendPacket(dc, VOX_ESC_GET_DISPLAY_ADJUSTMENT_RANGES, index, 0, nullptr, sizeof ranges,
                                     &ranges) == kPacketOk &&
                      ranges.size == sizeof ranges;
    if (!read) {
      DeleteDC(dc);
      return false;
    }
    // The ranges are read into a local record and taken over only after a complete reply, so a
    // failed range request leaves the earlier limits, values and boxes as they were.
    adjustRanges = ranges;
    if (PageSendPacket(dc, VOX_ESC_GET_DISPLAY_ADJUSTMENT, index, 0, nullptr, sizeof values, &values) == kPacketOk &&
        values.size == sizeof values) {
      adjustValues = values;
    }
    keptAdjustValues = adjustValues;
    BoxesFromSync();
    DeleteDC(dc);
    return true;
  }

  // Changes the record as the mode says, sends it at once and returns whether the packet was
  // accepted. When no device context can be made it returns before touching the values or
  // adjustDirty.
  bool ApplyAdjustments(Mode mode) {
    const HDC dc = CreateDCA(nullptr, AdapterState().deviceName.c_str(), nullptr, nullptr);
    if (dc == nullptr) return false;
    switch (mode) {
      case Mode::kFromBoxes:
        Value(kHSyncSlot) = hSyncBox == BST_CHECKED ? 0 : 1;
        Value(kVSyncSlot) = vSyncBox == BST_CHECKED ? 0 : 1;
        break;
      case Mode::kKept:
        adjustValues = keptAdjustValues;
        BoxesFromSync();
        break;
      case Mode::kDefaults:
        for (const size_t slot : {kHPosition, kVPosition, kHSize, kVSize, kHSyncSlot, kVSyncSlot}) {
          Value(slot) = Range(slot).defaultValue;
        }
        BoxesFromSync();
        break;
    }
    adjustValues.size = sizeof adjustValues;
    const int status = PageSendPacket(dc, VOX_ESC_SET_DISPLAY_ADJUSTMENT, AdjustState().adjustDisplayIndex,
                                      sizeof adjustValues, &adjustValues, 0, nullptr);
    DeleteDC(dc);
    // Set whatever the mode or the status, which is why the Undo and Reset paths clear it after
    // their own call.
    adjustDirty = true;
    return status == kPacketOk;
  }

  void OnStep(const StepButton& button) {
    int32_t& value = Value(button.slot);
    const VoxAdjustmentRange& range = Range(button.slot);
    // Widened to 64 bits so that a value near the ends of int32_t cannot overflow before it is
    // limited. With a value of 10, a step of 4 and a maximum of 12, a press toward the maximum
    // gives 14, which is cut to 12, and CanMove then turns that arrow off.
    const int64_t moved = int64_t{value} + int64_t{button.direction} * range.step;
    value = static_cast<int32_t>(button.direction < 0 ? std::max<int64_t>(moved, range.minimum)
                                                      : std::min<int64_t>(moved, range.maximum));
    ApplyAdjustments(Mode::kFromBoxes);
    UpdateAdjustControls();
    PageMarkChanged(Window());
  }

  bool CanMove(const StepButton& button) const {
    const int32_t value = adjustValues.values[button.slot];
    const VoxAdjustmentRange& range = Range(button.slot);
    // Strict comparisons, so a value on its limit disables the arrow. Less than a whole step of
    // room still counts, because OnStep cuts the last step to the limit.
    return button.direction < 0 ? value > range.minimum : value < range.maximum;
  }

  void UpdateAdjustControls() {
    SetDlgItemTextA(Window(), kCaption, WithArgument(ResourceString(kCaptionString), modeText).c_str());
    const auto enableOthers = [&](bool on) {
      for (const int id : std::array<int, 4>{kHSync, kVSync, kUndo, kDefaults}) EnableWindow(Item(id), on);
    };
    // ModeText tests the same condition and gives the no-adjustment string, so the caption and the
    // disabled controls agree.
    if (!PageAdjTwoDisplayGroups()) {
      for (const StepButton& button : kStepButtons) EnableWindow(Item(button.id), FALSE);
      enableOthers(false);
      return;
    }
    for (const int id : std::array<int, 3>{kHSync, kVSync, kDefaults}) EnableWindow(Item(id), TRUE);
    EnableWindow(Item(kUndo), adjustDirty);
    bool anyEnabled = false;
    for (const StepButton& button : kStepButtons) {
      const bool can = CanMove(button);
      EnableWindow(Item(button.id), can);
      anyEnabled |= can;
    }
    if (!anyEnabled) {
      enableOthers(false);
    } else if (GetFocus() == nullptr) {
      // GetFocus gives null when no window of this thread has the focus; the tabs then take it so
      // that the keyboard still reaches the page.
      SetFocus(Item(kTabs));
    }
  }

  std::string ModeText() const {
    if (!PageAdjTwoDisplayGroups()) return ResourceString(kNoAdjustmentString);
    const PageAdapterState& state = AdapterState();
    const DEVMODEA mode = PageAdjCurrentMode(state.deviceName);
    DWORD refresh = mode.dmDisplayFrequency;
    if (AdjustState().displaySwitched) {
      const uint32_t controller = state.controllerConfig[AdjustState().adjustDisplayIndex].refresh;
      // The controller's rate replaces the mode's only when it differs and lies from 41 to 150 Hz.
      // With 60 from the mode, a controller rate of 75 is shown, while 40 or 160 leaves 60.
      if (controller != refresh && controller > 40 && controller <= 150) refresh = controller;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d %dHz", static_cast<int>(mode.dmPelsWidth),
                  static_cast<int>(mode.dmPelsHeight), static_cast<int>(refresh));
    return text;
  }

  void OnApplyAdjustments() {
    // Called before the condition and not inside it, so that StoreGamma runs even when adjustDirty
    // alone would settle the question.
    const bool gammaChanged = StoreGamma();
    if ((gammaChanged || adjustDirty) && !PageStoreDisplayState(AdapterState().deviceName.c_str())) storeAgain = true;
    adjustDirty = false;
    EnableWindow(Item(kUndo), FALSE);
    ApplyAgainIfUnstored();
  }

  void OnResetAdjustments() {
    RestoreAppliedGamma();
    // Only a page with unsaved steps sends the kept record, so cancelling an untouched page leaves
    // the display's adjustment alone.
    if (adjustDirty) ApplyAdjustments(Mode::kKept);
    adjustDirty = false;
    SetSlidersFromValues();
    UpdateAdjustControls();
    UpdateData(false);
  }

  VoxAdjustmentRanges adjustRanges{};
  VoxAdjustmentValues adjustValues{};
  VoxAdjustmentValues keptAdjustValues{};
  // Enables Undo, makes Apply store the display state even when the gamma is unchanged, and makes
  // Cancel send the kept values.
  bool adjustDirty = false;
  int hSyncBox = BST_UNCHECKED;
  int vSyncBox = BST_UNCHECKED;
  std::string modeText;
  std::array<AdjustArrowButton, 8> arrows;
};

}  // namespace

// Hands over an object made with new, which nothing here deletes, so its lifetime passes to
// whoever receives the pointer.
pagekit::PropertyPage* NewAdjustPage() { return new AdjustPage; }

}  // namespace zrv::page
