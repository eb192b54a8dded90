// Starting programs: the package's, which are modules with a WinMain, the system's rundll32, and the stand-ins that
// tests put in place for programs from outside the package.
#include <windows.h>

#include <winprocess.h>

#include "platform/win32/handles.h"
#include "platform/win32/shell/rundll.h"
#include "platform/win32/system/system_records.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

// How a program's run stands; guarded by the dispatcher's lock.
class ProgramRun {
 public:
  explicit ProgramRun(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

  void End(DWORD exitCode) {
    const auto lock = dispatcher_.Acquire();
    exitCode_ = exitCode;
    ended_ = true;
    dispatcher_.WakeWaiters();
  }
  DWORD ExitCode() {
    const auto lock = dispatcher_.Acquire();
    return ended_ ? exitCode_ : STILL_ACTIVE;
  }
  bool HasEndedLocked() const { return ended_; }

 private:
  Dispatcher& dispatcher_;
  bool ended_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
};

// The handles of a program's process and of its first thread, which stand for them in the process that started it.
// Both are signalled when the program returns.
struct ProcessHandle final : Waitable {
  explicit ProcessHandle(std::shared_ptr<ProgramRun> programRun) : run(std::move(programRun)) {}
  std::string Description() const override { return "a process"; }
  bool IsSignalledFor(DWORD) const override { return run->HasEndedLocked(); }

  std::shared_ptr<ProgramRun> run;
};

constexpr DWORD kProgramFailed = 1;

using ProgramEntry = DWORD(std::string_view commandLine);

bool HasFolder(std::string_view path) { return path.find_first_of("\\/:") != std::string_view::npos; }

// The body that runs the program on a thread of its new process, or nothing when there is no such program.
std::optional<std::function<DWORD()>> FindBody(const std::string& name, const std::string& commandLine,
                                               const std::string& arguments) {
  if (const SystemRecords::ProgramBody* standIn = Win32::Current().system().FindProgram(name)) {
    SystemRecords::ProgramBody body = *standIn;
    return [body, commandLine] { return body(commandLine); };
  }
  if (SameName(name, "rundll32")) {
    const std::optional<RunDllCommand> command = ParseRunDll(arguments);
    if (!command) return [] { return kProgramFailed; };
    return [command = *command] { return CallRunDllEntry(command) ? kProgramFailed : DWORD{0}; };
  }
  std::error_code error;
  const std::filesystem::path path = Module::Locate(name);
  if (path.empty() || !std::filesystem::exists(path, error)) return std::nullopt;
  return [name, arguments]() -> DWORD {
    auto* const winMain = Process::Current()->Load(name).Find<decltype(WinMain)>("WinMain");
    if (winMain == nullptr) return kProgramFailed;
    std::string line = arguments;
    return static_cast<DWORD>(winMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL));
  };
}

}  // namespace

extern "C" {

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID, LPCSTR, LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION information) {
  if (startupInfo == nullptr || startupInfo->cb != sizeof(STARTUPINFOA) || information == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const std::string line = commandLine != nullptr ? commandLine : "";
  CommandWords words = SplitCommandLine(line);
  if (applicationName != nullptr) words.program = applicationName;
  Win32& win32 = Win32::Current();
  if (words.program.empty() || (HasFolder(words.program) && !win32.files().Contents(words.program))) {
    win32.system().RecordStart({line, {}});
    return Fail(ERROR_FILE_NOT_FOUND);
  }
  const std::string name = ProgramNameOf(words.program);
  std::optional<std::function<DWORD()>> body;
  try {
    body = FindBody(name, line, words.arguments);
  } catch (const LoadError&) {
  }
  win32.system().RecordStart({line, body ? name : std::string()});
  if (!body) return Fail(ERROR_FILE_NOT_FOUND);

  Machine& machine = Machine::Current();
  Process& process = machine.CreateProcess(name + ".exe");
  auto run = std::make_shared<ProgramRun>(win32.dispatcher());
  const HANDLE processHandle = win32.objects().Open(std::make_shared<ProcessHandle>(run));
  const HANDLE threadHandle = win32.objects().Open(std::make_shared<ProcessHandle>(run));
  // The machine's own thread waits for the program, so that its process ends as a process whose program returned.
  win32.system().Keep(process, std::jthread([&process, run, body = std::move(*body)] {
                        DWORD exitCode = kProgramFailed;
                        try {
                          process.Run([&] { exitCode = body(); });
                        } catch (const ThreadLeaves&) {
                        }
                        process.Exit();
                        run->End(exitCode);
                      }));
  *information = {processHandle, threadHandle, process.Id(), 0};
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
  const auto process = Win32::Current().objects().Find<ProcessHandle>(handle);
  if (!process || exitCode == nullptr) return Fail(ERROR_INVALID_HANDLE);
  *exitCode = process->run->ExitCode();
  return TRUE;
}

}  // extern "C"
