// Device lists over the enumeration key, device removal, and the framework's calls to co-installers.
#include <windows.h>

#include <setupapi.h>

#include <cstring>

#include "platform/win32/handles.h"
#include "platform/win32/system/device_installation.h"
#include "platform/win32/system/system_records.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

struct DeviceList final : KernelObject {
  explicit DeviceList(std::vector<std::string> paths) : instances(std::move(paths)) {}
  std::string Description() const override { return "a device list"; }
  const std::vector<std::string> instances;
};

std::string Below(std::string_view key, std::string_view name) { return std::string(key).append("\\").append(name); }

std::string InstanceKey(std::string_view instance) { return Below(kDeviceEnumKey, instance); }

// The entry of one device of a list, or null with the last error set.
const std::string* DeviceOf(HDEVINFO set, const SP_DEVINFO_DATA* device) {
  const auto list = Win32::Current().objects().Find<DeviceList>(set);
  if (!list) return Fail<const std::string*>(ERROR_INVALID_HANDLE, nullptr);
  if (device == nullptr || device->cbSize != sizeof *device || device->DevInst == 0 ||
      device->DevInst > list->instances.size()) {
    return Fail<const std::string*>(ERROR_INVALID_PARAMETER, nullptr);
  }
  return &list->instances[device->DevInst - 1];
}

void RemoveTree(Registry& registry, const std::string& path) {
  for (const std::string& sub : registry.SubKeysOf(path).value_or(std::vector<std::string>{})) {
    RemoveTree(registry, Below(path, sub));
  }
  registry.RemoveKey(path);
}

// The co-installers that the device's class key names, loaded into the calling process.
std::vector<std::pair<std::string, CoInstallerProc>> CoInstallersOf(std::string_view instance) {
  Registry& registry = Machine::Current().registry();
  std::vector<std::pair<std::string, CoInstallerProc>> found;
  const std::optional<RegistryValue> driver = registry.Get(InstanceKey(instance), "Driver");
  if (!driver) return found;
  const std::optional<RegistryValue> list = registry.Get(Below(kDeviceClassKey, driver->AsText()), "CoInstallers32");
  if (!list) return found;
  for (const std::string& entry : list->AsTextList()) {
    const size_t comma = entry.find(',');
    if (comma == std::string::npos) continue;
    const HMODULE library = LoadLibraryA(entry.substr(0, comma).c_str());
    const auto proc = library != nullptr
                          ? reinterpret_cast<CoInstallerProc>(GetProcAddress(library, entry.substr(comma + 1).c_str()))
                          : nullptr;
    if (proc != nullptr) found.emplace_back(entry, proc);
  }
  return found;
}

}  // namespace

namespace sim {

std::vector<std::string> DeviceInstances() {
  Registry& registry = Machine::Current().registry();
  std::vector<std::string> instances;
  const auto subKeys = [&](const std::string& path) {
    return registry.SubKeysOf(path).value_or(std::vector<std::string>{});
  };
  for (const std::string& enumerator : subKeys(kDeviceEnumKey)) {
    for (const std::string& device : subKeys(Below(kDeviceEnumKey, enumerator))) {
      for (const std::string& instance : subKeys(Below(Below(kDeviceEnumKey, enumerator), device))) {
        instances.push_back(enumerator + "\\" + device + "\\" + instance);
      }
    }
  }
  return instances;
}

bool RemoveDeviceKeys(std::string_view instance) {
  Registry& registry = Machine::Current().registry();
  if (!Machine::Current().config().administrator) return Fail(ERROR_ACCESS_DENIED, false);
  const std::string key = InstanceKey(instance);
  if (!registry.HasKey(key)) return Fail(ERROR_NO_SUCH_DEVINST, false);
  if (const std::optional<RegistryValue> driver = registry.Get(key, "Driver")) {
    RemoveTree(registry, Below(kDeviceClassKey, driver->AsText()));
  }
  RemoveTree(registry, key);
  Win32::Current().system().RecordRemoval(instance);
  return true;
}

CoInstallerCalls InstallDevice(std::string_view instance) {
  CoInstallerCalls calls;
  SP_DEVINFO_DATA device{sizeof device, {}, 1, 0};
  std::vector<std::pair<std::string, CoInstallerProc>> waiting;
  for (const auto& [name, proc] : CoInstallersOf(instance)) {
    COINSTALLER_CONTEXT_DATA context{FALSE, ERROR_SUCCESS, nullptr};
    const DWORD result = proc(DIF_INSTALLDEVICE, nullptr, &device, &context);
    calls.calls.push_back({name, DIF_INSTALLDEVICE, false, result});
    if (result == ERROR_DI_POSTPROCESSING_REQUIRED) {
      waiting.emplace_back(name, proc);
    } else if (result != ERROR_SUCCESS) {
      return calls;
    }
  }
  calls.done = Machine::Current().registry().HasKey(InstanceKey(instance));
  for (const auto& [name, proc] : waiting) {
    COINSTALLER_CONTEXT_DATA context{TRUE, calls.done ? ERROR_SUCCESS : ERROR_NO_SUCH_DEVINST, nullptr};
    calls.calls.push_back({name, DIF_INSTALLDEVICE, true, proc(DIF_INSTALLDEVICE, nullptr, &device, &context)});
  }
  return calls;
}

CoInstallerCalls RemoveDevice(std::string_view instance) {
  CoInstallerCalls calls;
  if (!Machine::Current().registry().HasKey(InstanceKey(instance))) return calls;
  SP_DEVINFO_DATA device{sizeof device, {}, 1, 0};
  for (const auto& [name, proc] : CoInstallersOf(instance)) {
    COINSTALLER_CONTEXT_DATA context{FALSE, ERROR_SUCCESS, nullptr};
    const DWORD result = proc(DIF_REMOVE, nullptr, &device, &context);
    calls.calls.push_back({name, DIF_REMOVE, false, result});
    if (result != ERROR_SUCCESS && result != ERROR_DI_POSTPROCESSING_REQUIRED) return calls;
  }
  // A co-installer's own removal may have taken the device already.
  calls.done = RemoveDeviceKeys(instance) || !Machine::Current().registry().HasKey(InstanceKey(instance));
  return calls;
}

}  // namespace sim

extern "C" {

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND, DWORD flags) {
  if (classGuid == nullptr && (flags & DIGCF_ALLCLASSES) == 0)
    return Fail<HDEVINFO>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (classGuid != nullptr || enumerator != nullptr) return Fail<HDEVINFO>(ERROR_NOT_SUPPORTED, INVALID_HANDLE_VALUE);
  return Win32::Current().objects().Open(std::make_shared<DeviceList>(DeviceInstances()));
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA device) {
  const auto list = Win32::Current().objects().Find<DeviceList>(set);
  if (!list) return Fail(ERROR_INVALID_HANDLE);
  if (device == nullptr || device->cbSize != sizeof *device) return Fail(ERROR_INVALID_PARAMETER);
  if (index >= list->instances.size()) return Fail(ERROR_NO_MORE_ITEMS);
  device->ClassGuid = {};
  device->DevInst = index + 1;
  device->Reserved = 0;
  return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property, LPDWORD type,
                                       LPBYTE buffer, DWORD size, LPDWORD needed) {
  const std::string* instance = DeviceOf(set, device);
  if (instance == nullptr) return FALSE;
  if (property != SPDRP_SERVICE) return Fail(ERROR_INVALID_PARAMETER);
  const std::optional<RegistryValue> service = Machine::Current().registry().Get(InstanceKey(*instance), "Service");
  if (!service) return Fail(ERROR_INVALID_DATA);
  const std::string text = service->AsText();
  if (needed != nullptr) *needed = static_cast<DWORD>(text.size() + 1);
  if (type != nullptr) *type = REG_SZ;
  if (buffer == nullptr || size < text.size() + 1) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return TRUE;
}

BOOL SetupDiRemoveDevice(HDEVINFO set, PSP_DEVINFO_DATA device) {
  const std::string* instance = DeviceOf(set, device);
  return instance != nullptr && RemoveDeviceKeys(*instance);
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  if (!Win32::Current().objects().Find<DeviceList>(set)) return Fail(ERROR_INVALID_HANDLE);
  return Win32::Current().objects().Close(set);
}

}  // extern "C"
