// zrvpmon's entries: the component's description for the display panel, its banner, and the three functions that
// rundll32 runs outside the panel.
#include <windows.h>

#include <restable.h>

#include <iterator>

#include "controlpanel/monitor/monitor_page.h"
#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/artwork.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

constexpr char kRunOnceKey[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce)";
// RunOnce entries are removed as they run, so detection happens at one logon per registration. The
// command names the MonitorDetect export below, and the two must be renamed together.
constexpr char kDetectValue[] = "QVLZEDetectPnPMonitor";
constexpr char kDetectCommand[] = "rundll32 zrvpmon.dll,MonitorDetect";
constexpr int kLastDisplayNumber = 9;
// Connected displays that can give one half each of the high-resolution monitor.
constexpr uint32_t kAnalogueOutputs = kAnalogueMonitor | kTelevision;
constexpr uint32_t kDigitalOutputs = kBuiltInPanel | kFlatPanel;

bool MonitorIsOwnDisplay() { return PageIsOwnDisplay(false); }
pagekit::PropertyPage* NewMonitorPage() { return new MonitorPage; }

// Points the shared adapter state at one display, such as \\.\DISPLAY3 for 3. The loops below call
// this before each PageIsOwnDisplay check, and the last name set stays in force for whatever runs
// after them.
void UseDisplay(int number) { AdapterState().deviceName = R"(\\.\DISPLAY)" + std::to_string(number); }

}  // namespace

const PageLibrary kPageLibrary = {CLSID_MonitorPage, "zrvrpmon", MonitorIsOwnDisplay, NewMonitorPage};

}  // namespace zrv::page

using namespace zrv;
using namespace zrv::page;

extern "C" {

__attribute__((visibility("default"))) void ReloadPnPDetection(HWND, HINSTANCE, LPSTR, int) {
  PageRegKey key(HKEY_LOCAL_MACHINE);
  if (key.Create(kRunOnceKey) == 0) {
    // Direct access is tried first. When it fails, the shared state switches to the pipe and the
    // same key is tried once more, so the write below runs with the flag that worked.
    AdapterState().usePipe = true;
    if (key.Create(kRunOnceKey) == 0) return;
  }
  key.SetString(kDetectValue, kDetectCommand);
}

__attribute__((visibility("default"))) void MonitorDetect(HWND, HINSTANCE, LPSTR, int) {
  for (int number = 1; number <= kLastDisplayNumber; ++number) {
    UseDisplay(number);
    if (PageIsOwnDisplay(true)) {
      PageMonRunDetectDialog();
      return;
    }
  }
}

__attribute__((visibility("default"))) void DetectHighResMonitor(HWND, HINSTANCE, LPSTR, int) {
  PageMonHighResPair& pair = PageMonDetectHighResPair();
  pair = {};
  // Both halves must be displays of the package, numbered one after the other.
  for (int number = 1; number <= kLastDisplayNumber && pair.second < 0; ++number) {
    UseDisplay(number);
    if (!PageIsOwnDisplay(true)) {
      // A display that is not the package's breaks the run, so the search starts over. With
      // displays 2 and 3 as the first neighbours, number 2 sets first to 1 and number 3 sets
      // second to 2, both zero-based as EnumDisplayDevices expects.
      pair.first = -1;
      pair.firstKeyPath.clear();
    } else if (pair.first >= 0) {
      pair.second = number - 1;
    } else {
      pair.first = number - 1;
      pair.firstKeyPath = AdapterState().deviceKeyPath.c_str();
    }
  }
  if (pair.second < 0) return;

  DISPLAY_DEVICEA device{};
  device.cb = sizeof device;
  const DWORD primaryAndAttached = DISPLAY_DEVICE_PRIMARY_DEVICE | DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
  // The first half answers for the pair if it is the primary display and on the desktop; otherwise
  // the second half is asked. The structure is reset in between because the failed attempt may
  // have filled it.
  if (!EnumDisplayDevicesA(nullptr, static_cast<DWORD>(pair.first), &device, 0) ||
      (device.StateFlags & primaryAndAttached) != primaryAndAttached) {
    device = {};
    device.cb = sizeof device;
    if (!EnumDisplayDevicesA(nullptr, static_cast<DWORD>(pair.second), &device, 0)) return;
  }
  const HDC dc = CreateDCA(nullptr, device.DeviceName, nullptr, nullptr);
  if (dc == nullptr) return;
  VoxDetectDisplaysReply detected{};
  const int status = PageExchangeRecord(dc, VOX_ESC_DETECT_DISPLAYS, 0, detected);
  DeleteDC(dc);
  const uint32_t connected = detected.connectedDisplays & 0xFF;
  // The low byte must show at least one analogue and one digital display, one for each half.
  if (status == kPacketOk && (connected & kAnalogueOutputs) != 0 && (connected & kDigitalOutputs) != 0) {
    PageMonRunHighResDialog();
  }
}

}  // extern "C"
