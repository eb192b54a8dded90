/*
 * Runs zrvmaxinst on a simulated machine and checks what it leaves behind: the copied plug-in
 * build, the host's settings, the pending NewDriver value and the exit code. A typical test boots
 * a machine, puts a host on it, scripts the dialog's answer and only then calls Run, which returns
 * after the tool has ended. The scripts append to titles, so its size tells how many dialogs were
 * answered. Tests that boot in a loop tear the machine down at the end of each round, and those
 * that count dialogs also clear titles, which outlives the machine.
 */
#include <winbase_profile.h>
#include <winuser_dialogs.h>

#include "platform/win32/controls/person.h"
#include "tests/setup/tools/setup_fixture.h"

namespace zrv::test {
namespace {

constexpr char kMaxAppPath[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\3DSMAX.EXE)";
constexpr char kShellCommand[] = R"(SOFTWARE\Classes\3DStudio.MAX\shell\open\command)";
constexpr char kInstallerKey[] = R"(SOFTWARE\DENTROVA\zrvmxins)";
constexpr char kHostFolder[] = R"(C:\3dsmax4)";
// Repeats kHostFolder, so the two must change together. Value reads only this file, which is why
// the test with a host in another folder judges by titles instead.
constexpr char kSettings[] = R"(C:\3dsmax4\3dsmax.ini)";
constexpr char kProfileDevice[] =
    R"(SYSTEM\CurrentControlSet\Hardware Profiles\Current\System\CurrentControlSet\Services\ZRVQVLZE\Device0)";

class PlugInInstaller : public SetupTest {
 public:
  // A host of the version at the App Paths folder, whose settings name another driver.
  void PutHost(const std::string& version, const char* device = "OpenGL") {
    registry().Set(kMaxAppPath, "Path", sim::RegistryValue::Text(kHostFolder));
    PutProgram(std::string(kHostFolder) + R"(\3dsmax.exe)", version);
    // Replaces the whole file, so GFXDevice is the only key present before the tool runs and every
    // other key a test reads must have been written by the tool.
    PutFile(kSettings, std::string("[WindowState]\r\nGFXDevice=") + device + "\r\n");
  }
  // The person answers the installer's dialog by choosing one button, then OK; the dialog's title is kept.
  void Answer(int choice, bool doNotAsk = false) {
    // The script runs later, while Run waits and the dialog is the active window. It captures the
    // fixture itself, so its title lands in this test's list.
    machine().win32().dialogs().Script([this, choice, doNotAsk] {
      const HWND dialog = GetActiveWindow();
      char title[200] = {};
      // Read before the clicks, because OK may end the dialog.
      GetWindowTextA(dialog, title, sizeof title);
      titles.emplace_back(title);
      sim::ClickButton(GetDlgItem(dialog, choice));
      if (doNotAsk) sim::ClickButton(GetDlgItem(dialog, 1002));
      // OK comes last, so that the button and the optional box are already set when the dialog is
      // accepted.
      sim::ClickButton(GetDlgItem(dialog, IDOK));
    });
  }
  // The default "(none)" tells a key that is missing from one that is present without a value.
  std::string Value(const char* section, const char* key) {
    char value[260] = {};
    GetPrivateProfileStringA(section, key, "(none)", value, sizeof value, kSettings);
    return value;
  }

  std::vector<std::string> titles;
};

TEST_F(PlugInInstaller, CopiesTheBuildOfTheHostsVersionAndPointsTheHostAtIt) {
  Boot();
  registry().Set(kDeviceKey, "HardwareInformation.AdapterString", WideBinary("Tessel 4200"));
  registry().Set(kInstallerKey, "NewDriver", sim::RegistryValue::Dword(1));
  // The part before the dot picks the build: 4.2 here and 4.0 in other tests both lead to
  // zrvom4gl.drv, while 5.1 leads to zrvom5gl.drv.
  PutHost("4.2");
  Answer(1000);
  EXPECT_EQ(Run("zrvmaxinst FirstInstall"), 0u);
  EXPECT_THAT(titles, testing::ElementsAre("Tessel 4200 for the modelling host"));
  const std::string build = R"(C:\3dsmax4\zrvom4gl.drv)";
  EXPECT_EQ(File(build), File(R"(C:\WINNT\system32\zrvom4gl.drv)"));
  const auto sourceTimes = machine().win32().files().Times(R"(C:\WINNT\system32\zrvom4gl.drv)");
  const auto copyTimes = machine().win32().files().Times(build);
  // Both results are optional and are dereferenced below, so the test stops here if either file
  // has no times.
  ASSERT_TRUE(sourceTimes && copyTimes);
  EXPECT_EQ(copyTimes->lastWrite, sourceTimes->lastWrite);
  EXPECT_EQ(copyTimes->creation, sourceTimes->creation);
  EXPECT_EQ(Value("WindowState", "GFXType"), "Custom");
  EXPECT_EQ(Value("WindowState", "GFXRenderer"), "");
  EXPECT_EQ(Value("WindowState", "GFXDevice"), "zrvom4gl.drv");
  EXPECT_EQ(Value("Performance", "DualPlanes"), "1");
  // Tests presence and not the number: a NewDriver left behind with the value 0 would fail here
  // too.
  EXPECT_FALSE(Dword(kInstallerKey, "NewDriver"));
}

TEST_F(PlugInInstaller, ExpandsACompressedBuild) {
  Boot();
  PutHost("5.1");
  Answer(1000);
  EXPECT_EQ(Run("zrvmaxinst"), 0u);
  // The contents are spelled out because the packaged file is compressed and its bytes would not
  // equal the installed ones.
  EXPECT_EQ(File(R"(C:\3dsmax4\zrvom5gl.drv)"), "plug-in build for host version 5, plug-in build\n");
  EXPECT_EQ(Value("WindowState", "GFXDevice"), "zrvom5gl.drv");
}

// Each case runs the tool twice on one machine. The first run gets the case's answer and must
// change nothing; the second only shows, by the number of titles, whether the dialog came up
// again.
TEST_F(PlugInInstaller, InstallsOnlyWhenTheAnswerIsToInstall) {
  struct Case {
    const char* name;
    std::function<void(PlugInInstaller&)> answer;
    bool askedAgain;
  };
  const Case cases[] = {
      {"keep", [](PlugInInstaller& t) { t.Answer(1001); }, true},
      {"keep, do not ask again", [](PlugInInstaller& t) { t.Answer(1001, true); }, false},
      // Nobody answers: the dialog is closed without an answer to install.
      {"no answer", [](PlugInInstaller&) {}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Boot();
    PutHost("4.0");
    titles.clear();
    test.answer(*this);
    EXPECT_EQ(Run("zrvmaxinst"), 0u);
    EXPECT_FALSE(File(R"(C:\3dsmax4\zrvom4gl.drv)"));
    EXPECT_EQ(Value("WindowState", "GFXDevice"), "OpenGL");
    titles.clear();
    // Answers to keep the host as it is, so the second run is there only to be counted.
    Answer(1001);
    EXPECT_EQ(Run("zrvmaxinst"), 0u);
    EXPECT_EQ(titles.size(), test.askedAgain ? 1u : 0u);
    machine().win32().dialogs().Script([] {});
    TearDown();
  }
}

// Only the shell command leads to a host here, as no App Paths value is set. A trailing %1 may
// follow the program: "C:\3dsmax\3dsmax.exe %1" is served, but with -silent before the %1, or a
// closing quote after the name, the command no longer ends with 3dsmax.exe and no dialog is
// expected. Upper case makes no difference.
TEST_F(PlugInInstaller, FindsTheHostByItsShellCommandOnlyWhenTheCommandEndsWithTheProgram) {
  const std::pair<const char*, bool> commands[] = {
      {R"(C:\3dsmax\3dsmax.exe %1)", true},          {R"(C:\3dsmax\3DSMAX.EXE)", true},
      {R"("C:\3dsmax\3dsmax.exe" %1)", false},       {R"(C:\tools\launch.exe C:\3dsmax\3dsmax.exe)", true},
      {R"(C:\3dsmax\3dsmax.exe -silent %1)", false},
  };
  for (const auto& [command, served] : commands) {
    SCOPED_TRACE(command);
    Boot();
    registry().Set(kShellCommand, "", sim::RegistryValue::Text(command));
    PutProgram(R"(C:\3dsmax\3dsmax.exe)", "3.1");
    // The whole fourth command is the path of this file, so a version can be found when the
    // command is taken as one path.
    PutProgram(R"(C:\tools\launch.exe C:\3dsmax\3dsmax.exe)", "3.1");
    PutFile(R"(C:\3dsmax\3dsmax.ini)", "[WindowState]\r\nGFXDevice=OpenGL\r\n");
    titles.clear();
    Answer(1000);
    EXPECT_EQ(Run("zrvmaxinst"), 0u);
    EXPECT_EQ(titles.size(), served ? 1u : 0u);
    machine().win32().dialogs().Script([] {});
    TearDown();
  }
}

TEST_F(PlugInInstaller, ServesNoHostWhoseVersionHasNoBuild) {
  // "10.0" must not be taken for a version of one digit, and the 5 in "x5" must not count because
  // it does not come first.
  for (const char* version : {"10.0", "2.5", "x5", ""}) {
    SCOPED_TRACE(version);
    Boot();
    PutHost(version);
    titles.clear();
    // Scripted although no dialog is expected, so that one that did appear would show up in
    // titles.
    Answer(1000);
    EXPECT_EQ(Run("zrvmaxinst"), 0u);
    EXPECT_TRUE(titles.empty());
    machine().win32().dialogs().Script([] {});
    TearDown();
  }
}

TEST_F(PlugInInstaller, AFailedCopyLeavesTheHostAndThePendingDriverAsTheyWere) {
  Boot();
  PutHost("4.0");
  PutFile(R"(C:\3dsmax4\zrvom4gl.drv)", "working build\n");
  registry().Set(kInstallerKey, "NewDriver", sim::RegistryValue::Dword(1));
  // Takes the source away, so the copy cannot succeed. The exit code is still 0, which leaves the
  // checks on files, settings and registry to show the failure.
  machine().win32().files().Remove(R"(C:\WINNT\system32\zrvom4gl.drv)");
  Answer(1000);
  EXPECT_EQ(Run("zrvmaxinst"), 0u);
  EXPECT_EQ(File(R"(C:\3dsmax4\zrvom4gl.drv)"), "working build\n");
  EXPECT_FALSE(File(R"(C:\3dsmax4\zrvom4gl.drv.new)"));
  EXPECT_EQ(Value("WindowState", "GFXDevice"), "OpenGL");
  EXPECT_EQ(Dword(kInstallerKey, "NewDriver"), 1u);
}

// Each write of the copy fails once in turn, for a plain and for a compressed build: the host keeps its working build
// and its settings, the new driver stays pending, and the next run installs.
TEST_F(PlugInInstaller, AWriteThatFailsLeavesTheHostAsItWasAndTheNextRunInstalls) {
  for (const auto& [version, build] : {std::pair{"4.0", "zrvom4gl.drv"}, std::pair{"5.1", "zrvom5gl.drv"}}) {
    const std::string installed = std::string(kHostFolder) + "\\" + build;
    // Counts the writes let through before the one that fails. If a run made three writes, the
    // rounds 0, 1 and 2 would hit the fault, round 3 would run through and end the loop, and the
    // count would finish at 4.
    uint64_t successes = 0;
    for (bool injected = true; injected; ++successes) {
      SCOPED_TRACE(std::string(version) + ", the write after " + std::to_string(successes) + " fails");
      Boot();
      PutHost(version);
      PutFile(installed, "working build\n");
      registry().Set(kInstallerKey, "NewDriver", sim::RegistryValue::Dword(1));
      // Read after Boot, because File asks the current machine, and before Run, so that the tool
      // cannot influence what is expected.
      const std::optional<std::string> expected =
          version[0] == '4' ? File(std::string(kSystemFolder) + "\\" + build)
                            : std::optional<std::string>("plug-in build for host version 5, plug-in build\n");
      Answer(1000);
      machine().faults().Fail(sim::Service::kFileWrite, successes, 1);
      EXPECT_EQ(Run("zrvmaxinst"), 0u);
      // Zero means that the run ended without reaching the fault, so this round was a plain
      // installation and is the last one.
      injected = machine().faults().Heal(sim::Service::kFileWrite) != 0;
      if (injected) {
        EXPECT_EQ(File(installed), "working build\n");
        EXPECT_FALSE(File(installed + ".new"));
        EXPECT_EQ(Value("WindowState", "GFXDevice"), "OpenGL");
        EXPECT_EQ(Dword(kInstallerKey, "NewDriver"), 1u);
        Answer(1000);
        EXPECT_EQ(Run("zrvmaxinst"), 0u);
      }
      EXPECT_EQ(File(installed), expected);
      EXPECT_EQ(Value("WindowState", "GFXDevice"), build);
      TearDown();
    }
    // A run without a single write would end the loop after round 0 with a count of 1, and the
    // failure checks would never have run.
    EXPECT_GT(successes, 1u) << "no write failed";
  }
}

// The settings name the build in upper case and still count as using it. PutHost places no driver
// file, so the file's absence shows that the first run copied nothing. No answer is scripted for
// either run, so the second can only copy if it needs none.
TEST_F(PlugInInstaller, LeavesAHostThatUsesTheBuildAloneUnlessANewDriverCame) {
  Boot();
  PutHost("4.0", "ZRVOM4GL.DRV");
  EXPECT_EQ(Run("zrvmaxinst"), 0u);
  EXPECT_FALSE(File(R"(C:\3dsmax4\zrvom4gl.drv)"));
  registry().Set(kInstallerKey, "NewDriver", sim::RegistryValue::Dword(1));
  EXPECT_EQ(Run("zrvmaxinst"), 0u);
  EXPECT_TRUE(File(R"(C:\3dsmax4\zrvom4gl.drv)")) << "copied again without asking";
  EXPECT_FALSE(Dword(kInstallerKey, "NewDriver"));
}

// Exit code 1 needs both the exact word FirstInstall and a nonzero Attach.ToDesktop in the
// hardware profile. Other case or a trailing space gives 0.
TEST_F(PlugInInstaller, GivesUpAtTheStartOnlyAsItsCommandLineSays) {
  struct Case {
    const char* commandLine;
    uint32_t attached;
    DWORD exitCode;
  };
  for (const Case& test : {Case{"FirstInstall", 1, 1}, Case{"FirstInstall", 0, 0}, Case{"firstinstall", 1, 0},
                           Case{"FirstInstall ", 1, 0}}) {
    SCOPED_TRACE(test.commandLine);
    Boot();
    registry().Set(kProfileDevice, "Attach.ToDesktop", sim::RegistryValue::Dword(test.attached));
    EXPECT_EQ(Run(std::string("zrvmaxinst ") + test.commandLine), test.exitCode);
    TearDown();
  }
}

TEST_F(PlugInInstaller, ReadsTheEnglishTextsWhereTheUsersLanguageHasNone) {
  Boot([](sim::MachineConfig& config) { config.language = "DEU"; });
  PutHost("4.0");
  Answer(1001);
  EXPECT_EQ(Run("zrvmaxinst"), 0u);
  // Only the ending is compared, since the test does not set the adapter's name that may stand
  // before it.
  EXPECT_THAT(titles, testing::ElementsAre(testing::EndsWith("for the modelling host")));
}

}  // namespace
}  // namespace zrv::test
