// The service control manager over the services' keys.
#include <windows.h>

#include <winsvc.h>

#include <cctype>

#include "platform/win32/handles.h"
#include "platform/win32/system/device_installation.h"
#include "platform/win32/system/system_records.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

constexpr char kServicesKey[] = R"(SYSTEM\CurrentControlSet\Services)";
constexpr DWORD kManagerWriteRights = SC_MANAGER_CREATE_SERVICE | (SC_MANAGER_ALL_ACCESS & ~SC_MANAGER_CONNECT);

struct ServiceManager final : KernelObject {
  explicit ServiceManager(DWORD grantedAccess) : access(grantedAccess) {}
  std::string Description() const override { return "the service manager"; }
  const DWORD access;
};

struct ServiceHandle final : KernelObject {
  ServiceHandle(std::string serviceName, DWORD grantedAccess) : name(std::move(serviceName)), access(grantedAccess) {}
  std::string Description() const override { return "the service " + name; }
  const std::string name;
  const DWORD access;
};

std::string KeyOf(std::string_view name) { return std::string(kServicesKey).append("\\").append(name); }

// A service is a key with its type; the miniport's key, which the system made, is one too.
bool Exists(std::string_view name) {
  return Machine::Current().registry().Get(KeyOf(name), "Type").has_value() ||
         Machine::Current().registry().Get(KeyOf(name), "ImagePath").has_value();
}

SC_HANDLE NewServiceHandle(std::string name, DWORD access) {
  return static_cast<SC_HANDLE>(
      Win32::Current().objects().Open(std::make_shared<ServiceHandle>(std::move(name), access)));
}

}  // namespace

extern "C" {

SC_HANDLE OpenSCManagerA(LPCSTR, LPCSTR, DWORD access) {
  const MachineConfig& config = Machine::Current().config();
  if (!config.serviceManager) return Fail<SC_HANDLE>(ERROR_NOT_SUPPORTED);
  if ((access & kManagerWriteRights) != 0 && !config.administrator) return Fail<SC_HANDLE>(ERROR_ACCESS_DENIED);
  return static_cast<SC_HANDLE>(Win32::Current().objects().Open(std::make_shared<ServiceManager>(access)));
}

SC_HANDLE CreateServiceA(SC_HANDLE managerHandle, LPCSTR name, LPCSTR displayName, DWORD access, DWORD type,
                         DWORD start, DWORD errorControl, LPCSTR imagePath, LPCSTR loadOrderGroup, LPDWORD,
                         LPCSTR dependencies, LPCSTR account, LPCSTR) {
  const auto manager = Win32::Current().objects().Find<ServiceManager>(managerHandle);
  if (!manager) return Fail<SC_HANDLE>(ERROR_INVALID_HANDLE);
  if ((manager->access & SC_MANAGER_CREATE_SERVICE) == 0) return Fail<SC_HANDLE>(ERROR_ACCESS_DENIED);
  if (name == nullptr || *name == '\0' || std::string_view(name).find('\\') != std::string_view::npos ||
      imagePath == nullptr) {
    return Fail<SC_HANDLE>(ERROR_INVALID_PARAMETER);
  }
  if (Exists(name)) return Fail<SC_HANDLE>(ERROR_SERVICE_EXISTS);
  Registry& registry = Machine::Current().registry();
  const std::string key = KeyOf(name);
  registry.Set(key, "Type", RegistryValue::Dword(type));
  registry.Set(key, "Start", RegistryValue::Dword(start));
  registry.Set(key, "ErrorControl", RegistryValue::Dword(errorControl));
  registry.Set(key, "ImagePath", RegistryValue::Text(imagePath));
  registry.Set(key, "DisplayName", RegistryValue::Text(displayName != nullptr ? displayName : name));
  if (loadOrderGroup != nullptr) registry.Set(key, "Group", RegistryValue::Text(loadOrderGroup));
  if (dependencies != nullptr && *dependencies != '\0') {
    registry.Set(key, "DependOnService", RegistryValue::Text(dependencies));
  }
  if (account != nullptr) registry.Set(key, "ObjectName", RegistryValue::Text(account));
  return NewServiceHandle(name, access);
}

SC_HANDLE OpenServiceA(SC_HANDLE managerHandle, LPCSTR name, DWORD access) {
  if (!Win32::Current().objects().Find<ServiceManager>(managerHandle)) return Fail<SC_HANDLE>(ERROR_INVALID_HANDLE);
  if (name == nullptr || !Exists(name)) return Fail<SC_HANDLE>(ERROR_SERVICE_DOES_NOT_EXIST);
  if ((access & ~SERVICE_START & SERVICE_ALL_ACCESS) != 0 && !Machine::Current().config().administrator) {
    return Fail<SC_HANDLE>(ERROR_ACCESS_DENIED);
  }
  return NewServiceHandle(name, access);
}

BOOL StartServiceA(SC_HANDLE handle, DWORD, LPCSTR*) {
  const auto service = Win32::Current().objects().Find<ServiceHandle>(handle);
  if (!service) return Fail(ERROR_INVALID_HANDLE);
  if ((service->access & SERVICE_START) == 0) return Fail(ERROR_ACCESS_DENIED);
  const std::optional<RegistryValue> image = Machine::Current().registry().Get(KeyOf(service->name), "ImagePath");
  if (!image) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  const std::string program = SplitCommandLine(image->AsText()).program;
  if (!Win32::Current().files().Contents(program)) return Fail(ERROR_FILE_NOT_FOUND);
  if (!Win32::Current().system().MarkRunning(service->name, program)) return Fail(ERROR_SERVICE_ALREADY_RUNNING);
  // A running service that no device started is a device of its own, which the device lists show.
  std::string name = service->name;
  for (char& letter : name) letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  Machine::Current().registry().Set(std::string(kDeviceEnumKey) + R"(\Root\LEGACY_)" + name + R"(\0000)", "Service",
                                    RegistryValue::Text(service->name));
  return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  const auto object = Win32::Current().objects().Find<KernelObject>(handle);
  if (!std::dynamic_pointer_cast<ServiceHandle>(object) && !std::dynamic_pointer_cast<ServiceManager>(object)) {
    return Fail(ERROR_INVALID_HANDLE);
  }
  return Win32::Current().objects().Close(handle);
}

}  // extern "C"
