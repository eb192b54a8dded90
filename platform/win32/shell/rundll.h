// The system's rundll32: "rundll32 LIBRARY,ENTRY ARGUMENTS" runs one exported entry of a library in a process of its
// own, with the library freshly loaded, as the run-once values and programs use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct RunDllCommand {
  std::string library;
  std::string entry;
  std::string arguments;
};

// Nothing when the text is not such a command. The program's name may be left out, and the library's name may be
// quoted; nothing of the text is handed to a shell.
std::optional<RunDllCommand> ParseRunDll(std::string_view commandLine);

// Runs the entry with (no window, the library's handle, the arguments, SW_SHOWNORMAL) and waits for its process to
// end. Call it on a thread of the machine. Answers what went wrong, or nothing.
std::optional<std::string> RunDll(const RunDllCommand& command);
// The same on the calling thread, in its process.
std::optional<std::string> CallRunDllEntry(const RunDllCommand& command);

}  // namespace sim
