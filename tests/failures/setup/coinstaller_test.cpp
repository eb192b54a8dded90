// The co-installer's work after a device's installation, with each registry write failing once: what it could not
// store, it stores when the installation runs again.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/win32/shell/package_data.h"
#include "platform/win32/system/device_installation.h"
#include "platform/win32/win32.h"
#include "tests/support/failure_sweep.h"

namespace zrv::test {
namespace {

constexpr char kRunOnce[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce)";
constexpr char kService[] = R"(SYSTEM\CurrentControlSet\Services\QVLZEUTIL)";
constexpr char kClassHandlers[] =
    R"(SYSTEM\CurrentControlSet\Control\Class\{7A3C51E0-94D2-4B1F-8E6A-25C0D3B1F4A7}\0000\Display\shellex\PropertySheetHandlers)";
constexpr char kPanelHandlers[] =
    R"(Software\Microsoft\Windows\CurrentVersion\Controls Folder\Display\shellex\PropertySheetHandlers\ZRV Pages)";

class InstallTheDevice {
 public:
  explicit InstallTheDevice(sim::Machine& machine) : machine_(machine) {
    sim::InstallPackageData(machine);
    thread_.emplace(machine.CreateProcess("setup.exe"));
  }

  ~InstallTheDevice() { thread_.reset(); }

  // The installation's own result says nothing of the co-installer's registry work, so the registry is judged.
  bool Run() {
    sim::InstallDevice(sim::kDisplayInstance);
    const sim::Registry& registry = machine_.registry();
    const auto text = [&](const std::string& key, const char* name) {
      const std::optional<sim::RegistryValue> value = registry.Get(key, name);
      return value ? value->AsText() : std::string();
    };
    return text(kRunOnce, "zrvmxins") == "zrvmaxinst FirstInstall" &&
           text(kService, "ImagePath") == R"("C:\WINNT\system32\zrvutilsvc.exe")" &&
           !text(kPanelHandlers, "").empty() && !registry.HasKey(kClassHandlers);
  }

 private:
  sim::Machine& machine_;
  std::optional<sim::Thread> thread_;
};

TEST(CoInstaller, StoresItsSettingsOrStoresThemWhenTheInstallationRunsAgain) {
  SweepFailures<InstallTheDevice>(sim::MachineConfig{}, {sim::Service::kRegistryWrite});
}

}  // namespace
}  // namespace zrv::test
