// The device-installation framework, as far as the package's co-installer meets it: the framework installs or removes
// a device and calls the co-installers that the device's class key names in "CoInstallers32" ("library,entry"),
// around the installation (a second call, after it, for each that asks) and before the removal.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The enumeration key of a device instance, below which each device's key is "ENUMERATOR\DEVICE\INSTANCE".
inline constexpr char kDeviceEnumKey[] = R"(SYSTEM\CurrentControlSet\Enum)";
inline constexpr char kDeviceClassKey[] = R"(SYSTEM\CurrentControlSet\Control\Class)";

// Every device instance path, in the key's order.
std::vector<std::string> DeviceInstances();

// Removes the device's key and its driver's class key; false when the device is not there or the user may not.
bool RemoveDeviceKeys(std::string_view instance);

struct CoInstallerCalls {
  // What each call answered, in order: (co-installer, function, post-processing, result).
  struct Call {
    std::string coInstaller;
    UINT function;
    bool postProcessing;
    DWORD result;
  };
  std::vector<Call> calls;
  bool done = false;  // Whether the installation or removal itself took place.
};

// Runs on a thread of the calling process, which stands for the framework's.
CoInstallerCalls InstallDevice(std::string_view instance);
CoInstallerCalls RemoveDevice(std::string_view instance);

}  // namespace sim
