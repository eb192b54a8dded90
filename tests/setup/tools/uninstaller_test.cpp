/*
 * Runs zrvuninst on a simulated machine and checks what it removes, what it must leave alone, and
 * whether it announces the removal and switches the computer off. The tests prepare registry,
 * files and message box answers after Boot, run the tool, and then read the machine's records of
 * boxes, shut-downs and started programs. The runs of zrvuninst all expect exit code 1, even where
 * nothing is removed, so only those records and the remaining keys and files tell the outcomes
 * apart. The last test goes through installation, removal of the device and a second removal.
 */
#include <winsvc.h>

#include "platform/win32/shell/package_data.h"
#include "platform/win32/system/device_installation.h"
#include "tests/setup/tools/setup_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr char kVideo[] = R"(SYSTEM\CurrentControlSet\Control\Video)";
constexpr char kProfileVideo[] =
    R"(SYSTEM\CurrentControlSet\Hardware Profiles\Current\SYSTEM\CurrentControlSet\Control\Video)";
// The three entries start with a backslash, because they are appended to kVideo or kProfileVideo.
// The clean-up has to delete the first two under both keys and keep the third.
constexpr char kOurEntry[] = R"(\{3B2F1C40-0D6A-4E55-9A1B-7C8E2F60D115})";
constexpr char kStaleEntry[] = R"(\{3B2F1C41-0D6A-4E55-9A1B-7C8E2F60D115})";
constexpr char kForeignEntry[] = R"(\{9E40A2D7-61C3-4F08-B5E2-0A7D3C9B1E42})";
// Used in two ways: as the command line that the removal of the device is expected to start last,
// and as the argument for running the uninstaller by hand afterwards. The two literals join into
// one string, so the space after the 0 matters.
constexpr char kUninstallAction[] =
    R"("C:\WINNT\system32\rundll32.exe" syssetup.dll,SetupInfObjectInstallAction DefaultUnInstall 0 )"
    R"(C:\WINNT\zrvuninst.in)";
constexpr char kEnglishText[] =
    "You have successfully removed the software for your ZRV QVL product.\n\n\nAfter shutting down and turning off "
    "your computer, you can remove the hardware.\nClick on 'OK' to shut down your computer.";

class Uninstaller : public SetupTest {
 protected:
  std::string Instance() const { return std::string(sim::kDeviceEnumKey) + "\\" + sim::kDisplayInstance; }
  void StartUtilityService() {
    const SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    const SC_HANDLE service =
        CreateServiceA(manager, "QVLZEUTIL", "QVLZEUTIL", SERVICE_ALL_ACCESS, 0x110, 2, 0,
                       R"("C:\WINNT\system32\zrvutilsvc.exe")", nullptr, nullptr, nullptr, nullptr, nullptr);
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it, though the test
    // is still marked as failed.
    ASSERT_TRUE(StartServiceA(service, 0, nullptr));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
  }
  std::vector<sim::MessageBoxes::Shown> Boxes() { return machine().win32().messageBoxes().Boxes(); }
  std::vector<UINT> ShutDowns() { return machine().win32().system().ShutDowns(); }
  // A command that the uninstaller runs, answering its exit code.
  void PutCommand(DWORD exitCode) {
    // The name matches the argument in "zrvuninst command", which is how the tests let the
    // uninstaller start this program.
    machine().win32().system().AddProgram("command", [exitCode](std::string_view) { return exitCode; });
  }
};

// Without a command there is nothing to announce: the clean-up is complete, yet no box and no
// shut-down may follow.
TEST_F(Uninstaller, CleansUpWithoutACommandLine) {
  Boot();
  StartUtilityService();
  // Gives the file another provider, so that it must survive while OEM3.INF goes.
  PutFile(R"(C:\WINNT\INF\OEM1.INF)", "[Version]\nProvider=Another\n");
  // Attribute 1 is read-only, which blocks a plain delete on Windows.
  machine().win32().files().SetAttributes(R"(C:\WINNT\INF\OEM3.INF)", 1);
  EXPECT_EQ(Run("zrvuninst"), 1u);
  for (const char* video : {kVideo, kProfileVideo}) {
    EXPECT_FALSE(registry().HasKey(std::string(video) + kOurEntry));
    EXPECT_FALSE(registry().HasKey(std::string(video) + kStaleEntry));
    EXPECT_TRUE(registry().HasKey(std::string(video) + kForeignEntry));
  }
  EXPECT_FALSE(File(R"(C:\WINNT\INF\OEM3.INF)")) << "read-only, and naming the product in lower case";
  EXPECT_FALSE(File(R"(C:\WINNT\INF\OEM3.PNF)"));
  EXPECT_TRUE(File(R"(C:\WINNT\INF\OEM1.INF)"));
  EXPECT_FALSE(registry().HasKey(Instance()));
  EXPECT_FALSE(registry().HasKey(std::string(sim::kDeviceEnumKey) + R"(\Root\LEGACY_QVLZEUTIL\0000)"));
  EXPECT_THAT(Boxes(), IsEmpty());
  EXPECT_THAT(ShutDowns(), IsEmpty());
}

// Without the drv value the uninstaller has no driver name to compare with, and the added entry
// has none either. Two missing names must not count as a match, or entries of other devices would
// be deleted.
TEST_F(Uninstaller, KeepsVideoEntriesThatNameNoDriver) {
  Boot();
  registry().Remove(kDeviceKey, "drv");
  registry().Set(std::string(kVideo) + R"(\{0000AAAA-0000-0000-0000-000000000000}\0000)", "Other",
                 sim::RegistryValue::Dword(1));
  EXPECT_EQ(Run("zrvuninst"), 1u);
  EXPECT_TRUE(registry().HasKey(std::string(kVideo) + R"(\{0000AAAA-0000-0000-0000-000000000000})"));
  EXPECT_TRUE(registry().HasKey(std::string(kVideo) + kOurEntry)) << "no reference: nothing matches it";
}

TEST_F(Uninstaller, DoesNothingForAUserWhoIsNoEnabledAdministrator) {
  // The second user still has the administrators' group in the token, but marked for denying only,
  // so finding the group is not enough.
  const std::function<void(sim::MachineConfig&)> users[] = {
      [](sim::MachineConfig& config) { config.administrator = false; },
      [](sim::MachineConfig& config) {
        config.administrator = false;
        config.administratorsForDenyOnly = true;
      },
  };
  for (const auto& user : users) {
    Boot(user);
    // Taken after Boot, which itself fills the registry. Comparing the complete contents also
    // catches a change to a key that no other check names.
    const sim::RegistryContents before = registry().Contents();
    EXPECT_EQ(Run("zrvuninst"), 1u);
    EXPECT_EQ(registry().Contents(), before);
    EXPECT_TRUE(File(R"(C:\WINNT\INF\OEM3.INF)"));
    TearDown();
  }
}

TEST_F(Uninstaller, FindsTheAdministratorsGroupInALongGroupList) {
  // Makes the group list long, so that a search stopping after a few groups, or a buffer meant for
  // a short list, would miss the administrators.
  Boot([](sim::MachineConfig& config) { config.extraGroups = 60; });
  EXPECT_EQ(Run("zrvuninst"), 1u);
  EXPECT_FALSE(File(R"(C:\WINNT\INF\OEM3.INF)"));
}

TEST_F(Uninstaller, HandsTheRemovalToARegisteredSetupProgram) {
  Boot();
  // The path holds spaces and an ampersand, so the expected command line shows that it is quoted
  // and passed on unchanged.
  registry().Set(R"(SOFTWARE\DENTROVA\Install.qvlze)", "Setup Path", sim::RegistryValue::Text(R"(C:\Setup & Tools)"));
  PutFile(R"(C:\Setup & Tools\Install.exe)", "setup program\n");
  std::vector<std::string> seen;
  machine().win32().system().AddProgram("Install", [&seen](std::string_view line) {
    seen.emplace_back(line);
    return DWORD{0};
  });
  EXPECT_EQ(Run("zrvuninst command"), 1u);
  // Run waits only for the uninstaller. The programs it started are brought to their end here,
  // before what they recorded is read.
  machine().win32().system().EndPrograms();
  EXPECT_THAT(seen, ElementsAre(R"("C:\Setup & Tools\Install.exe" -ucr)"));
  EXPECT_TRUE(registry().HasKey(std::string(kVideo) + kOurEntry)) << "nothing deleted by the uninstaller itself";
  EXPECT_TRUE(File(R"(C:\WINNT\INF\OEM3.INF)"));
}

TEST_F(Uninstaller, CleansUpItselfWhenTheSetupPathNamesNoFolder) {
  // Put between quotes as in the test above, the second path would become "C:\Setup"
  // "C:\Other\evil.exe\Install.exe", two arguments instead of one. The test expects the value to
  // be passed over and the normal clean-up to run.
  for (const char* path : {"", R"(C:\Setup" "C:\Other\evil.exe)"}) {
    SCOPED_TRACE(path);
    // Does nothing in the first round; later it drops the previous round's machine before Boot
    // makes another.
    TearDown();
    Boot();
    registry().Set(R"(SOFTWARE\DENTROVA\Install.qvlze)", "Setup Path", sim::RegistryValue::Text(path));
    bool ranOther = false;
    machine().win32().system().AddProgram("evil", [&ranOther](std::string_view) {
      ranOther = true;
      return DWORD{0};
    });
    PutCommand(0);
    EXPECT_EQ(Run("zrvuninst command"), 1u);
    machine().win32().system().EndPrograms();
    EXPECT_FALSE(ranOther);
    EXPECT_FALSE(registry().HasKey(std::string(kVideo) + kOurEntry));
    EXPECT_FALSE(File(R"(C:\WINNT\INF\OEM3.INF)"));
    EXPECT_EQ(Boxes().size(), 1u) << "the command ran and succeeded";
  }
}

// The command ends with 3, so no box may claim success, although the package's files are already
// gone.
TEST_F(Uninstaller, AnnouncesTheRemovalOnlyWhenTheCommandSucceeded) {
  Boot();
  PutCommand(3);
  EXPECT_EQ(Run("zrvuninst command"), 1u);
  EXPECT_THAT(Boxes(), IsEmpty());
  EXPECT_FALSE(File(R"(C:\WINNT\INF\OEM3.INF)")) << "the clean-up ran before the command";
}

TEST_F(Uninstaller, SwitchesTheComputerOffWhenThePersonSaysOk) {
  // Both answers get the same box, and only OK may lead to a shut-down. For Cancel the list must
  // stay empty.
  for (const int answer : {IDOK, IDCANCEL}) {
    Boot();
    PutCommand(0);
    machine().win32().messageBoxes().Script(std::vector<int>{answer});
    EXPECT_EQ(Run("zrvuninst command"), 1u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Removal complete");
    EXPECT_EQ(Boxes()[0].text, kEnglishText);
    EXPECT_EQ(Boxes()[0].type, 0x1041u);
    EXPECT_EQ(ShutDowns(), answer == IDOK ? std::vector<UINT>{8} : std::vector<UINT>{});
    TearDown();
  }
}

// The person agrees with OK, so the missing privilege is the only thing that can hold back the
// shut-down. The box still appears.
TEST_F(Uninstaller, DoesNotSwitchOffWithoutTheShutDownPrivilege) {
  Boot([](sim::MachineConfig& config) { config.shutdownPrivilege = false; });
  PutCommand(0);
  machine().win32().messageBoxes().Script(std::vector<int>{IDOK});
  EXPECT_EQ(Run("zrvuninst command"), 1u);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_THAT(ShutDowns(), IsEmpty());
}

TEST_F(Uninstaller, SpeaksTheUsersLanguageAndNamesThePartnersProduct) {
  struct Case {
    const char* language;
    bool partner;
    std::string caption;
    std::string sentenceStart;
  };
  // Language codes match in any case ("dea" gets German), and unknown ones such as "SCH" or "XYZ"
  // fall back to English. The octal escapes are single bytes in the code page of each language;
  // \374 is the umlaut in the German text. The partner's name replaces the usual product name in
  // whichever language is chosen.
  const Case cases[] = {
      {"DEU", false, "Deinstallation beendet", "Die Software f\374r Ihr ZRV QVL-Produkt"},
      {"dea", false, "Deinstallation beendet", "Die Software"},
      {"FRA", true, "Suppression compl\350te", "Le logiciel de votre produit ORVA"},
      {"JPN", false, "\215\355\217\234\212\256\227\271", "ZRV QVL "},
      {"CHS", false, "\311\276\263\375\315\352\263\311", ""},
      {"SCH", false, "Removal complete", "You have"},
      {"XYZ", true, "Removal complete", "You have successfully removed the software for your ORVA product."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.language);
    // Capturing the case by reference is fine, as Boot calls the function before it returns.
    Boot([&test](sim::MachineConfig& config) { config.language = test.language; });
    if (test.partner) {
      // Lower case on purpose: the adapter's text must be recognised as the partner's product all
      // the same.
      registry().Set(kDeviceKey, "HardwareInformation.AdapterString", WideBinary("pelion q7"));
    }
    PutCommand(0);
    machine().win32().messageBoxes().Script(std::vector<int>{IDCANCEL});
    EXPECT_EQ(Run("zrvuninst command"), 1u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, test.caption);
    EXPECT_TRUE(Boxes()[0].text.starts_with(test.sentenceStart)) << Boxes()[0].text;
    TearDown();
  }
}

TEST_F(Uninstaller, RemovesThePackageThroughTheDevicesRemovalAndASecondRemovalChangesNothing) {
  Boot();
  // Installed: the co-installer's work after the device's installation, then the plug-in installer at log-on.
  ASSERT_TRUE(sim::InstallDevice(sim::kDisplayInstance).done);
  EXPECT_EQ(Run("zrvmaxinst FirstInstall"), 0u);
  machine().win32().messageBoxes().Script(std::vector<int>{IDOK});

  const sim::CoInstallerCalls removal = sim::RemoveDevice(sim::kDisplayInstance);
  EXPECT_TRUE(removal.done);
  const auto starts = machine().win32().system().Starts();
  // Guards the index below, since size() is unsigned and size() - 2 would wrap round for a shorter
  // list.
  ASSERT_GE(starts.size(), 2u);
  // The order is part of the check: the removal starts the uninstaller, and the last start is the
  // rundll32 command.
  EXPECT_EQ(starts[starts.size() - 2].program, "zrvuninst");
  EXPECT_EQ(starts.back().commandLine, kUninstallAction);
  EXPECT_EQ(starts.back().program, "rundll32");
  for (const char* key : {R"(SOFTWARE\DENTROVA)", R"(SYSTEM\CurrentControlSet\Services\ZRVQVLZE)",
                          R"(SYSTEM\CurrentControlSet\Services\QVLZEUTIL)",
                          R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\ZRV.qvlze)"}) {
    EXPECT_FALSE(registry().HasKey(key)) << key;
  }
  EXPECT_FALSE(registry().HasKey(Instance()));
  EXPECT_FALSE(registry().HasKey(std::string(sim::kDeviceEnumKey) + R"(\Root\LEGACY_QVLZEUTIL)" + R"(\0000)"));
  EXPECT_FALSE(registry().HasKey(std::string(kVideo) + kOurEntry));
  EXPECT_FALSE(Text(R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Run)", "zrvmxins"));
  EXPECT_FALSE(Text(R"(SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce)", "zrvmxins"));
  EXPECT_FALSE(File(R"(C:\WINNT\INF\OEM3.INF)"));
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_THAT(ShutDowns(), ElementsAre(8u));

  // Taken after the first removal, so the comparison below sees only what the second one does.
  const sim::RegistryContents before = registry().Contents();
  const std::vector<std::string> files = machine().win32().files().Names();
  const sim::CoInstallerCalls again = sim::RemoveDevice(sim::kDisplayInstance);
  EXPECT_FALSE(again.done);
  EXPECT_THAT(again.calls, IsEmpty()) << "a device that is gone has no co-installer to call";
  machine().win32().messageBoxes().Script(std::vector<int>{IDCANCEL});
  // The device is gone and its removal calls nothing any more, so the uninstaller is started
  // directly with the same command.
  EXPECT_EQ(Run(std::string(R"("C:\WINNT\system32\zrvuninst.exe" )") + kUninstallAction), 1u);
  const sim::RegistryContents after = registry().Contents();
  // The first loop finds keys that were added, the second those that were lost or changed.
  // Comparing key by key names the culprit, which one comparison of the two maps would not.
  for (const auto& [key, values] : after) EXPECT_TRUE(before.contains(key)) << "new: " << key;
  for (const auto& [key, values] : before) {
    // contains is asked first because at throws for a key that is missing.
    EXPECT_TRUE(after.contains(key) && after.at(key) == values) << "changed: " << key;
  }
  EXPECT_EQ(machine().win32().files().Names(), files);
}

}  // namespace
}  // namespace zrv::test
