#include <setupapi.h>
#include <winsvc.h>

#include "platform/win32/shell/package_data.h"
#include "platform/win32/system/device_installation.h"
#include "setup/zrvcoinst/coinstaller.h"
#include "tests/setup/tools/setup_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using testing::Field;

constexpr char kRunOnce[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce)";
constexpr char kRun[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Run)";
constexpr char kClassHandlers[] =
    R"(SYSTEM\CurrentControlSet\Control\Class\{7A3C51E0-94D2-4B1F-8E6A-25C0D3B1F4A7}\0000\Display\shellex\PropertySheetHandlers)";
constexpr char kPanelHandlers[] =
    R"(Software\Microsoft\Windows\CurrentVersion\Controls Folder\Display\shellex\PropertySheetHandlers)";
constexpr char kProfileDevice[] =
    R"(SYSTEM\CurrentControlSet\Hardware Profiles\Current\System\CurrentControlSet\Services\zrvqvlze\Device0)";
constexpr char kUninstallEntry[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\ZRV.qvlze)";

class CoInstaller : public SetupTest {
 protected:
  sim::CoInstallerCalls Install() { return sim::InstallDevice(sim::kDisplayInstance); }
  sim::DesktopMode CurrentMode() {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    EXPECT_TRUE(EnumDisplaySettingsA(R"(\\.\DISPLAY1)", ENUM_CURRENT_SETTINGS, &mode));
    return {mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, mode.dmDisplayFrequency};
  }
};

TEST_F(CoInstaller, AsksForTheCallAfterTheInstallationAndDoesItsWorkThen) {
  Boot();
  const sim::RegistryContents before = registry().Contents();
  COINSTALLER_CONTEXT_DATA context{FALSE, 0, nullptr};
  EXPECT_EQ(QVLZECoInstaller(DIF_INSTALLDEVICE, nullptr, nullptr, &context), ERROR_DI_POSTPROCESSING_REQUIRED);
  EXPECT_EQ(registry().Contents(), before);
  for (const DI_FUNCTION other : {1u, 3u, 4u, 7u}) EXPECT_EQ(QVLZECoInstaller(other, nullptr, nullptr, &context), 0u);
  EXPECT_EQ(registry().Contents(), before);

  const sim::CoInstallerCalls calls = Install();
  EXPECT_THAT(calls.calls, ElementsAre(Field(&sim::CoInstallerCalls::Call::result, ERROR_DI_POSTPROCESSING_REQUIRED),
                                       Field(&sim::CoInstallerCalls::Call::result, 0u)));
  EXPECT_EQ(Text(kRunOnce, "zrvmxins"), "zrvmaxinst FirstInstall");
  // The service's program is named by its whole path, quoted, and the service runs from it.
  EXPECT_EQ(Text(R"(SYSTEM\CurrentControlSet\Services\QVLZEUTIL)", "ImagePath"),
            R"("C:\WINNT\system32\zrvutilsvc.exe")");
  EXPECT_EQ(Dword(R"(SYSTEM\CurrentControlSet\Services\QVLZEUTIL)", "Type"), 0x110u);
  EXPECT_EQ(Dword(R"(SYSTEM\CurrentControlSet\Services\QVLZEUTIL)", "Start"), 2u);
  EXPECT_EQ(machine().win32().system().RunningServices().at("QVLZEUTIL"), R"(C:\WINNT\system32\zrvutilsvc.exe)");
  // The pages' handlers now live where the display panel looks, and no longer in the class key.
  EXPECT_EQ(Text(std::string(kPanelHandlers) + R"(\ZRV Pages)", ""), "{D5744000-E0B5-11CF-9419-0000C01BA164}");
  EXPECT_FALSE(registry().HasKey(kClassHandlers));
  EXPECT_EQ(CurrentMode(), (sim::DesktopMode{1024, 768, 32, 60})) << "a usable mode stays";
}

TEST_F(CoInstaller, SchedulesNothingWithoutTheRunValueAndStartsAServiceThatIsThere) {
  Boot();
  registry().Remove(kRun, "zrvmxins");
  const SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  const SC_HANDLE service =
      CreateServiceA(manager, "QVLZEUTIL", "QVLZEUTIL", SERVICE_ALL_ACCESS, 0x10, 3, 0,
                     R"(C:\WINNT\system32\zrvutilsvc.exe)", nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(service, nullptr);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  Install();
  EXPECT_FALSE(Text(kRunOnce, "zrvmxins"));
  EXPECT_EQ(Dword(R"(SYSTEM\CurrentControlSet\Services\QVLZEUTIL)", "Start"), 3u) << "opened, not created again";
  EXPECT_EQ(machine().win32().system().RunningServices().count("QVLZEUTIL"), 1u);
}

TEST_F(CoInstaller, MovesTheHandlersWhereNoServiceManagerRuns) {
  Boot([](sim::MachineConfig& config) { config.serviceManager = false; });
  Install();
  EXPECT_TRUE(machine().win32().system().RunningServices().empty());
  EXPECT_TRUE(Text(std::string(kPanelHandlers) + R"(\ZRV Pages)", ""));
  EXPECT_FALSE(registry().HasKey(kClassHandlers));
}

TEST_F(CoInstaller, KeepsTheClassHandlersUnlessTheWholeTreeWasCopied) {
  Boot();
  // A value longer than any fixed buffer is copied with the rest.
  const std::string longText(700, 'x');
  registry().Set(std::string(kClassHandlers) + R"(\ZRV Pages)", "Long", sim::RegistryValue::Text(longText));
  registry().Set(std::string(kClassHandlers) + R"(\ZRV Pages\Deeper)", "One", sim::RegistryValue::Dword(1));
  EXPECT_TRUE(setup::CoinstCopyKeyTree(kClassHandlers, kPanelHandlers));
  EXPECT_EQ(Text(std::string(kPanelHandlers) + R"(\ZRV Pages)", "Long"), longText);
  EXPECT_EQ(Dword(std::string(kPanelHandlers) + R"(\ZRV Pages\Deeper)", "One"), 1u);

  // A copy that cannot be written leaves the source where it is.
  machine().faults().Fail(sim::Service::kRegistryWrite, 0, sim::FaultInjector::kForever);
  setup::CoinstMovePropertySheetHandlers();
  machine().faults().Heal(sim::Service::kRegistryWrite);
  EXPECT_TRUE(registry().HasKey(kClassHandlers));
  setup::CoinstMovePropertySheetHandlers();
  EXPECT_FALSE(registry().HasKey(kClassHandlers));
}

TEST_F(CoInstaller, SetsTheStoredDefaultModeWhenTheCurrentOneIsNotUsable) {
  Boot([](sim::MachineConfig& config) { config.mode = {400, 300, 32, 60}; });
  ASSERT_EQ(CurrentMode(), (sim::DesktopMode{400, 300, 32, 60}));
  registry().Set(kProfileDevice, "DefaultSettings.XResolution", sim::RegistryValue::Dword(800));
  registry().Set(kProfileDevice, "DefaultSettings.YResolution", sim::RegistryValue::Dword(600));
  Install();
  EXPECT_EQ(CurrentMode(), (sim::DesktopMode{800, 600, 32, 60}));
}

TEST_F(CoInstaller, LeavesAUsableCurrentModeAlone) {
  struct Case {
    sim::DesktopMode current;
    bool kept;
  };
  for (const Case& test : {Case{{1024, 768, 8, 60}, true}, Case{{640, 480, 32, 60}, true},
                           Case{{640, 400, 32, 60}, false}, Case{{512, 384, 32, 60}, false}}) {
    SCOPED_TRACE(test.current.Name());
    TearDown();
    Boot([&test](sim::MachineConfig& config) { config.mode = test.current; });
    ASSERT_EQ(CurrentMode(), test.current);
    registry().Set(kProfileDevice, "DefaultSettings.XResolution", sim::RegistryValue::Dword(800));
    registry().Set(kProfileDevice, "DefaultSettings.YResolution", sim::RegistryValue::Dword(600));
    Install();
    EXPECT_EQ(CurrentMode(), test.kept ? test.current : (sim::DesktopMode{800, 600, 32, 60}));
  }
}

TEST_F(CoInstaller, TakesTheDefaultsFromTheDeviceKeyWithoutAProfileCopy) {
  Boot([](sim::MachineConfig& config) { config.mode = {512, 384, 32, 60}; });
  registry().Set(kDeviceKey, "DefaultSettings.XResolution", sim::RegistryValue::Dword(1024));
  registry().Set(kDeviceKey, "DefaultSettings.YResolution", sim::RegistryValue::Dword(768));
  registry().Set(kDeviceKey, "DefaultSettings.VRefresh", sim::RegistryValue::Dword(75));
  Install();
  EXPECT_EQ(CurrentMode(), (sim::DesktopMode{1024, 768, 32, 75}));
}

TEST_F(CoInstaller, BrandsThePartnersUninstallEntry) {
  Boot();
  registry().Set(kDeviceKey, "HardwareInformation.AdapterString", WideBinary("Pelion Q7 Tessel"));
  registry().Set(kUninstallEntry, "DisplayName", sim::RegistryValue::Text("ZRV QVL Tessel drivers"));
  Install();
  EXPECT_EQ(Text(kUninstallEntry, "DisplayName"), "ORVA Tessel drivers");
}

TEST_F(CoInstaller, RunsTheSetupProgramsRemovalByItsQuotedPath) {
  Boot();
  registry().Set(R"(SOFTWARE\DENTROVA\Install.qvlze)", "Setup Path",
                 sim::RegistryValue::Text(R"(C:\Program Files\ZRV Setup)"));
  PutFile(R"(C:\Program Files\ZRV Setup\Install.exe)", "setup program\n");
  std::vector<std::string> seen;
  machine().win32().system().AddProgram("Install.exe", [&seen](std::string_view line) {
    seen.emplace_back(line);
    return DWORD{0};
  });
  const sim::CoInstallerCalls calls = sim::RemoveDevice(sim::kDisplayInstance);
  EXPECT_TRUE(calls.done);
  EXPECT_THAT(seen, ElementsAre(R"("C:\Program Files\ZRV Setup\Install.exe" -us)"));
  EXPECT_FALSE(registry().HasKey(std::string(sim::kDeviceEnumKey) + "\\" + sim::kDisplayInstance));
}

TEST_F(CoInstaller, RunsTheUninstallerWhenTheSetupKeyHasNoPathToRun) {
  // No path at all, an empty one, and one whose quotation mark would end the quoted program name early.
  for (const char* path : {static_cast<const char*>(nullptr), "", R"(C:\Setup" "C:\Other\evil.exe)"}) {
    SCOPED_TRACE(path != nullptr ? path : "no value");
    TearDown();
    Boot();
    registry().Set(R"(SOFTWARE\DENTROVA\Install.qvlze)", "Other", sim::RegistryValue::Dword(1));
    if (path != nullptr) {
      registry().Set(R"(SOFTWARE\DENTROVA\Install.qvlze)", "Setup Path", sim::RegistryValue::Text(path));
    }
    registry().Set(R"(SOFTWARE\DENTROVA\Install.PelionQ7)", "Setup Path", sim::RegistryValue::Text(R"(C:\Partner)"));
    std::vector<std::string> seen;
    machine().win32().system().AddProgram("zrvuninst", [&seen](std::string_view line) {
      seen.emplace_back(line);
      return DWORD{1};
    });
    machine().win32().system().AddProgram("evil", [&seen](std::string_view line) {
      seen.emplace_back(line);
      return DWORD{0};
    });
    COINSTALLER_CONTEXT_DATA context{FALSE, 0, nullptr};
    EXPECT_EQ(QVLZECoInstaller(DIF_REMOVE, nullptr, nullptr, &context), 0u);
    EXPECT_THAT(seen,
                ElementsAre(R"("C:\WINNT\system32\zrvuninst.exe" "C:\WINNT\system32\rundll32.exe" )"
                            R"(syssetup.dll,SetupInfObjectInstallAction DefaultUnInstall 0 C:\WINNT\zrvuninst.in)"));
  }
}

TEST_F(CoInstaller, DeletesWhatItCanOfATreeWhoseSubKeyCannotGo) {
  Boot();
  const std::string tree = R"(SOFTWARE\DENTROVA\Handlers)";
  for (const char* name : {R"(\A)", R"(\B)", R"(\C)"}) registry().CreateKey(tree + name);
  registry().Set(tree, "One", sim::RegistryValue::Dword(1));
  registry().Set(tree, "Two", sim::RegistryValue::Dword(2));
  // The first deletion, that of the first sub-key, fails.
  machine().faults().Fail(sim::Service::kRegistryWrite, 0, 1);
  EXPECT_FALSE(setup::CoinstDeleteKeyTree(HKEY_LOCAL_MACHINE, tree));
  machine().faults().Heal(sim::Service::kRegistryWrite);
  EXPECT_TRUE(registry().HasKey(tree + R"(\A)"));
  EXPECT_FALSE(registry().HasKey(tree + R"(\B)"));
  EXPECT_FALSE(registry().HasKey(tree + R"(\C)"));
  EXPECT_FALSE(Dword(tree, "One"));
  EXPECT_FALSE(Dword(tree, "Two"));
  EXPECT_TRUE(setup::CoinstDeleteKeyTree(HKEY_LOCAL_MACHINE, tree));
  EXPECT_FALSE(registry().HasKey(tree));
}

}  // namespace
}  // namespace zrv::test
