// What the machine's system keeps of programs, services and shut-downs, and the stand-ins for programs that lie
// outside the package (a vendor's setup program, say), which tests put in place.
#pragma once

#include <windows.h>

#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/machine/process.h"
#include "platform/machine/registry.h"

namespace sim {

class SystemRecords {
 public:
  // A program that runs with its command line, the whole of it, and answers its exit code. Found by its file's name,
  // with or without ".exe", in any case.
  using ProgramBody = std::function<DWORD(std::string_view commandLine)>;
  void AddProgram(std::string_view name, ProgramBody body);
  const ProgramBody* FindProgram(std::string_view name) const;

  // Every start asked of CreateProcessA, with the program found (its file's name) or empty, in order.
  struct Start {
    std::string commandLine;
    std::string program;
  };
  void RecordStart(Start start);
  std::vector<Start> Starts() const;

  // The machine's thread that waits for a program, kept until the program returns or the machine ends it.
  void Keep(Process& process, std::jthread thread);
  // Asks every program's process to end and waits for the programs to return.
  void EndPrograms();

  // Services that have been started, by name, and the program each was started from.
  bool MarkRunning(std::string_view service, std::string_view program);
  std::map<std::string, std::string, IgnoreCase> RunningServices() const;

  // The shut-down privilege, enabled in the token of a process or not.
  void EnableShutDown(DWORD process, bool enabled);
  bool ShutDownEnabled(DWORD process) const;

  // Shut-downs asked for, with their ExitWindowsEx flags.
  void RecordShutDown(UINT flags);
  std::vector<UINT> ShutDowns() const;

  // Devices removed, by instance path, in order.
  void RecordRemoval(std::string_view instance);
  std::vector<std::string> Removals() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ProgramBody, IgnoreCase> programs_;
  std::vector<Start> starts_;
  std::list<std::pair<Process*, std::jthread>> running_;
  std::map<std::string, std::string, IgnoreCase> services_;
  std::set<DWORD> shutDownEnabled_;
  std::vector<UINT> shutDowns_;
  std::vector<std::string> removals_;
};

// The file name of a command line's program: the first word, up to the closing quote when it opens with one, else up
// to the first blank; then the rest, its leading blanks taken off.
struct CommandWords {
  std::string program;
  std::string arguments;
};
CommandWords SplitCommandLine(std::string_view commandLine);

// A program's name as the system looks it up: the file name without its folder and without ".exe".
std::string ProgramNameOf(std::string_view path);

}  // namespace sim
