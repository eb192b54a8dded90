// Installs the package on a fresh machine as the installation framework and the next log-on do, and removes it again,
// reporting what each step did to the registry, the disk, the services and the programs.
#include <windows.h>

#include <setupapi.h>
#include <winprocess.h>
#include <winuser_dialogs.h>

#include <iostream>
#include <set>

#include "platform/machine/machine_config.h"
#include "platform/win32/shell/package_data.h"
#include "platform/win32/system/device_installation.h"
#include "platform/win32/win32.h"
#include "tools/zrvsim/commands.h"

namespace sim {
namespace {

constexpr char kRunOnce[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce)";
constexpr char kHostFolder[] = R"(C:\3dsmax)";

// The machine's state before a step, for ReportChanges to compare with the state after it. Program
// starts are kept as a count only, so the entries from that index on are the new ones.
struct Snapshot {
  RegistryContents registry;
  std::vector<std::string> files;
  std::vector<std::optional<std::string>> contents;  // Of each of the files, in their order.
  size_t starts = 0;
};

Snapshot Take(Machine& machine) {
  Snapshot snapshot{
      machine.registry().Contents(), machine.win32().files().Names(), {}, machine.win32().system().Starts().size()};
  for (const std::string& file : snapshot.files) snapshot.contents.push_back(machine.win32().files().Contents(file));
  return snapshot;
}

// What changed since the snapshot, a line for each key, value, file and program.
void ReportChanges(Machine& machine, const Snapshot& before) {
  const RegistryContents after = machine.registry().Contents();
  for (const auto& [key, values] : after) {
    const auto old = before.registry.find(key);
    // A new key is printed with its values. For a key that was there before, only the names of
    // changed and missing values are printed.
    if (old == before.registry.end()) {
      std::cout << "  key added:   " << key << '\n';
      for (const auto& [name, value] : values) {
        // Numbers are printed in decimal, and a REG_DWORD that yields no number is printed as 0.
        std::cout << "    " << (name.empty() ? "(default)" : name) << " = "
                  << (value.type == REG_DWORD ? std::to_string(value.AsDword().value_or(0)) : value.AsText()) << '\n';
      }
      continue;
    }
    for (const auto& [name, value] : values) {
      const auto was = old->second.find(name);
      if (was == old->second.end() || !(was->second == value)) {
        std::cout << "  value set:   " << key << " : " << (name.empty() ? "(default)" : name) << '\n';
      }
    }
    for (const auto& [name, value] : old->second) {
      if (!values.contains(name)) std::cout << "  value gone:  " << key << " : " << name << '\n';
    }
  }
  // The loop above visits only the keys that exist now, so deleted keys need a pass of their own;
  // their values are not listed.
  for (const auto& [key, values] : before.registry) {
    if (!after.contains(key)) std::cout << "  key gone:    " << key << '\n';
  }
  const std::vector<std::string> files = machine.win32().files().Names();
  // The sets ignore case, so a file whose name changed only in case counts as neither added nor
  // gone.
  const std::set<std::string, IgnoreCase> old(before.files.begin(), before.files.end());
  const std::set<std::string, IgnoreCase> now(files.begin(), files.end());
  for (const std::string& file : files) {
    if (!old.contains(file)) std::cout << "  file added:  " << file << '\n';
  }
  // The index ties each old file to its old contents, so the two vectors must keep the same order
  // and length.
  for (size_t index = 0; index < before.files.size(); ++index) {
    const std::string& file = before.files[index];
    if (!now.contains(file)) {
      std::cout << "  file gone:   " << file << '\n';
    } else if (machine.win32().files().Contents(file) != before.contents[index]) {
      std::cout << "  file changed: " << file << '\n';
    }
  }
  const auto starts = machine.win32().system().Starts();
  for (size_t index = before.starts; index < starts.size(); ++index) {
    std::cout << "  started:     " << starts[index].commandLine
              << (starts[index].program.empty() ? "  (no such program)" : "") << '\n';
  }
}

// What a co-installer's answer asks of the installation framework.
std::string MeaningOf(DWORD answer) {
  switch (answer) {
    case NO_ERROR: return "done";
    case ERROR_DI_POSTPROCESSING_REQUIRED: return "call again once the device is installed";
    // The top three bits mark the installation framework's own codes. A plain Windows code such as
    // 5, access denied, has none of them and is called a system error code.
    default: return (answer & 0xE0000000) == 0xE0000000 ? "an installation error" : "a system error code";
  }
}

void ReportCalls(const CoInstallerCalls& calls) {
  for (const CoInstallerCalls::Call& call : calls.calls) {
    // Whatever function is not DIF_REMOVE is reported as an installation. The stream keeps its
    // number base, so without std::dec the exit codes printed later would come out in hexadecimal.
    std::cout << "  " << call.coInstaller << (call.function == DIF_REMOVE ? " removal" : " installation")
              << (call.postProcessing ? " (after)" : " (before)") << " answered 0x" << std::hex << call.result
              << std::dec << " (" << MeaningOf(call.result) << ")\n";
  }
}

// The log-on runs each run-once command and takes it away.
void LogOn(Machine& machine) {
  const std::optional<RegistryKey> entries = machine.registry().ValuesOf(kRunOnce);
  if (!entries) return;
  for (const auto& [name, value] : *entries) {
    // The entry goes before its command starts, so a command that cannot be started is gone as
    // well and the next log-on does not try it again.
    machine.registry().Remove(kRunOnce, name);
    // CreateProcessA may write into its command line, so it gets a modifiable copy.
    std::string command = value.AsText();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      continue;
    }
    // Waiting runs the commands one after another and makes the exit code final. A command that
    // never ends would hold up the log-on for good.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::cout << "  " << command << " ended with " << exitCode << '\n';
  }
}

// A modelling host of the version, found by its program's path, whose settings name another driver; the person
// answers the plug-in installer's question with the button.
void PutHost(Machine& machine, const SetupOptions& options) {
  // Without a version there is no host on the machine, and no answer is queued for the dialog.
  if (options.hostVersion.empty()) return;
  machine.registry().Set(R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\3DSMAX.EXE)", "Path",
                         RegistryValue::Text(kHostFolder));
  // The translation names the block that holds FileVersion. A program reads the first to find the
  // second, so the two must agree.
  machine.win32().files().Replace(std::string(kHostFolder) + R"(\3dsmax.exe)",
                                  std::string(kVersionResourceMark) + "\\VarFileInfo\\Translation=040904b0\n" +
                                      "\\StringFileInfo\\040904B0\\FileVersion=" + options.hostVersion + "\n");
  machine.win32().files().Replace(std::string(kHostFolder) + R"(\3dsmax.ini)", "[WindowState]\r\nGFXDevice=OpenGL\r\n");
  // Any answer other than "keep" and "never", the empty one included, gives 1000.
  const int button = options.hostAnswer == "keep" ? 1001 : options.hostAnswer == "never" ? 1002 : 1000;
  // The button is captured by value because the action runs after PutHost has returned.
  machine.win32().dialogs().Script([button] {
    const HWND dialog = GetActiveWindow();
    // The "never" answer is choice 1001 with box 1002 ticked: it sends command 1001, checks 1002,
    // marks 1001 among the radio buttons and ends with IDOK. Sending WM_COMMAND only notifies the
    // dialog and moves no mark itself, hence the separate check calls. IDOK comes last, when the
    // choice is complete.
    SendMessageA(dialog, WM_COMMAND, button == 1000 ? 1000 : 1001, 0);
    if (button == 1002) CheckDlgButton(dialog, 1002, BST_CHECKED);
    if (button != 1000) CheckRadioButton(dialog, 1000, 1001, 1001);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
}

}  // namespace

// Returns 1 only when a requested removal was not done; the co-installers' answers to the
// installation are printed but do not affect the status.
int RunSetup(const BoardOptions& board, const SetupOptions& options) {
  MachineConfig config = DescribeBoard(board);
  // Copied before config is moved into the machine, since the message texts are converted with it
  // later.
  const std::string language = config.language;
  Machine machine(std::move(config));
  InstallPackageData(machine);
  Process& framework = machine.CreateProcess("setup.exe");
  int status = 0;
  framework.Run([&] {
    // The host is put in place before the first snapshot, so its key and files do not show up as
    // changes made by the installation.
    PutHost(machine, options);
    std::cout << "Installing the display device\n";
    Snapshot before = Take(machine);
    ReportCalls(InstallDevice(kDisplayInstance));
    ReportChanges(machine, before);
    std::cout << "Logging on\n";
    // A fresh snapshot keeps the installation's changes out of the log-on's report.
    before = Take(machine);
    LogOn(machine);
    ReportChanges(machine, before);
    if (!options.remove) return;

    std::cout << "Removing the display device\n";
    // The answer is queued before RemoveDevice runs, because a message box shown during the
    // removal needs it at once. OK stands for switching the computer off, Cancel for leaving it
    // on.
    machine.win32().messageBoxes().Script(std::vector<int>{options.switchOff ? IDOK : IDCANCEL});
    before = Take(machine);
    const CoInstallerCalls removal = RemoveDevice(kDisplayInstance);
    ReportCalls(removal);
    ReportChanges(machine, before);
    for (const MessageBoxes::Shown& box : machine.win32().messageBoxes().Boxes()) {
      std::cout << "  message \"" << Utf8FromAnsi(box.caption, language) << "\": " << Utf8FromAnsi(box.text, language)
                << '\n';
    }
    for (const UINT flags : machine.win32().system().ShutDowns()) {
      std::cout << "  the computer was switched off (flags " << flags << ")\n";
    }
    if (!removal.done) status = 1;
  });
  machine.win32().system().EndPrograms();
  RequireNoProblems(machine.ShutDown());
  return status;
}

}  // namespace sim
