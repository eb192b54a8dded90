// The plug-in's installer, run as the driver's setup runs it after a first install, with each file write failing once:
// a build that it could not copy it copies when it runs again. (Its settings go to the host's settings file, and the
// only registry change it makes is a removal, so it has no registry write to fail.)
#include <gtest/gtest.h>
#include <windows.h>

#include <winbase_profile.h>
#include <winprocess.h>
#include <winuser_dialogs.h>

#include <optional>
#include <string>

#include "platform/win32/controls/person.h"
#include "platform/win32/shell/package_data.h"
#include "platform/win32/win32.h"
#include "tests/support/failure_sweep.h"

namespace zrv::test {
namespace {

constexpr char kDeviceKey[] = R"(System\CurrentControlSet\Services\ZRVQVLZE\Device0)";
constexpr char kMaxAppPath[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\3DSMAX.EXE)";
constexpr char kInstallerKey[] = R"(SOFTWARE\DENTROVA\zrvmxins)";
constexpr char kHostFolder[] = R"(C:\3dsmax4)";
constexpr char kSettings[] = R"(C:\3dsmax4\3dsmax.ini)";
constexpr char kBuild[] = R"(C:\3dsmax4\zrvom4gl.drv)";
constexpr int kInstallChoice = 1000;

sim::RegistryValue WideBinary(std::string_view text) {
  sim::RegistryValue value{REG_BINARY, {}};
  for (const char letter : text) value.data.insert(value.data.end(), {static_cast<uint8_t>(letter), 0});
  value.data.insert(value.data.end(), {0, 0});
  return value;
}

// A host of a version that has a build, whose settings name another driver; the person answers to install.
class InstallThePlugIn {
 public:
  explicit InstallThePlugIn(sim::Machine& machine) : machine_(machine) {
    sim::InstallPackageData(machine);
    thread_.emplace(machine.CreateProcess("setup.exe"));
    machine.registry().Set(kDeviceKey, "HardwareInformation.AdapterString", WideBinary("Tessel 4200"));
    machine.registry().Set(kInstallerKey, "NewDriver", sim::RegistryValue::Dword(1));
    machine.registry().Set(kMaxAppPath, "Path", sim::RegistryValue::Text(kHostFolder));
    machine.win32().files().Replace(std::string(kHostFolder) + R"(\3dsmax.exe)",
                                    std::string(sim::kVersionResourceMark) +
                                        "\\VarFileInfo\\Translation=040904b0\n"
                                        "\\StringFileInfo\\040904B0\\FileVersion=4.2\n");
    machine.win32().files().Replace(kSettings, "[WindowState]\r\nGFXDevice=OpenGL\r\n");
  }

  ~InstallThePlugIn() { thread_.reset(); }

  bool Run() {
    machine_.win32().dialogs().Script([] {
      const HWND dialog = GetActiveWindow();
      sim::ClickButton(GetDlgItem(dialog, kInstallChoice));
      sim::ClickButton(GetDlgItem(dialog, IDOK));
    });
    const std::optional<DWORD> exitCode = Start("zrvmaxinst FirstInstall");
    EXPECT_TRUE(exitCode.has_value());
    return Installed();
  }

 private:
  bool Installed() const {
    const auto build = machine_.win32().files().Contents(kBuild);
    if (!build || build != machine_.win32().files().Contents(R"(C:\WINNT\system32\zrvom4gl.drv)")) return false;
    char device[260] = {};
    GetPrivateProfileStringA("WindowState", "GFXDevice", "", device, sizeof device, kSettings);
    return std::string(device) == "zrvom4gl.drv";
  }

  static std::optional<DWORD> Start(const std::string& command) {
    std::string line = command;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      return std::nullopt;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
  }

  sim::Machine& machine_;
  std::optional<sim::Thread> thread_;
};

TEST(PlugInInstaller, CopiesTheBuildOrCopiesItNextTime) {
  SweepFailures<InstallThePlugIn>(sim::MachineConfig{}, {sim::Service::kFileWrite});
}

}  // namespace
}  // namespace zrv::test
