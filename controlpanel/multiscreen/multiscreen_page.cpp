// zrvpmscr: the multiscreen page of an adapter whose two heads drive an analogue display and a panel. Its one switch
// shows the primary desktop on both displays (clone), or restores the extended desktop, the former primary head and
// the modes saved when clone was turned on.
#include <windows.h>

#include <pagekit.h>
#include <prsht.h>
#include <restable.h>
#include <wingdi_paint.h>

#include <array>
#include <string>

#include "common/display_device_key.h"
#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/artwork.h"
#include "controlpanel/shared/banner.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/display_types.h"
#include "controlpanel/shared/page_window.h"
#include "controlpanel/shared/registry.h"
#include "controlpanel/shared/transparent_blt.h"

namespace zrv::page {
namespace {

constexpr UINT kTemplate = 168;
constexpr int kFrame = 1029;
constexpr int kClone = 1064;
constexpr UINT kHelpNameString = 8;
constexpr DWORD kHelpContext = 3;
// The order matters to PageMscrOnPaint: the first picture stands on the left, and on the right as
// well for a clone; the second stands for the extended desktop and the third for a second display
// left off it.
constexpr std::array<WORD, 3> kPictureIds = {165, 166, 167};
constexpr int kPictureWidth = 166;
constexpr int kPictureHeight = 153;
constexpr COLORREF kPictureTransparent = RGB(255, 255, 0);
constexpr char kHooksKey[] = R"(SOFTWARE\DENTROVA\QVLZEHOOKS)";
constexpr int kDisplaysToTry = 10;
constexpr DWORD kSettleMs = 100;

// The page needs a connected display from both groups, and a clone gives each group a controller
// of its own.
constexpr uint32_t kFirstGroup = kAnalogueMonitor | kTelevision;
constexpr uint32_t kSecondGroup = kBuiltInPanel | kFlatPanel;

// Mode-record field masks.
constexpr DWORD kAllFields =
    DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
constexpr DWORD kModeAndPosition = DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
constexpr DWORD kModeOnly = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
// Detach uses this mask with a width and height of zero, which is how Windows is told to take a
// display off the desktop.
constexpr DWORD kSizeAndPosition = DM_POSITION | DM_PELSWIDTH | DM_PELSHEIGHT;
// The extra flag every staged change of the page carries.
constexpr DWORD kPageChangeFlag = 0x40;

// The order has to match the value arrays in SaveMode and LoadMode. A digit completes the name, so
// "CX1" is the width of the head that was primary before the switch and "CX2" that of the other.
constexpr std::array<const char*, 6> kModeStems = {"CX", "CY", "PEL", "F", "X", "Y"};

struct MultiScreenState {
  int firstDeviceNumber = -1;
  int secondDeviceNumber = -1;
};
// Filled by PageMscrFindDualDisplays and read by PageMscrReadDisplayState. While a number is -1,
// DeviceRecord returns an empty record for it.
MultiScreenState mscr;

// A negative number or a failed lookup leaves the record zeroed apart from its size, so it counts
// as neither attached nor primary.
DISPLAY_DEVICEA DeviceRecord(int number) {
  DISPLAY_DEVICEA device{};
  device.cb = sizeof device;
  if (number >= 0) EnumDisplayDevicesA(nullptr, static_cast<DWORD>(number), &device, 0);
  return device;
}

bool IsAttached(const DISPLAY_DEVICEA& device) { return (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) != 0; }
bool IsPrimary(const DISPLAY_DEVICEA& device) {
  return IsAttached(device) && (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
}

DEVMODEA ModeOf(const DISPLAY_DEVICEA& device, DWORD which) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(device.DeviceName, which, &mode);
  return mode;
}

LONG Change(const DISPLAY_DEVICEA* device, DEVMODEA* mode, DWORD flags) {
  return ChangeDisplaySettingsExA(device != nullptr ? device->DeviceName : nullptr, mode, nullptr, flags, nullptr);
}
// A call without device, mode or flags makes Windows carry out the changes that were staged in the
// registry with CDS_NORESET.
LONG ApplyAll() { return Change(nullptr, nullptr, 0); }
void Settle() { Sleep(kSettleMs); }

// A failed exchange returns 0, which callers take as no display connected.
uint32_t DetectedDisplays(HDC dc) {
  VoxDetectDisplaysReply detected{};
  if (PageExchangeRecord(dc, VOX_ESC_DETECT_DISPLAYS, 0, detected) != kPacketOk) return 0;
  return detected.connectedDisplays;
}

// Looks for two display devices of the adapter, then asks the driver what is connected. It
// succeeds only if there is a display from both groups, and leaves the two device numbers in mscr
// for the page.
bool PageMscrFindDualDisplays() {
  PageAdapterState& state = AdapterState();
  DisplayDeviceSearch first;
  first.deviceNumber = &mscr.firstDeviceNumber;
  int n = 0;
  while (n < kDisplaysToTry && !FindDisplayDeviceKey(n, state.deviceKeyPath, first)) ++n;
  if (n == kDisplaysToTry) return false;
  KeyPath secondPath;
  DisplayDeviceSearch second;
  second.deviceNumber = &mscr.secondDeviceNumber;
  // The second search starts after the first hit, so one device is not taken for both heads. It
  // has its own path, so the adapter state keeps the first device's key.
  int m = n + 1;
  while (m < kDisplaysToTry && !FindDisplayDeviceKey(m, secondPath, second)) ++m;
  if (m == kDisplaysToTry) return false;

  DISPLAY_DEVICEA device = DeviceRecord(mscr.firstDeviceNumber);
  // The device context is made on the primary head. If that is not the first device, the second is
  // used.
  if (!IsPrimary(device)) device = DeviceRecord(mscr.secondDeviceNumber);
  PageDetectPartnerEdition();
  const HDC dc = CreateDCA(nullptr, device.DeviceName, nullptr, nullptr);
  if (dc == nullptr) return false;
  // The driver reports displays as its own bits, so they are turned into types before being
  // compared with the groups.
  const uint32_t connected = DisplayTypeMap(dc).TypesOf(DetectedDisplays(dc));
  DeleteDC(dc);
  return (connected & kFirstGroup) != 0 && (connected & kSecondGroup) != 0;
}

// Holds the state of the two heads. PageMscrReadDisplayState fills the devices, the controller
// records and the clone state together, and has to run again after the primary role has moved,
// because primaryDevice and otherDevice name roles and not fixed devices.
class MultiScreenPage final : public pagekit::PropertyPage {
 public:
  MultiScreenPage() : PropertyPage(kTemplate) {}
  ~MultiScreenPage() override {
    for (size_t i = 0; i < pictures.size(); ++i) {
      if (pictures[i] != nullptr) DeleteObject(pictures[i]);
      if (pictureMasks[i] != nullptr) DeleteObject(pictureMasks[i]);
    }
  }

 protected:
  void DoDataExchange(pagekit::DataExchange& exchange) override {
    SubclassEraselessTab(Item(kFrame));
    // The box starts from the member, so the same lines serve both directions: the exchange either
    // shows this value or replaces it with the button's state.
    int box = cloneDisplays ? BST_CHECKED : BST_UNCHECKED;
    exchange.Check(kClone, box);
    cloneDisplays = box == BST_CHECKED;
  }

  BOOL OnInitDialog() override {
    PageChooseRegistryRoute();
    {
      PageRegKey hooks;
      DWORD restore = 0;
      hooks.Open(kHooksKey, KEY_READ);
      // The stored value matters while a clone is on. In the other states
      // PageMscrReadDisplayState, called further down, overwrites it with what the desktop shows.
      restoreLargeDesktop = hooks.GetDword("RestoreLargeDesktop", restore) ? restore : 0;
    }
    helpFile = PageHelpFile(kHelpNameString);
    for (size_t i = 0; i < pictures.size(); ++i) {
      // A picture that is already loaded is kept, so the handle that the destructor frees is not
      // lost if the dialog is initialised again.
      if (pictures[i] != nullptr) continue;
      pictures[i] = LoadBitmapA(Application().ResourceInstance(), MAKEINTRESOURCEA(kPictureIds[i]));
      if (pictures[i] != nullptr) pictureMasks[i] = PageMakeMaskBitmap(pictures[i], kPictureTransparent);
    }
    const RECT box = ItemRectInClient(Window(), kClone);
    const RECT frame = ItemRectInClient(Window(), kFrame);
    pictureTop = box.bottom + 20;
    // The space left over is split into three equal gaps. A frame 432 wide leaves 100, so the gap
    // is 33 and the pictures start 33 and 232 from its left edge.
    const int gap = (frame.right - frame.left - 2 * kPictureWidth) / 3;
    pictureLeft = {frame.left + gap, frame.left + 2 * gap + kPictureWidth};
    cloneDisplays = savedCloneDisplays = PageMscrReadDisplayState();
    UpdateData(false);
    banner.Load();
    banner.CreatePalette();
    return TRUE;
  }

  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    switch (header.code) {
      case PSN_APPLY:
        // A result of 0 tells the property sheet that the apply was accepted.
        result = 0;
        PageMscrOnApply();
        return true;
      case PSN_SETACTIVE:
      case PSN_KILLACTIVE:
      case PSN_RESET: result = 0; return true;
      default: return PropertyPage::OnNotify(header, result);
    }
  }

  bool OnCommand(WORD id, WORD code, HWND) override {
    if (id != kClone || code != BN_CLICKED) return false;
    PageMscrOnCloneClicked();
    return true;
  }

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override {
    handled = true;
    switch (message) {
      case WM_PAINT: PageMscrOnPaint(); return 0;
      case WM_ERASEBKGND: return PageMscrOnEraseBkgnd(reinterpret_cast<HDC>(wParam));
      case WM_SYSCOLORCHANGE: banner.CreatePalette(); return 0;
      case WM_PALETTECHANGED: return banner.OnPaletteChanged(Window());
      case WM_CONTEXTMENU: PageMscrOnContextMenu(reinterpret_cast<HWND>(wParam)); return TRUE;
      case WM_HELP: PageMscrOnHelp(reinterpret_cast<const HELPINFO*>(lParam)); return TRUE;
      default: handled = false; return 0;
    }
  }

 private:
  void PageMscrOnCloneClicked() {
    UpdateData(true);
    // Just the right-hand picture depends on the switch, so the left one is not repainted.
    const RECT second{pictureLeft[1], pictureTop, pictureLeft[1] + kPictureWidth, pictureTop + kPictureHeight};
    InvalidateRect(Window(), &second, TRUE);
    SetModified();
  }

  BOOL PageMscrOnEraseBkgnd(HDC dc) {
    banner.PaintClient(Window(), dc);
    return TRUE;
  }

  void PageMscrOnContextMenu(HWND window) {
    if (!helpFile.empty()) WinHelpA(window, helpFile.c_str(), HELP_CONTEXTPOPUP, kHelpContext);
  }

  void PageMscrOnHelp(const HELPINFO* request) {
    if (!helpFile.empty() && request != nullptr) {
      WinHelpA(static_cast<HWND>(request->hItemHandle), helpFile.c_str(), HELP_CONTEXTPOPUP, kHelpContext);
    }
  }

  void PageMscrOnPaint() {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(Window(), &paint);
    if (dc == nullptr) return;
    PageMscrDrawPicture(dc, 0, pictureLeft[0]);
    // Without a clone the right-hand picture shows what turning it off leads to: the extended
    // desktop if that is to be restored, otherwise a second display off the desktop.
    PageMscrDrawPicture(dc, cloneDisplays ? 0 : restoreLargeDesktop != 0 ? 1 : 2, pictureLeft[1]);
    EndPaint(Window(), &paint);
  }

  void PageMscrDrawPicture(HDC dc, size_t picture, int x) {
    PageTransparentBltPart(dc, pictures[picture], pictureMasks[picture], x, pictureTop, 0, 0, kPictureWidth,
                           kPictureHeight);
  }

  // The packet result; a failure without sending when no device context can be made, so that the record is not
  // taken for read.
  static int PageMscrReadControllerConfig(uint32_t controller, const DISPLAY_DEVICEA& device,
                                          VoxControllerConfig& record) {
    // A controller that no desktop has cannot be read through a device, but the record still names it, so that the
    // clone can give it the primary desktop.
    record.controller = controller;
    const HDC dc = CreateDCA(nullptr, device.DeviceName, nullptr, nullptr);
    if (dc == nullptr) return kPacketFailed;
    const int status = PageExchangeRecord(dc, VOX_ESC_GET_CONTROLLER_CONFIG, controller, record);
    DeleteDC(dc);
    return status;
  }

  // Sorts the two devices into primary and other, reads both controllers and returns whether a
  // clone is on. It also sets restoreLargeDesktop, except when it finds a clone, where the value
  // from the registry has to survive.
  bool PageMscrReadDisplayState() {
    primaryDevice = {};
    otherDevice = {};
    for (const int number : {mscr.firstDeviceNumber, mscr.secondDeviceNumber}) {
      const DISPLAY_DEVICEA device = DeviceRecord(number);
      (IsPrimary(device) ? primaryDevice : otherDevice) = device;
    }
    pairConfig = {};
    // If controller 0 cannot be read through the primary device, the primary is taken to be on
    // controller 1. Either way pairConfig[0] describes the primary's controller, which
    // SizeClonesLike relies on.
    if (PageMscrReadControllerConfig(0, primaryDevice, pairConfig[0]) == kPacketOk) {
      PageMscrReadControllerConfig(1, IsAttached(otherDevice) ? otherDevice : primaryDevice, pairConfig[1]);
    } else {
      PageMscrReadControllerConfig(1, primaryDevice, pairConfig[0]);
      PageMscrReadControllerConfig(0, otherDevice, pairConfig[1]);
    }
    // A second head on the desktop means an extended desktop, so there is no clone and the
    // extended desktop is what to return to later.
    if (IsAttached(otherDevice)) {
      restoreLargeDesktop = 1;
      return false;
    }
    // The second head is off the desktop here, so two controllers that both drive displays can
    // only be showing the same desktop.
    if (pairConfig[0].displays != 0 && pairConfig[1].displays != 0) return true;
    restoreLargeDesktop = 0;
    return false;
  }

  // Moves the primary role to the other head when the present primary is the adapter's secondary
  // device. Returns 1 if it did so and 0 if nothing was changed; CloneOn stores the result so that
  // CloneOff knows whether to move the role back.
  int PageMscrSwitchPrimary() {
    if (std::string_view(primaryDevice.DeviceString).find("SECONDARY") == std::string_view::npos) return 0;
    DEVMODEA primary = ModeOf(primaryDevice, ENUM_REGISTRY_SETTINGS);
    DEVMODEA other = ModeOf(otherDevice, ENUM_REGISTRY_SETTINGS);
    {
      PageRegKey hooks;
      if (hooks.Create(kHooksKey) != 0) {
        // Both modes are saved before the first change, because the steps below overwrite the
        // registry modes they were read from.
        SaveMode(hooks, "1", primary);
        SaveMode(hooks, "2", other);
      }
    }
    // The other head is not on the desktop in this case and has to join it before it can become
    // primary.
    if (restoreLargeDesktop == 0) {
      DEVMODEA place = other;
      place.dmFields = DM_POSITION;
      if (Change(&otherDevice, &place, CDS_NORESET | CDS_UPDATEREGISTRY) < 0) {
        // If the saved position is refused, the head goes directly to the right of the primary:
        // beside a desktop 1024 wide it is placed at x = 1024.
        place.dmPosition = {static_cast<LONG>(primary.dmPelsWidth), 0};
        Change(&otherDevice, &place, CDS_NORESET | CDS_UPDATEREGISTRY);
      }
      ApplyAll();
      Settle();
    }
    primary.dmFields = other.dmFields = kAllFields;
    // Both heads are tested before either is staged. The staged changes wait in the registry until
    // the call after the loop, so the two roles change together.
    const std::array<std::pair<const DISPLAY_DEVICEA*, DWORD>, 4> steps = {{
        {&otherDevice, CDS_TEST | kPageChangeFlag | CDS_SET_PRIMARY},
        {&primaryDevice, CDS_TEST | kPageChangeFlag},
        {&otherDevice, CDS_NORESET | CDS_UPDATEREGISTRY | kPageChangeFlag | CDS_SET_PRIMARY},
        {&primaryDevice, CDS_NORESET | CDS_UPDATEREGISTRY | kPageChangeFlag},
    }};
    for (const auto& [device, flags] : steps) {
      Change(device, nullptr, flags);
      Settle();
    }
    Change(nullptr, nullptr, kPageChangeFlag);
    Settle();
    DEVMODEA former = primary;
    // The new primary takes over the former primary's size, depth and rate. Position is left out
    // of the mask, since a primary display stays at the origin.
    former.dmFields = kModeOnly;
    if (Change(&otherDevice, &former, CDS_UPDATEREGISTRY) != DISP_CHANGE_SUCCESSFUL) {
      // The other display may not manage the former rate, so the same size is tried again at 60
      // Hz.
      former.dmDisplayFrequency = 60;
      Change(&otherDevice, &former, CDS_UPDATEREGISTRY);
      Settle();
    }
    // The roles have been exchanged, so the devices and controller records are read again before
    // the caller uses them.
    PageMscrReadDisplayState();
    return 1;
  }

  static void SaveMode(PageRegKey& hooks, const char* digit, const DEVMODEA& mode) {
    const std::array<DWORD, 6> values = {mode.dmPelsWidth,        mode.dmPelsHeight,        mode.dmBitsPerPel,
                                         mode.dmDisplayFrequency, DWORD(mode.dmPosition.x), DWORD(mode.dmPosition.y)};
    for (size_t i = 0; i < values.size(); ++i) hooks.SetDword((std::string(kModeStems[i]) + digit).c_str(), values[i]);
  }

  static void LoadMode(const PageRegKey& hooks, const char* digit, DEVMODEA& mode) {
    std::array<DWORD, 6> values = {mode.dmPelsWidth,        mode.dmPelsHeight,        mode.dmBitsPerPel,
                                   mode.dmDisplayFrequency, DWORD(mode.dmPosition.x), DWORD(mode.dmPosition.y)};
    for (size_t i = 0; i < values.size(); ++i) hooks.GetDword((std::string(kModeStems[i]) + digit).c_str(), values[i]);
    mode.dmPelsWidth = values[0];
    mode.dmPelsHeight = values[1];
    mode.dmBitsPerPel = values[2];
    mode.dmDisplayFrequency = values[3];
    mode.dmPosition = {static_cast<LONG>(values[4]), static_cast<LONG>(values[5])};
  }

  // Stages a mode of zero size and applies it, which takes the head off the desktop. The mode
  // record is read first so that the position field is filled in.
  void Detach(const DISPLAY_DEVICEA& device, DWORD which) {
    DEVMODEA gone = ModeOf(device, which);
    gone.dmPelsWidth = gone.dmPelsHeight = 0;
    gone.dmFields = kSizeAndPosition;
    Change(&device, &gone, CDS_NORESET | CDS_UPDATEREGISTRY);
    ApplyAll();
  }

  // Both controllers show the primary's desktop, each at a rate it can keep; the first expands it.
  void SizeClonesLike(const DEVMODEA& mode) {
    for (VoxControllerConfig& record : pairConfig) {
      record.size = sizeof record;
      record.width = mode.dmPelsWidth;
      record.height = mode.dmPelsHeight;
      // A rate from 40 to 150 is kept, so 85 stays 85. One outside it, such as the 0 of a
      // controller that was not read, is replaced by the desktop's rate.
      if (record.refresh < 40 || record.refresh > 150) record.refresh = mode.dmDisplayFrequency;
    }
    pairConfig[0].expansion = 1;
    pairConfig[1].expansion = 0;
  }

  // One controller may drive both displays in one timing; the clone gives the second its own controller. The records
  // count displays in the miniport's order.
  void GiveEachGroupAController(HDC dc) {
    const DisplayTypeMap types(dc);
    const uint32_t connected = DetectedDisplays(dc);
    // a and b are the connected displays of the two groups in the driver's own bits, the form in
    // which the records hold them.
    const uint32_t a = connected & types.DisplaysOf(kFirstGroup), b = connected & types.DisplaysOf(kSecondGroup);
    for (size_t i = 0; i < pairConfig.size(); ++i) {
      // With a = 1 and b = 2, a record holding 3 drives both displays: it keeps 1 and the other
      // record gets 2.
      if ((pairConfig[i].displays & a) != 0 && (pairConfig[i].displays & b) != 0) {
        pairConfig[i].displays = a;
        pairConfig[1 - i].displays = b;
      }
    }
    // When one record holds exactly one group, the other record gets the other group. With a = 1
    // and b = 2, records of 1 and 0 become 1 and 2, and 0 and 1 become 2 and 1.
    if (pairConfig[0].displays == a) {
      pairConfig[1].displays = b;
    } else if (pairConfig[0].displays == b) {
      pairConfig[1].displays = a;
    } else if (pairConfig[1].displays == a) {
      pairConfig[0].displays = b;
    }
    // This covers the case the chain above leaves out: records of 0 and 2 become 1 and 2.
    if (pairConfig[1].displays == b) pairConfig[0].displays = a;
  }

  void CloneOn() {
    // PageMscrSwitchPrimary reads the state again while both heads may be on the desktop, which
    // would set this to 1. The value from before the switch is what turning the clone off has to
    // restore.
    const DWORD keep = restoreLargeDesktop;
    const int switched = PageMscrSwitchPrimary();
    restoreLargeDesktop = keep;
    // The move of the primary role leaves the second head on the desktop beside the first, and a head on the
    // desktop keeps its controller from the clone.
    if ((restoreLargeDesktop == 1 && switched == 0) || (switched != 0 && IsAttached(otherDevice))) {
      Detach(otherDevice, ENUM_CURRENT_SETTINGS);
    }
    {
      PageRegKey hooks;
      if (hooks.Create(kHooksKey) != 0) {
        // CloneOff depends on these two values, and the page may have been closed and opened again
        // by then, so they go into the registry and not just into members.
        hooks.SetDword("RestoreLargeDesktop", restoreLargeDesktop);
        hooks.SetDword("SwitchPrimary", static_cast<DWORD>(switched));
      }
    }
    // The mode is read after the switch and the detach, so it is that of the desktop both displays
    // are to show.
    SizeClonesLike(ModeOf(primaryDevice, ENUM_CURRENT_SETTINGS));
    HDC dc = CreateDCA(nullptr, primaryDevice.DeviceName, nullptr, nullptr);
    if (dc == nullptr) dc = CreateDCA(nullptr, otherDevice.DeviceName, nullptr, nullptr);
    if (dc == nullptr) return;
    GiveEachGroupAController(dc);
    // One packet carries both records. The attempts use index 0 and then index 1; if both are
    // refused, the second display's rate drops to 60 Hz and both are tried once more.
    const auto send = [&](uint32_t index) {
      return PageSendPacket(dc, VOX_ESC_SET_CONTROLLER_CONFIG, index, sizeof pairConfig, pairConfig.data(), 0,
                            nullptr) == kPacketOk;
    };
    if (!send(0) && !send(1)) {
      pairConfig[1].refresh = 60;
      if (!send(0)) send(1);
    }
    DeleteDC(dc);
  }

  // Undoes CloneOn in one of two ways. If the primary role was moved, it goes back with the saved
  // modes; otherwise the second head is just put on the desktop again. Both end with that head
  // detached if the desktop was not extended before.
  void CloneOff() {
    PageRegKey hooks;
    hooks.Open(kHooksKey, KEY_READ);
    DWORD switched = 0;
    if (!hooks.GetDword("SwitchPrimary", switched)) switched = 0;
    if (switched != 0) {
      DEVMODEA primary = ModeOf(primaryDevice, ENUM_REGISTRY_SETTINGS);
      DEVMODEA other = ModeOf(otherDevice, ENUM_REGISTRY_SETTINGS);
      // The digits look crossed because the roles are: "1" was saved for the former primary, which
      // is now otherDevice.
      LoadMode(hooks, "1", other);
      LoadMode(hooks, "2", primary);
      primary.dmFields = other.dmFields = kAllFields;
      // As in the switch, both modes are tested first, then staged, and take effect together in
      // the call that names no device.
      Change(&primaryDevice, &primary, CDS_TEST | kPageChangeFlag);
      Settle();
      Change(&otherDevice, &other, CDS_TEST | kPageChangeFlag | CDS_SET_PRIMARY);
      Settle();
      Change(&primaryDevice, &primary, CDS_NORESET | CDS_UPDATEREGISTRY | kPageChangeFlag);
      Settle();
      Change(&otherDevice, &other, CDS_NORESET | CDS_UPDATEREGISTRY | kPageChangeFlag | CDS_SET_PRIMARY);
      Settle();
      Change(nullptr, nullptr, kPageChangeFlag);
      Settle();
      // The extended desktop is complete at this point. Otherwise the second head was not on the
      // desktop before the clone and still has to leave it.
      if (restoreLargeDesktop == 1) return;
      // The primary role has just moved back, so without a new reading the lines below would
      // detach the wrong head.
      PageMscrReadDisplayState();
      primary = ModeOf(primaryDevice, ENUM_REGISTRY_SETTINGS);
      other = ModeOf(otherDevice, ENUM_REGISTRY_SETTINGS);
      other.dmPelsWidth = other.dmPelsHeight = 0;
      primary.dmPosition = {0, 0};
      primary.dmFields = other.dmFields = kAllFields;
      Change(&otherDevice, &other, CDS_NORESET | CDS_UPDATEREGISTRY);
      Change(&primaryDevice, &primary, CDS_NORESET | CDS_UPDATEREGISTRY);
      ApplyAll();
      return;
    }
    DEVMODEA other = ModeOf(otherDevice, ENUM_REGISTRY_SETTINGS);
    other.dmFields = kModeAndPosition;
    if (Change(&otherDevice, &other, CDS_RESET | CDS_NORESET | CDS_UPDATEREGISTRY) != DISP_CHANGE_SUCCESSFUL) {
      // If the stored position is refused, the head is placed at the primary's right edge.
      other.dmPosition = {static_cast<LONG>(ModeOf(primaryDevice, ENUM_REGISTRY_SETTINGS).dmPelsWidth), 0};
      Change(&otherDevice, &other, CDS_NORESET | CDS_UPDATEREGISTRY);
    }
    ApplyAll();
    // The head was put on the desktop to end the clone, and is now taken off again because it was
    // not there before.
    if (restoreLargeDesktop == 0) {
      PageMscrReadDisplayState();
      Detach(otherDevice, ENUM_REGISTRY_SETTINGS);
    }
  }

  void PageMscrApply() {
    if (cloneDisplays) {
      CloneOn();
    } else {
      CloneOff();
    }
  }

  void PageMscrOnApply() {
    // With the switch as it was when last read, there is nothing to do, and the property sheet is
    // left open.
    if (cloneDisplays == savedCloneDisplays) return;
    PageMscrApply();
    // The state is read back from the devices, so the page holds what was achieved, which can
    // differ from what was asked for.
    cloneDisplays = savedCloneDisplays = PageMscrReadDisplayState();
    PageStoreDisplayState(primaryDevice.DeviceName);
    // The message is posted, not sent, so the property sheet closes after this notification has
    // returned.
    PostMessageA(GetParent(Window()), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  }

  std::string helpFile;
  // Index 0 belongs to the primary's controller, which need not be controller 0; the number is in
  // the record itself.
  std::array<VoxControllerConfig, 2> pairConfig{};
  DISPLAY_DEVICEA primaryDevice{};
  DISPLAY_DEVICEA otherDevice{};
  bool cloneDisplays = false;
  bool savedCloneDisplays = false;
  // 1 means that turning the clone off brings back the extended desktop, 0 that the second head
  // ends up off the desktop.
  DWORD restoreLargeDesktop = 0;
  // The page owns these bitmaps and their masks, and its destructor deletes them. An entry stays
  // null if its picture could not be loaded.
  std::array<HBITMAP, 3> pictures{};
  std::array<HBITMAP, 3> pictureMasks{};
  int pictureTop = 0;
  std::array<int, 2> pictureLeft{};
  PageBanner banner;
};

// The page is made with new, so whoever calls this takes over its deletion.
pagekit::PropertyPage* NewMultiScreenPage() { return new MultiScreenPage; }

}  // namespace

// Ties the class id to the test for two suitable displays and to the function that makes the page.
const PageLibrary kPageLibrary = {CLSID_MultiScreenPage, "zrvrpmscr", PageMscrFindDualDisplays, NewMultiScreenPage};

}  // namespace zrv::page
