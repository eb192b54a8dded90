/*
 * Settles which display the library works on and which indices its packets go to.
 * PageAdjIsOwnDisplay looks up the named device or moves to another display that is on the
 * desktop, and PageAdjQueryAdapterState reads the adapter's records and derives the two indices
 * from them. Both work on the one PageAdjState here and on the shared AdapterState, so the order
 * counts: displaySwitched has to be settled before the query, and PageAdjTwoDisplayGroups relies
 * on the types that the query left behind.
 */
#include "controlpanel/adjust/adjust_state.h"

#include <prsht.h>

#include "common/display_device_key.h"
#include "controlpanel/shared/display_types.h"

namespace zrv::page {
namespace {

PageAdjState adjustState;

constexpr uint32_t kFirstGroup = kAnalogueMonitor | kTelevision;
constexpr uint32_t kSecondGroup = kBuiltInPanel | kFlatPanel;
constexpr int kDisplaysToTry = 10;

bool FindKey(int displayIndex) {
  PageAdapterState& state = AdapterState();
  DisplayDeviceSearch search;
  // The lookup leaves the device number in the shared state, where the caller's AttachedDevice
  // test picks it up.
  search.deviceNumber = &adjustState.deviceNumber;
  return FindDisplayDeviceKey(displayIndex, state.deviceKeyPath, search);
}

// The display device of that enumeration number, when it is on the desktop.
bool AttachedDevice(int deviceNumber, DISPLAY_DEVICEA& device) {
  device = {};
  device.cb = sizeof device;
  // The number starts at -1, which the cast would turn into a huge index, so negative numbers stop
  // here.
  return deviceNumber >= 0 && EnumDisplayDevicesA(nullptr, static_cast<DWORD>(deviceNumber), &device, 0) &&
         (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) != 0;
}

uint32_t DrivenDisplays() {
  const PageAdapterState& state = AdapterState();
  return state.controllerConfig[0].displays | state.controllerConfig[1].displays;
}

}  // namespace

PageAdjState& AdjustState() { return adjustState; }

DEVMODEA PageAdjCurrentMode(const std::string& deviceName) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(deviceName.c_str(), ENUM_CURRENT_SETTINGS, &mode);
  return mode;
}

bool PageAdjIsOwnDisplay() {
  PageAdapterState& state = AdapterState();
  adjustState.displaySwitched = false;
  DisplayDeviceSearch named;
  named.deviceNumber = &adjustState.deviceNumber;
  if (!PageFindOwnDeviceKey(named)) return false;
  DISPLAY_DEVICEA device{};
  if (!AttachedDevice(adjustState.deviceNumber, device)) {
    bool found = false;
    for (int i = 0; i < kDisplaysToTry && !found; ++i) {
      found = FindKey(i) && AttachedDevice(adjustState.deviceNumber, device);
    }
    if (!found) return false;
    state.deviceName = device.DeviceName;
    // Set before the query, which turns both indices round by it; the group check after that needs
    // the query's fresh drivenTypes.
    adjustState.displaySwitched = true;
    PageAdjQueryAdapterState();
    if (!PageAdjTwoDisplayGroups()) return false;
  }
  PageDetectPartnerEdition();
  return true;
}

void PageAdjQueryAdapterState() {
  PageAdapterState& state = AdapterState();
  const HDC dc = CreateDCA(nullptr, state.deviceName.c_str(), nullptr, nullptr);
  if (dc == nullptr) return;
  PageExchangeRecord(dc, VOX_ESC_GET_ADAPTER_INFO, 0, state.adapterInfo);
  PageExchangeRecord(dc, VOX_ESC_DETECT_DISPLAYS, 0, state.detectedDisplays);
  state.featureFlag.feature = VoxFeatureFlag::kRestrictLargeDesktop;
  PageExchangeRecord(dc, VOX_ESC_GET_FEATURE_FLAG, 0, state.featureFlag);
  bool firstFailed = false;
  for (uint32_t controller = 0; controller < 2; ++controller) {
    // Cleared first, so that displays from an earlier refresh do not count if the exchange writes
    // nothing.
    state.controllerConfig[controller].displays = 0;
    const int status =
        PageExchangeRecord(dc, VOX_ESC_GET_CONTROLLER_CONFIG, controller, state.controllerConfig[controller]);
    if (controller == 0) firstFailed = status != kPacketOk;
  }

  // The records count displays in the miniport's order; the choice goes by their types.
  const DisplayTypeMap types(dc);
  adjustState.drivenTypes = types.TypesOf(DrivenDisplays());
  const uint32_t active = types.TypesOf(DrivenDisplays() & state.detectedDisplays.connectedDisplays);
  const uint32_t base = (active & kFirstGroup) != 0 ? 0 : 1;
  // A move flips each index between 0 and 1. With a connected, driven display of the first group,
  // base is 0, so the adjustment index is 0 without a move and (0 + 1) % 2 = 1 after one; with no
  // such display it is 1 and 0. The gamma index starts from 1 only when controller 0's record
  // could not be read.
  const uint32_t switched = adjustState.displaySwitched ? 1 : 0;
  adjustState.adjustDisplayIndex = (base + switched) % 2;
  adjustState.gammaControllerIndex = ((firstFailed ? 1 : 0) + switched) % 2;

  DeleteDC(dc);
  state.desktopMode = PageAdjCurrentMode(state.deviceName);
}

bool PageAdjTwoDisplayGroups() {
  if (!adjustState.displaySwitched) return true;
  const uint32_t driven = adjustState.drivenTypes;
  return (driven & kFirstGroup) != 0 && (driven & kSecondGroup) != 0;
}

void PageMarkChanged(HWND page) { SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0); }

}  // namespace zrv::page
