#include "setup/zrvcoinst/coinstaller.h"

#include <winprocess.h>
#include <winsvc.h>

#include <cstdio>
#include <vector>

#include "common/display_device_key.h"
#include "setup/shared/partner_edition.h"
#include "setup/shared/setup_registry.h"

namespace zrv::setup {
namespace {

constexpr int kDisplaysSearched = 10;
constexpr size_t kTextLimit = 1000;
constexpr size_t kFolderLimit = 500;

constexpr char kProfileDeviceKey[] =
    R"(SYSTEM\CurrentControlSet\Hardware Profiles\Current\System\CurrentControlSet\Services\zrvqvlze\Device0)";
constexpr char kUninstallEntry[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\ZRV.qvlze)";
constexpr char kRunKey[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Run)";
constexpr char kRunOnceKey[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce)";
constexpr char kInstallerValue[] = "zrvmxins";
constexpr char kInstallerCommand[] = "zrvmaxinst FirstInstall";
constexpr char kServiceName[] = "QVLZEUTIL";
constexpr char kServiceProgram[] = R"(\zrvutilsvc.exe)";
constexpr DWORD kServiceType = SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS;
constexpr char kMiniportEnumKey[] = R"(System\CurrentControlSet\Services\%s\Enum)";
constexpr char kDeviceInstanceKey[] = R"(System\CurrentControlSet\Enum\%s)";
constexpr char kClassHandlersKey[] =
    R"(System\CurrentControlSet\Control\Class\%s\Display\shellex\PropertySheetHandlers)";
constexpr char kPanelHandlersKey[] =
    R"(Software\Microsoft\Windows\CurrentVersion\Controls Folder\Display\shellex\PropertySheetHandlers)";
constexpr char kSetupKey[] = R"(SOFTWARE\DENTROVA\Install.qvlze)";
constexpr char kPartnerSetupKey[] = R"(SOFTWARE\DENTROVA\Install.PelionQ7)";
constexpr char kProductWord[] = "ZRV QVL";
constexpr char kPartnerWord[] = "ORVA";

// Display-settings flags: the mode is tested (or stored) for the display made primary; the bit 0x40 rides along with
// each call, as the installation framework's own calls carry it.
constexpr DWORD kFrameworkBit = 0x40;
constexpr DWORD kTestFlags = CDS_TEST | CDS_SET_PRIMARY | kFrameworkBit;
constexpr DWORD kStoreFlags = CDS_NORESET | CDS_SET_PRIMARY | kFrameworkBit | CDS_UPDATEREGISTRY;
constexpr DWORD kApplyFlags = kFrameworkBit;
constexpr DWORD kResetFlags = CDS_RESET | CDS_UPDATEREGISTRY;
constexpr DWORD kPlacedModeFields =
    DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
constexpr DWORD kModeFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;

struct ModeSize {
  DWORD width = 640;
  DWORD height = 480;
  DWORD refresh = 60;
};

constexpr DWORD kUsableDepth = 32;
constexpr DWORD kLeastDepth = 4;

AttachedDisplay attached;

std::string Formatted(const char* format, const std::string& piece) {
  std::vector<char> text(std::char_traits<char>::length(format) + piece.size() + 1);
  std::snprintf(text.data(), text.size(), format, piece.c_str());
  return text.data();
}

DEVMODEA EmptyMode() {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  return mode;
}

ModeSize PreferredMode(const std::string& device) {
  ModeSize preferred;
  DEVMODEA mode = EmptyMode();
  for (DWORD index = 0; EnumDisplaySettingsA(device.c_str(), index, &mode); ++index) {
    if (mode.dmPelsWidth >= 640 && mode.dmPelsHeight >= 480 && mode.dmBitsPerPel >= kUsableDepth) {
      return {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmDisplayFrequency};
    }
  }
  return preferred;
}

void ReadDefaults(const OpenedKey& key, DEVMODEA& mode) {
  if (const auto width = key.Dword("DefaultSettings.XResolution")) mode.dmPelsWidth = *width;
  if (const auto height = key.Dword("DefaultSettings.YResolution")) mode.dmPelsHeight = *height;
  if (const auto depth = key.Dword("DefaultSettings.BitsPerPel")) mode.dmBitsPerPel = *depth;
  if (const auto refresh = key.Dword("DefaultSettings.VRefresh")) mode.dmDisplayFrequency = *refresh;
  mode.dmPosition = {0, 0};
  mode.dmFields = kPlacedModeFields;
}

bool Test(const std::string& device, DEVMODEA& mode) {
  return ChangeDisplaySettingsExA(device.c_str(), &mode, nullptr, kTestFlags, nullptr) == DISP_CHANGE_SUCCESSFUL;
}

// Leaves a usable current mode alone; otherwise sets one from the stored defaults.
void EnsureUsableMode(const AttachedDisplay& display) {
  const ModeSize preferred = PreferredMode(display.deviceName);
  DEVMODEA mode = EmptyMode();
  const bool currentRead = EnumDisplaySettingsA(display.deviceName.c_str(), ENUM_CURRENT_SETTINGS, &mode);
  if (currentRead && mode.dmBitsPerPel > kLeastDepth && mode.dmPelsWidth >= 640 && mode.dmPelsHeight >= 480 &&
      mode.dmDisplayFrequency >= 60) {
    return;
  }
  // A current mode that cannot be read leaves nothing to start from but the preferred one.
  if (!currentRead) {
    mode = EmptyMode();
    mode.dmPelsWidth = preferred.width;
    mode.dmPelsHeight = preferred.height;
  }

  bool tested = false;
  if (const OpenedKey profile(HKEY_LOCAL_MACHINE, kProfileDeviceKey, KEY_READ); profile) {
    mode.dmBitsPerPel = kUsableDepth;
    mode.dmDisplayFrequency = preferred.refresh;
    ReadDefaults(profile, mode);
    tested = Test(display.deviceName, mode);
  }
  if (!tested) {
    if (const OpenedKey device(HKEY_LOCAL_MACHINE, display.keyPath, KEY_READ); device) {
      mode.dmPelsWidth = preferred.width;
      mode.dmPelsHeight = preferred.height;
      mode.dmDisplayFrequency = preferred.refresh;
      mode.dmBitsPerPel = kUsableDepth;
      ReadDefaults(device, mode);
      tested = Test(display.deviceName, mode);
    }
  }
  if (!tested) return;
  if (ChangeDisplaySettingsExA(display.deviceName.c_str(), &mode, nullptr, kStoreFlags, nullptr) !=
          DISP_CHANGE_SUCCESSFUL ||
      ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, kApplyFlags, nullptr) != DISP_CHANGE_SUCCESSFUL) {
    return;
  }
  mode.dmFields = kModeFields;
  ChangeDisplaySettingsExA(display.deviceName.c_str(), &mode, nullptr, kResetFlags, nullptr);
}

void BrandPartnerEntry() {
  const OpenedKey entry(HKEY_LOCAL_MACHINE, kUninstallEntry, KEY_ALL_ACCESS);
  std::optional<std::string> name = entry.Text("DisplayName", kTextLimit);
  if (!name) return;
  const size_t at = name->find(kProductWord);
  if (at == std::string::npos) return;
  name->replace(at, std::char_traits<char>::length(kProductWord), kPartnerWord);
  entry.SetText("DisplayName", *name);
}

void ScheduleInstaller() {
  const OpenedKey run(HKEY_LOCAL_MACHINE, kRunKey, KEY_READ);
  DWORD size = 0;
  if (!run || RegQueryValueExA(run.get(), kInstallerValue, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return;
  OpenedKey::Create(HKEY_LOCAL_MACHINE, kRunOnceKey).SetText(kInstallerValue, kInstallerCommand);
}

void InstallService() {
  const SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (manager == nullptr) return;
  // Quoted, so that a system folder with blanks in its path names this program and no other.
  const std::string path = Quoted(SystemFolder() + kServiceProgram);
  SC_HANDLE service =
      CreateServiceA(manager, kServiceName, kServiceName, SERVICE_ALL_ACCESS, kServiceType, SERVICE_AUTO_START,
                     SERVICE_ERROR_IGNORE, path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (service == nullptr) service = OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS);
  if (service != nullptr) {
    StartServiceA(service, 0, nullptr);
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
}

// A value's name and data as enumeration gives them; nothing past the last.
struct EnumeratedValue {
  std::string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// ERROR_NO_MORE_ITEMS past the last value. Names and data of any length are read whole.
LONG ValueAt(HKEY key, DWORD index, bool withData, EnumeratedValue& value) {
  for (DWORD nameCapacity = 256;; nameCapacity *= 2) {
    std::vector<char> name(nameCapacity);
    DWORD nameLength = nameCapacity;
    DWORD size = 0;
    LONG result =
        RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &value.type, nullptr, withData ? &size : nullptr);
    if (result == ERROR_MORE_DATA && nameCapacity < 0x10000) continue;
    if (result != ERROR_SUCCESS) return result;
    value.name.assign(name.data(), nameLength);
    if (!withData) return ERROR_SUCCESS;
    value.data.resize(size);
    nameLength = nameCapacity;
    result = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &value.type, value.data.data(), &size);
    value.data.resize(size);
    return result;
  }
}

std::optional<std::string> SubKeyAt(HKEY key, DWORD index) {
  char name[kTextLimit + 1] = {};
  DWORD length = kTextLimit;
  if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::string(name, length);
}

std::string Below(const std::string& path, const std::string& name) { return path + "\\" + name; }

}  // namespace

bool CoinstFindAttachedDisplay(AttachedDisplay& display) {
  for (int number = 0; number < kDisplaysSearched; ++number) {
    KeyPath keyPath;
    if (!FindDisplayDeviceKey(number, keyPath)) continue;
    display.keyPath = keyPath.c_str();
    display.deviceName = "\\\\.\\DISPLAY" + std::to_string(number + 1);
    return true;
  }
  return false;
}

bool CoinstCopyKeyTree(const std::string& source, const std::string& destination) {
  const OpenedKey from(HKEY_LOCAL_MACHINE, source, KEY_READ);
  if (!from) return false;
  const OpenedKey to = OpenedKey::Create(HKEY_LOCAL_MACHINE, destination);
  if (!to) return false;
  bool whole = true;
  for (DWORD index = 0;; ++index) {
    EnumeratedValue value;
    if (const LONG result = ValueAt(from.get(), index, true, value); result != ERROR_SUCCESS) {
      whole = whole && result == ERROR_NO_MORE_ITEMS;
      break;
    }
    whole = RegSetValueExA(to.get(), value.name.c_str(), 0, value.type, value.data.data(),
                           static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS &&
            whole;
  }
  for (DWORD index = 0;; ++index) {
    const std::optional<std::string> sub = SubKeyAt(from.get(), index);
    if (!sub) break;
    whole = CoinstCopyKeyTree(Below(source, *sub), Below(destination, *sub)) && whole;
  }
  return whole;
}

bool CoinstDeleteKeyTree(HKEY root, const std::string& path) {
  if (const OpenedKey key(root, path, KEY_ALL_ACCESS); key) {
    for (DWORD index = 0;;) {
      const std::optional<std::string> sub = SubKeyAt(key.get(), index);
      if (!sub) break;
      if (!CoinstDeleteKeyTree(root, Below(path, *sub))) ++index;
    }
    for (DWORD index = 0;;) {
      EnumeratedValue value;
      if (ValueAt(key.get(), index, false, value) != ERROR_SUCCESS) break;
      if (RegDeleteValueA(key.get(), value.name.c_str()) != ERROR_SUCCESS) ++index;
    }
  }
  return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

void CoinstMovePropertySheetHandlers() {
  const OpenedKey enumKey(HKEY_LOCAL_MACHINE, Formatted(kMiniportEnumKey, std::string(kMiniportServiceName)), KEY_READ);
  if (!enumKey) return;
  for (int number = 0; number < kDisplaysSearched; ++number) {
    const std::optional<std::string> instance = enumKey.Text(std::to_string(number).c_str(), kTextLimit);
    if (!instance) break;
    std::optional<std::string> driver;
    if (const OpenedKey device(HKEY_LOCAL_MACHINE, Formatted(kDeviceInstanceKey, *instance), KEY_READ); device) {
      driver = device.Text("Driver", kTextLimit);
    }
    if (!driver) continue;
    const std::string handlers = Formatted(kClassHandlersKey, *driver);
    // The class's copy goes only once the display panel's is whole.
    if (CoinstCopyKeyTree(handlers, kPanelHandlersKey)) CoinstDeleteKeyTree(HKEY_LOCAL_MACHINE, handlers);
  }
}

void CoinstAfterInstallation(const AttachedDisplay* display) {
  if (display != nullptr) {
    EnsureUsableMode(*display);
    if (SetupDetectPartnerEdition(display->keyPath)) BrandPartnerEntry();
  }
  ScheduleInstaller();
  // The handlers move even where no service manager runs.
  InstallService();
  CoinstMovePropertySheetHandlers();
}

void CoinstRunUninstallCommand() {
  std::optional<std::string> setupPath;
  {
    OpenedKey setup(HKEY_LOCAL_MACHINE, kSetupKey, KEY_READ);
    if (!setup) setup = OpenedKey(HKEY_LOCAL_MACHINE, kPartnerSetupKey, KEY_READ);
    setupPath = SetupProgramFolder(setup);
  }
  std::string command;
  if (setupPath) {
    command = Quoted(*setupPath + "\\Install.exe") + " -us";
  } else {
    std::string windows = WindowsFolder().substr(0, kFolderLimit);
    if (!windows.ends_with('\\')) windows.push_back('\\');
    // Both programs by their whole paths, quoted, so that nothing else of the same name runs in their place.
    command = Quoted(SystemFolder() + "\\zrvuninst.exe") + " " + Quoted(SystemFolder() + "\\rundll32.exe") +
              " syssetup.dll,SetupInfObjectInstallAction DefaultUnInstall 0 " + windows + "zrvuninst.in";
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                      &process)) {
    return;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace zrv::setup

DWORD QVLZECoInstaller(DI_FUNCTION function, HDEVINFO, PSP_DEVINFO_DATA, PCOINSTALLER_CONTEXT_DATA context) {
  using namespace zrv::setup;
  switch (function) {
    case DIF_INSTALLDEVICE:
      if (context == nullptr) return ERROR_SUCCESS;
      if (!context->PostProcessing) return ERROR_DI_POSTPROCESSING_REQUIRED;
      CoinstAfterInstallation(CoinstFindAttachedDisplay(attached) ? &attached : nullptr);
      return ERROR_SUCCESS;
    case DIF_REMOVE: CoinstRunUninstallCommand(); return ERROR_SUCCESS;
    default: return ERROR_SUCCESS;
  }
}
