#include "common/display_device_key.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "common/registry_key.h"

namespace zrv {
namespace {

constexpr char kDeviceMap[] = "HARDWARE\\DEVICEMAP\\VIDEO";
constexpr std::string_view kControlSet = "SYSTEM\\CurrentControlSet";
constexpr std::string_view kServices = "SYSTEM\\CurrentControlSet\\Services\\";
constexpr std::string_view kVideoClass = "\\CONTROL\\VIDEO\\";
constexpr std::string_view kFirstInstance = "0000";

using ValueText = std::array<char, 1000>;

std::string_view ToUpperCase(char* text) {
  for (char* c = text; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return text;
}

// \\.\DISPLAY1 may be followed by more, but is not \\.\DISPLAY10.
bool NamesDisplay(std::string_view deviceName, std::string_view display) {
  const size_t start = deviceName.find(display);
  if (start == std::string_view::npos) return false;
  const std::string_view rest = deviceName.substr(start + display.size());
  return rest.empty() || !std::isdigit(static_cast<unsigned char>(rest.front()));
}

bool HasRole(const DISPLAY_DEVICEA& device, DisplayDeviceSearch::Role role) {
  using enum DisplayDeviceSearch::Role;
  return role == kAny || role == (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE ? kPrimary : kSecondary);
}

std::optional<DISPLAY_DEVICEA> FindDevice(int displayIndex, const DisplayDeviceSearch& search) {
  char display[32];
  std::snprintf(display, sizeof display, "\\\\.\\DISPLAY%u", static_cast<unsigned>(displayIndex) + 1);
  for (int number = 0; number <= search.lastDeviceNumber; ++number) {
    DISPLAY_DEVICEA device{};
    device.cb = sizeof device;
    if (!EnumDisplayDevicesA(nullptr, static_cast<DWORD>(number), &device, 0)) break;
    if (!NamesDisplay(ToUpperCase(device.DeviceName), display) || !HasRole(device, search.role)) continue;
    if (search.deviceNumber) *search.deviceNumber = number;
    return device;
  }
  return std::nullopt;
}

std::string_view ReadDriverName(const KeyPath& key, ValueText& name) {
  ReadOnlyKey(key.c_str()).ReadText("drv", name);
  return ToUpperCase(name.data());
}

// A class key does not name its service, but installation writes the same "drv" value into both.
bool BelongsToService(std::string_view classKey, std::string_view serviceName) {
  KeyPath service, firstInstance;
  service.Append(kServices, serviceName, "\\Device0");
  firstInstance.Append(kControlSet, classKey.substr(0, classKey.size() - kFirstInstance.size()), kFirstInstance);

  ValueText ours, theirs;
  const std::string_view driverName = ReadDriverName(service, ours);
  return !driverName.empty() && driverName == ReadDriverName(firstInstance, theirs);
}

bool FindKeyOfDisplay(int displayIndex, KeyPath& keyPath, const DisplayDeviceSearch& search) {
  std::optional<DISPLAY_DEVICEA> device = FindDevice(displayIndex, search);
  if (!device) return false;

  const std::string_view deviceKey = ToUpperCase(device->DeviceKey);
  if (const size_t start = deviceKey.find(search.serviceName); start != std::string_view::npos) {
    return keyPath.Append(kServices, deviceKey.substr(start));
  }
  const size_t start = deviceKey.find(kVideoClass);
  return start != std::string_view::npos && BelongsToService(deviceKey.substr(start), search.serviceName) &&
         keyPath.Append(kControlSet, deviceKey.substr(start));
}

bool IsInDeviceMap(const ReadOnlyKey& deviceMap, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "\\Device\\Video%d", index);
  ValueText value;
  return deviceMap.ReadText(name, value);
}

}  // namespace

bool FindDisplayDeviceKey(int displayIndex, KeyPath& keyPath, const DisplayDeviceSearch& search) {
  keyPath.Clear();
  const ReadOnlyKey deviceMap(kDeviceMap);
  if (!deviceMap.IsOpen()) return false;
  if (displayIndex != kAnyDisplay) return FindKeyOfDisplay(displayIndex, keyPath, search);

  for (int index = 0; IsInDeviceMap(deviceMap, index); ++index) {
    if (FindKeyOfDisplay(index, keyPath, search)) return true;
  }
  return false;
}

}  // namespace zrv
