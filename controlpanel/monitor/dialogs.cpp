// zrvpmon's stand-alone dialogs: the confirmation of a new mode, the detection run after a log-on that installs the
// model of every automatically detected monitor that changed, and the offer to drive a high-resolution monitor that
// takes its two halves from the adapter's two outputs.
#include <windows.h>

#include "controlpanel/monitor/monitor_page.h"
#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/page_window.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

using namespace monitor_ids;

constexpr UINT kKeepMilliseconds = 15000;
constexpr UINT kDetectStepMilliseconds = 1000;
constexpr UINT_PTR kFirstTimer = 1;
constexpr UINT_PTR kSecondTimer = 2;
constexpr uint32_t kPairWidth = 1920;
constexpr uint32_t kPairHeight = 2400;
constexpr uint32_t kPairBits = 32;
constexpr DWORD kPairFields =
    DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
constexpr DWORD kDetachFields = DM_POSITION | DM_PELSWIDTH | DM_PELSHEIGHT;
constexpr DWORD kAttachedAndPrimary = DISPLAY_DEVICE_PRIMARY_DEVICE | DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;

HINSTANCE Resources() { return Application().ResourceInstance(); }

template <typename Dialog>
Dialog* DialogOf(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lParam);
  return reinterpret_cast<Dialog*>(GetWindowLongPtrA(window, DWLP_USER));
}

}  // namespace

// The confirmation of a new mode: Yes keeps it, No or 15 seconds without an answer bring the old one back.
class MonitorKeepDialog {
 public:
  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
      case WM_INITDIALOG: SetTimer(dialog, kFirstTimer, kKeepMilliseconds, nullptr); return TRUE;
      case WM_TIMER:
        KillTimer(dialog, wParam);
        EndDialog(dialog, IDNO);
        return TRUE;
      case WM_COMMAND:
        if (LOWORD(wParam) == IDYES || LOWORD(wParam) == IDNO || LOWORD(wParam) == IDCANCEL) {
          KillTimer(dialog, kFirstTimer);
          EndDialog(dialog, LOWORD(wParam) == IDYES ? IDYES : IDNO);
          return TRUE;
        }
        return FALSE;
      default: return FALSE;
    }
  }
};

namespace {

DEVMODEA SettingsOf(const char* device, DWORD which) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(device, which, &mode);
  return mode;
}

class MonitorDetectDialog {
 public:
  INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam) {
    switch (message) {
      case WM_INITDIALOG:
        window = dialog;
        OnInitDialog();
        return TRUE;
      case WM_TIMER:
        KillTimer(dialog, wParam);
        if (wParam == kFirstTimer) {
          DetectAndInstall(false);
          SetTimer(dialog, kSecondTimer, kDetectStepMilliseconds, nullptr);
        } else {
          EndDialog(dialog, 0);
        }
        return TRUE;
      case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
        return TRUE;
      default: return FALSE;
    }
  }

 private:
  void OnInitDialog() {
    PageChooseRegistryRoute();
    PageAdapterState& state = AdapterState();
    state.activeDisplayCount = PageCountActiveDisplays();
    bool anyChanged = false;
    PageRegKey settings;
    settings.Open(kMonitorSelectKey, KEY_READ);
    for (int display = 0; display < state.activeDisplayCount; ++display) {
      const size_t i = static_cast<size_t>(display);
      PageRegKey key;
      key.Open(MonitorKeyPath(display).c_str(), KEY_READ);
      DWORD value = 0;
      settingsOn[i] = !(key.GetDword("DisableSettings", value) && value != 0);
      changed[i] = false;
      if (key.GetDword("Autodetect", value) && value == 0) continue;
      const std::string last = settings.GetString(LastDetectedName(state.monitorNumber[i]).c_str());
      if (!edid[i].QueryDisplay(display)) {
        changed[i] = last != kNoMonitorId;
      } else {
        MonitorEdid stored;
        stored.LoadFromRegistry(display);
        const std::string id = edid[i].PnpId();
        changed[i] = id != stored.PnpId() && id != last;
      }
      anyChanged = anyChanged || changed[i];
    }
    if (!anyChanged || !PageMonCanWriteDeviceKey()) {
      EndDialog(window, 0);
      return;
    }
    if (PageHasHandledDisplay()) {
      SetTimer(window, kFirstTimer, kDetectStepMilliseconds, nullptr);
    } else {
      DetectAndInstall(true);
      EndDialog(window, 0);
    }
  }

  void DetectAndInstall(bool direct) {
    const StandardMonitorInf source = ReadStandardMonitorInf();
    MonitorInfDatabase database;
    database.Open(source.path, source.lastOem);
    database.LoadManufacturers();
    modeState.LoadCurrent();

    bool identified = false;
    for (int display = 0; display < AdapterState().activeDisplayCount; ++display) {
      const size_t i = static_cast<size_t>(display);
      if (!changed[i]) continue;
      MonitorSelection record;
      MonitorEdid check = edid[i];
      if (check.length != 0 && check.Validate()) {
        if (!PageMonIdentify(edid[i], database, record)) continue;
        identified = true;
      } else if (!record.FindByHardwareId(kNoMonitorId, database) &&
                 !record.FindByHardwareId(kGenericMonitorId, database)) {
        continue;
      }
      SetWindowTextA(window, ResourceString(kDetectTitle).c_str());
      SetDlgItemTextA(window, kDescription, record.driverDesc.c_str());
      UpdateWindow(window);
      InstallMonitor(record, display);
      if (!direct) Sleep(kDetectStepMilliseconds);
    }
    if (identified) PageStoreDisplayState(AdapterState().deviceName.c_str());
    if (direct) return;
    if (identified) {
      for (int group = 0; group < AdapterState().activeDisplayCount; ++group) modeState.BuildModeList(group);
    } else {
      EndDialog(window, 0);
    }
  }

  void InstallMonitor(const MonitorSelection& record, int display) {
    const size_t i = static_cast<size_t>(display);
    MonitorKeyBackup backup;
    if (!backup.Take(display)) return;
    if (record.SaveToRegistry(display)) {
      MonitorEdid check = edid[i];
      const bool valid = check.length != 0 && check.Validate();
      PageRegKey settings;
      settings.Create(kMonitorSelectKey);
      settings.SetString(LastDetectedName(AdapterState().monitorNumber[i]).c_str(),
                         valid ? edid[i].PnpId().c_str() : kNoMonitorId);
      PageRegKey key = PageRegKey::OpenOnConstruct(MonitorKeyPath(display).c_str());
      if (valid) key.SetBinary("EDID", edid[i].data.data(), edid[i].length);
      key.SetDword("DisableSettings", 0);
      if (const auto limits = PageMonReadLimits(display)) PageMonSendOpenLimits(display, *limits, !valid);
    } else {
      backup.Restore();
    }
    backup.Drop();
  }

  HWND window = nullptr;
  MonitorModeState modeState;
  std::array<MonitorEdid, 4> edid;
  std::array<bool, 4> settingsOn{};
  std::array<bool, 4> changed{};
};

INT_PTR DetectProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = DialogOf<MonitorDetectDialog>(dialog, message, lParam);
  return self != nullptr ? self->Procedure(dialog, message, wParam) : FALSE;
}

class HighResMonitorDialog {
 public:
  INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam) {
    switch (message) {
      case WM_INITDIALOG: window = dialog; return OnInitDialog();
      case WM_COMMAND:
        switch (LOWORD(wParam)) {
          case kHighResSwitch:
          case kHighResKeep:
          case kHighResDontAsk: OnChoice(); return TRUE;
          case IDOK: OnOK(); return TRUE;
          case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
          default: return FALSE;
        }
      default: return FALSE;
    }
  }

 private:
  BOOL OnInitDialog() {
    PageChooseRegistryRoute();
    ReadDevices();
    PageRegKey settings = PageRegKey::OpenOnConstruct(kMonitorSelectKey);
    DWORD enabled = 0;
    if ((settings.GetDword("HighResEnabled", enabled) && enabled != 0) || !FindPairMode() || IsPairModeSet()) {
      EndDialog(window, 0);
      return TRUE;
    }
    CheckDlgButton(window, kHighResSwitch, choice == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window, kHighResKeep, choice == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window, kHighResDontAsk, dontAskAgain ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(window, kHighResDontAsk), choice == 1 ? TRUE : FALSE);
    return TRUE;
  }

  static DWORD Pruning(const std::string& keyPath) {
    PageRegKey key;
    key.Open(keyPath.c_str(), KEY_READ);
    DWORD value = 1;
    key.GetDword("PruningMode", value);
    return value;
  }

  void ReadDevices() {
    const PageMonHighResPair& pair = PageMonDetectHighResPair();
    primaryPruning = Pruning(AdapterState().deviceKeyPath.c_str());
    secondaryPruning = Pruning(pair.firstKeyPath);
    for (const int index : {pair.first, pair.second}) {
      DISPLAY_DEVICEA device{};
      device.cb = sizeof device;
      if (!EnumDisplayDevicesA(nullptr, static_cast<DWORD>(index), &device, 0)) continue;
      ((device.StateFlags & kAttachedAndPrimary) == kAttachedAndPrimary ? primaryDevice : secondaryDevice) = device;
    }
    secondaryAttached = (secondaryDevice.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) != 0;
  }

  bool FindPairMode() {
    bool found = false;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    for (DWORD index = 0; EnumDisplaySettingsExA(primaryDevice.DeviceName, index, &mode, EDS_RAWMODE); ++index) {
      if (mode.dmBitsPerPel != kPairBits || mode.dmPelsWidth != kPairWidth || mode.dmPelsHeight != kPairHeight) {
        continue;
      }
      if (!found || mode.dmDisplayFrequency >= pairMode.dmDisplayFrequency) pairMode = mode;
      found = true;
    }
    if (!found) return false;
    for (DWORD index = 0; EnumDisplaySettingsExA(secondaryDevice.DeviceName, index, &mode, EDS_RAWMODE); ++index) {
      if (mode.dmBitsPerPel == pairMode.dmBitsPerPel && mode.dmPelsWidth == pairMode.dmPelsWidth &&
          mode.dmPelsHeight == pairMode.dmPelsHeight && mode.dmDisplayFrequency == pairMode.dmDisplayFrequency) {
        return true;
      }
    }
    return false;
  }

  bool IsPairModeSet() {
    primaryCurrent = SettingsOf(primaryDevice.DeviceName, ENUM_CURRENT_SETTINGS);
    secondaryCurrent = SettingsOf(secondaryDevice.DeviceName, ENUM_CURRENT_SETTINGS);
    const auto atPair = [&](const DEVMODEA& mode) {
      return mode.dmPelsWidth == pairMode.dmPelsWidth && mode.dmPelsHeight == pairMode.dmPelsHeight;
    };
    return secondaryAttached && atPair(primaryCurrent) && atPair(secondaryCurrent);
  }

  void OnChoice() {
    if (IsDlgButtonChecked(window, kHighResSwitch) == BST_CHECKED) choice = 0;
    if (IsDlgButtonChecked(window, kHighResKeep) == BST_CHECKED) choice = 1;
    dontAskAgain = IsDlgButtonChecked(window, kHighResDontAsk) == BST_CHECKED;
    EnableWindow(GetDlgItem(window, kHighResDontAsk), choice == 1 ? TRUE : FALSE);
  }

  void OnOK() {
    OnChoice();
    if (choice == 1) {
      if (dontAskAgain) {
        PageRegKey settings;
        settings.Create(kMonitorSelectKey);
        settings.SetDword("HighResEnabled", 1);
      }
      EndDialog(window, IDOK);
      return;
    }
    SetPairMode();
    if (PageMonRunKeepDialog(window) == IDYES) {
      EndDialog(window, IDOK);
    } else {
      RestoreModes();
    }
  }

  void WritePruning(DWORD primary, DWORD secondary) {
    for (const auto& [path, value] : {std::pair{std::string(AdapterState().deviceKeyPath.c_str()), primary},
                                      std::pair{PageMonDetectHighResPair().firstKeyPath, secondary}}) {
      PageRegKey key = PageRegKey::OpenOnConstruct(path.c_str());
      key.SetDword("PruningMode", value);
    }
  }

  static void Store(const char* device, DEVMODEA mode) {
    ChangeDisplaySettingsExA(device, &mode, nullptr, CDS_NORESET | CDS_UPDATEREGISTRY, nullptr);
  }
  static void ApplyStored() { ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr); }

  void SetPairMode() {
    WritePruning(0, 0);
    DEVMODEA mode = primaryCurrent;
    mode.dmPelsWidth = pairMode.dmPelsWidth;
    mode.dmPelsHeight = pairMode.dmPelsHeight;
    mode.dmDisplayFrequency = pairMode.dmDisplayFrequency;
    mode.dmFields = kPairFields;
    mode.dmPosition = {0, 0};
    Store(primaryDevice.DeviceName, mode);
    mode.dmPosition = {static_cast<LONG>(pairMode.dmPelsWidth), 0};
    Store(secondaryDevice.DeviceName, mode);
    ApplyStored();
  }

  void RestoreModes() {
    WritePruning(primaryPruning, secondaryPruning);
    DEVMODEA secondary =
        secondaryAttached ? secondaryCurrent : SettingsOf(secondaryDevice.DeviceName, ENUM_CURRENT_SETTINGS);
    if (secondaryAttached) {
      secondary.dmFields = kPairFields;
    } else {
      secondary.dmPelsWidth = 0;
      secondary.dmPelsHeight = 0;
      secondary.dmFields = kDetachFields;
    }
    Store(secondaryDevice.DeviceName, secondary);
    DEVMODEA primary = primaryCurrent;
    primary.dmFields = kPairFields;
    Store(primaryDevice.DeviceName, primary);
    ApplyStored();
  }

  HWND window = nullptr;
  DISPLAY_DEVICEA primaryDevice{};
  DISPLAY_DEVICEA secondaryDevice{};
  bool secondaryAttached = false;
  DWORD primaryPruning = 1;
  DWORD secondaryPruning = 1;
  int choice = 0;
  bool dontAskAgain = false;
  DEVMODEA primaryCurrent{};
  DEVMODEA secondaryCurrent{};
  DEVMODEA pairMode{};
};

INT_PTR HighResProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = DialogOf<HighResMonitorDialog>(dialog, message, lParam);
  return self != nullptr ? self->Procedure(dialog, message, wParam) : FALSE;
}

}  // namespace

PageMonHighResPair& PageMonDetectHighResPair() {
  static PageMonHighResPair pair;
  return pair;
}

INT_PTR PageMonRunKeepDialog(HWND parent) {
  return DialogBoxParamA(Resources(), MAKEINTRESOURCEA(kKeepTemplate), parent, MonitorKeepDialog::Procedure, 0);
}

INT_PTR PageMonRunDetectDialog() {
  MonitorDetectDialog dialog;
  return DialogBoxParamA(Resources(), MAKEINTRESOURCEA(kDetectTemplate), nullptr, DetectProcedure,
                         reinterpret_cast<LPARAM>(&dialog));
}

INT_PTR PageMonRunHighResDialog() {
  HighResMonitorDialog dialog;
  return DialogBoxParamA(Resources(), MAKEINTRESOURCEA(kHighResTemplate), nullptr, HighResProcedure,
                         reinterpret_cast<LPARAM>(&dialog));
}

}  // namespace zrv::page
