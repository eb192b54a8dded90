/*
 * Checks system services of the simulated machine: file expansion, program and service starts,
 * process tokens and shutdown. The shared fixture owns a machine with one process and thread.
 * Programs registered with it append the command line they receive to a list, which tests compare
 * with what they asked to start, while service starts and shutdowns are read back from the
 * machine's own records.
 */
#include <gmock/gmock.h>
#include <windows.h>

#include <lzexpand.h>
#include <winprocess.h>
#include <winsecurity.h>
#include <winsvc.h>

#include <random>

#include "platform/win32/system/compressed_files.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

using testing::ElementsAre;

class SystemCalls : public testing::Test {
 protected:
  // The machine is built from the configuration at once, so a derived fixture has to pass its
  // settings here and cannot change them later.
  explicit SystemCalls(MachineConfig config = {.stage = BootStage::kHardware}) : machine(std::move(config)) {}

  FileStore& files() { return machine.win32().files(); }
  // Copies the file out through the expansion calls; the copy's length or error.
  LONG Expand(const char* from, const char* to) {
    OFSTRUCT info{};
    std::string source = from, destination = to;
    const INT in = LZOpenFileA(source.data(), &info, OF_READ);
    const INT out = LZOpenFileA(destination.data(), &info, OF_CREATE);
    // The handles are passed on unchecked. When a file could not be opened, the handle is a
    // negative error code and LZCopy reports the bad handle as its result.
    const LONG copied = LZCopy(in, out);
    LZClose(in);
    LZClose(out);
    return copied;
  }
  // The programs that a command started, in order.
  std::vector<std::string> Started(const std::string& command) {
    // CreateProcessA takes a writable command line, so it gets a copy.
    std::string line = command;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      // Waiting lets the program add its line before the list is read.
      WaitForSingleObject(process.hProcess, INFINITE);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    // The list grows from start to start, so a test clears it between commands. A command that
    // starts nothing adds nothing.
    return ran;
  }
  // With an empty file name the program is known by name alone and has no file on the disk.
  void AddProgram(const std::string& name, const std::string& file) {
    if (!file.empty()) files().Replace(file, "program\n");
    machine.win32().system().AddProgram(name, [this, name](std::string_view line) {
      ran.push_back(name + ": " + std::string(line));
      return DWORD{0};
    });
  }

  Machine machine;
  Process& process = machine.CreateProcess("caller.exe");
  Thread thread{process};
  std::vector<std::string> ran;
};

TEST_F(SystemCalls, ExpandsWhatWasCompressedAndCopiesPlainFilesAsTheyAre) {
  // The fixed seed gives the same contents in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const size_t size : {0u, 1u, 17u, 4096u, 20000u}) {
    std::string contents(size, '\0');
    // Runs of few letters give the copies something to find; noise gives literals.
    for (char& letter : contents) letter = static_cast<char>(random() % 3 == 0 ? random() : 'a' + random() % 4);
    files().Replace(R"(C:\packed)", CompressForExpansion(contents));
    EXPECT_EQ(Expand(R"(C:\packed)", R"(C:\out)"), static_cast<LONG>(size));
    EXPECT_EQ(files().Contents(R"(C:\out)"), contents) << size;
  }
  const std::string plain = "not compressed at all";
  files().Replace(R"(C:\plain)", plain);
  EXPECT_EQ(Expand(R"(C:\plain)", R"(C:\out)"), static_cast<LONG>(plain.size()));
  EXPECT_EQ(files().Contents(R"(C:\out)"), plain);

  // The packed form of 504 characters loses its last two bytes. Expansion has to report a read
  // error and not pass off a shorter copy as complete.
  std::string cut = CompressForExpansion(std::string(500, 'q') + "tail");
  cut.resize(cut.size() - 2);
  files().Replace(R"(C:\cut)", cut);
  EXPECT_EQ(Expand(R"(C:\cut)", R"(C:\out)"), LZERROR_READ);
  EXPECT_EQ(Expand(R"(C:\missing)", R"(C:\out)"), LZERROR_BADINHANDLE);
}

TEST_F(SystemCalls, StartsOnlyTheProgramThatTheCommandLinesFirstWordNames) {
  // This program sits exactly where the unquoted path breaks at its first blank, so it is started
  // in place of setup.exe and receives the whole line.
  AddProgram("Program", R"(C:\Program)");
  AddProgram("setup", R"(C:\Program Files\Tools\setup.exe)");
  AddProgram("tool", "");
  EXPECT_THAT(Started(R"(C:\Program Files\Tools\setup.exe -x)"),
              ElementsAre(R"(Program: C:\Program Files\Tools\setup.exe -x)"))
      << "unquoted, a blank ends the program's name";
  ran.clear();
  EXPECT_THAT(Started(R"("C:\Program Files\Tools\setup.exe" -x)"),
              ElementsAre(R"(setup: "C:\Program Files\Tools\setup.exe" -x)"));
  ran.clear();
  // The ampersand and what follows reach the tool as plain text; setup.exe is not started.
  EXPECT_THAT(Started("tool & setup.exe"), ElementsAre("tool: tool & setup.exe")) << "no shell reads the rest";
  ran.clear();
  EXPECT_THAT(Started(R"("C:\Elsewhere\tool.exe")"), testing::IsEmpty()) << "a named file must be there";
  const auto starts = machine.win32().system().Starts();
  // The failed start is recorded too, with an empty program name, which makes four.
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts.back().program, "");
}

TEST_F(SystemCalls, StartsAServiceFromTheProgramItsQuotedPathNames) {
  files().Replace(R"(C:\Program Files\Service\run.exe)", "program\n");
  const SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  const auto create = [&](const char* name, const char* path) {
    return CreateServiceA(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                          SERVICE_ERROR_IGNORE, path, nullptr, nullptr, nullptr, nullptr, nullptr);
  };
  // Creating a service does not look at its path, so both succeed. The difference shows at the
  // start: the unquoted path breaks at the blank after "Program", and there is no C:\Program in
  // this test.
  const SC_HANDLE unquoted = create("Plain", R"(C:\Program Files\Service\run.exe)");
  const SC_HANDLE quoted = create("Quoted", R"("C:\Program Files\Service\run.exe")");
  // The name is taken, so the call fails whatever the path says.
  EXPECT_EQ(create("Quoted", "x"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_EXISTS));
  EXPECT_FALSE(StartServiceA(unquoted, 0, nullptr));
  EXPECT_TRUE(StartServiceA(quoted, 0, nullptr));
  // The service is already running, so a second start is refused.
  EXPECT_FALSE(StartServiceA(quoted, 0, nullptr));
  EXPECT_EQ(machine.win32().system().RunningServices().at("Quoted"), R"(C:\Program Files\Service\run.exe)");
  for (const SC_HANDLE handle : {unquoted, quoted, manager}) CloseServiceHandle(handle);
}

// The first three fields describe the user; the last is what the token must then say about the
// administrators group.
struct TokenCase {
  bool administrator;
  bool denyOnly;
  unsigned extraGroups;
  DWORD administratorsAttributes;  // 0: not in the token.
};

class Tokens : public SystemCalls, public testing::WithParamInterface<TokenCase> {
 protected:
  Tokens()
      : SystemCalls({.stage = BootStage::kHardware,
                     .administrator = GetParam().administrator,
                     .administratorsForDenyOnly = GetParam().denyOnly,
                     .extraGroups = GetParam().extraGroups}) {}
};

TEST_P(Tokens, CarryTheAdministratorsGroupAsTheUserHasIt) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD needed = 0;
  // The first call has no buffer and fails on purpose, only to learn the size needed.
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), needed, &needed));
  constexpr SID_IDENTIFIER_AUTHORITY kAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  // The numbers 32 and 544 name the built-in administrators group on Windows.
  ASSERT_TRUE(AllocateAndInitializeSid(&kAuthority, 2, 32, 544, 0, 0, 0, 0, 0, 0, &administrators));
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  // Stays 0 if the group is missing, which is what the plain user's case expects.
  DWORD attributes = 0;
  for (DWORD index = 0; index < groups->GroupCount; ++index) {
    if (EqualSid(groups->Groups[index].Sid, administrators)) attributes = groups->Groups[index].Attributes;
  }
  FreeSid(administrators);
  CloseHandle(token);
  EXPECT_EQ(attributes, GetParam().administratorsAttributes);
  // Forty extra groups must push the answer past 1024 bytes, where a caller with a fixed buffer of
  // that size would fail; without them it must fit.
  EXPECT_EQ(needed > 1024, GetParam().extraGroups >= 40);
}

INSTANTIATE_TEST_SUITE_P(
    Users, Tokens,
    testing::Values(TokenCase{true, false, 0, SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED},
                    TokenCase{false, true, 0, SE_GROUP_USE_FOR_DENY_ONLY}, TokenCase{false, false, 0, 0},
                    TokenCase{true, false, 40, SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED}));

TEST_F(SystemCalls, ShutsDownOnlyWithThePrivilegeEnabled) {
  // A token does not start with the shutdown privilege enabled, so this is refused and leaves no
  // record, as the single entry at the end shows.
  EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF, 0));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES privileges{1, {{{}, SE_PRIVILEGE_ENABLED}}};
  ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
  ASSERT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
  // AdjustTokenPrivileges can return TRUE without having granted the privilege; only the last
  // error tells.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(token);
  EXPECT_TRUE(ExitWindowsEx(EWX_POWEROFF, 0));
  EXPECT_THAT(machine.win32().system().ShutDowns(), ElementsAre(EWX_POWEROFF));
}

}  // namespace
}  // namespace sim
