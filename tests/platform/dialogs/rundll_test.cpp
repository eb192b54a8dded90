/*
 * Checks how a rundll32 command line is split into library, entry and arguments, and what happens
 * when such a command runs. The entry runs in another process, so it leaves what it saw in the
 * registry, where the test reads it back.
 */
#include "platform/win32/shell/rundll.h"
#include "tests/platform/dialogs/resources/test_resources.h"
#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using RunDll = PlainDisplayTest;

// The program name may be missing, quoted or in capitals. Whatever follows the entry is plain
// argument text, so "& del x" starts no second command.
TEST(RunDllCommands, OnlyTheLibraryAndEntryThatTheTextNamesAreRun) {
  struct Case {
    const char* text;
    const char* library;
    const char* entry;
    const char* arguments;
  };
  const Case cases[] = {
      {"rundll32 zrvpmon.dll,MonitorDetect", "zrvpmon.dll", "MonitorDetect", ""},
      {R"("C:\WINNT\system32\rundll32.exe" zrvpmon.dll,DetectHighResMonitor one two)", "zrvpmon.dll",
       "DetectHighResMonitor", "one two"},
      {R"(RUNDLL32.EXE "my lib.dll",Entry)", "my lib.dll", "Entry", ""},
      {"zrvpmon.dll,ReloadPnPDetection & del x", "zrvpmon.dll", "ReloadPnPDetection", "& del x"},
  };
  for (const Case& each : cases) {
    const auto command = sim::ParseRunDll(each.text);
    ASSERT_TRUE(command) << each.text;
    EXPECT_EQ(command->library, each.library) << each.text;
    EXPECT_EQ(command->entry, each.entry) << each.text;
    EXPECT_EQ(command->arguments, each.arguments) << each.text;
  }
  // In turn: no command, no entry, an empty library name, a quote that never closes, and a space
  // in an unquoted library name.
  for (const char* text : {"rundll32", "rundll32 zrvpmon.dll", "rundll32 ,Entry", "rundll32 \"open.dll,Entry",
                           "rundll32 two words.dll,Entry"}) {
    EXPECT_FALSE(sim::ParseRunDll(text)) << text;
  }
}

TEST_F(RunDll, TheEntryRunsInAProcessOfItsOwnWithTheArguments) {
  std::string text = "rundll32 ";
  text += resources::kLibrary;
  text += ",RecordArguments -x 5";
  const auto command = sim::ParseRunDll(text);
  ASSERT_TRUE(command);
  // An empty result means success. The entry is done by then, as its values are read straight
  // away.
  EXPECT_EQ(sim::RunDll(*command), std::nullopt);
  sim::Registry& registry = machine.registry();
  // What the entry writes under HKEY_CURRENT_USER appears here under USER.
  EXPECT_EQ(registry.Get(R"(USER\RunDll)", "Arguments")->AsText(), "-x 5");
  EXPECT_NE(registry.Get(R"(USER\RunDll)", "Process")->AsDword(), GetCurrentProcessId());
  EXPECT_EQ(registry.Get(R"(USER\RunDll)", "Show")->AsDword(), static_cast<uint32_t>(SW_SHOWNORMAL));
  EXPECT_EQ(registry.Get(R"(USER\RunDll)", "Instance")->AsDword(), 1u);

  std::string refusal = resources::kLibrary;
  refusal += " has no entry NoSuchEntry";
  // A failure comes back as text that tells a missing entry from a library that doesn't load.
  EXPECT_EQ(sim::RunDll({resources::kLibrary, "NoSuchEntry", ""}), refusal);
  EXPECT_EQ(sim::RunDll({"absent.dll", "Entry", ""}), "absent.dll does not load");
}

}  // namespace
}  // namespace zrv::test
