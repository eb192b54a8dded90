/*
 * Parses a rundll32 command line and calls the library entry it names, either in a new process or
 * on the caller's own thread. ParseRunDll turns the text into a RunDllCommand; RunDll creates the
 * process and runs CallRunDllEntry on a thread of it, blocking on a named event until that thread
 * has finished the call. A returned text tells why the entry could not be called, and an empty
 * result means that it was.
 */
#include "platform/win32/shell/rundll.h"

#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

using Entry = void (*)(HWND window, HINSTANCE instance, LPSTR arguments, int show);

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Only the part after the last slash or backslash counts, so "C:\WINNT\system32\rundll32.exe" is
// recognised like the bare name.
bool IsProgramName(std::string_view word) {
  const size_t slash = word.find_last_of("\\/");
  const std::string_view name = slash == std::string_view::npos ? word : word.substr(slash + 1);
  return SameName(name, "rundll32") || SameName(name, "rundll32.exe");
}

}  // namespace

std::optional<RunDllCommand> ParseRunDll(std::string_view text) {
  text = Trimmed(text);
  // The program's own name, quoted or not.
  const bool quoted = text.starts_with('"');
  const size_t end = quoted ? text.find('"', 1) : text.find(' ');
  // In "rundll32.exe a.dll,Run x y" the first word ends at 12 and is dropped; the rest gives
  // library "a.dll", entry "Run" and arguments "x y". With an unclosed quote the word is empty,
  // the text stays whole, and the check of the library's quote below rejects it.
  const std::string_view first =
      quoted ? text.substr(1, end == std::string_view::npos ? 0 : end - 1) : text.substr(0, end);
  if (IsProgramName(first)) text = Trimmed(end == std::string_view::npos ? "" : text.substr(end + 1));

  RunDllCommand command;
  size_t comma = std::string_view::npos;
  const bool libraryQuoted = text.starts_with('"');
  if (libraryQuoted) {
    const size_t close = text.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    command.library = text.substr(1, close - 1);
    // After a quoted name the comma must follow the closing quote directly; a blank between them
    // makes the command invalid.
    comma = close + 1 < text.size() && text[close + 1] == ',' ? close + 1 : std::string_view::npos;
  } else {
    comma = text.find(',');
    if (comma != std::string_view::npos) command.library = text.substr(0, comma);
  }
  if (comma == std::string_view::npos || command.library.empty()) return std::nullopt;
  const std::string_view rest = text.substr(comma + 1);
  const size_t space = rest.find(' ');
  command.entry = Trimmed(rest.substr(0, space));
  if (space != std::string_view::npos) command.arguments = Trimmed(rest.substr(space + 1));
  // An unquoted name ends at a blank, so what stands before it is no library.
  if (command.entry.empty() || (!libraryQuoted && command.library.find(' ') != std::string::npos)) return std::nullopt;
  return command;
}

std::optional<std::string> RunDll(const RunDllCommand& command) {
  Machine& machine = Machine::Current();
  Process& process = machine.CreateProcess("rundll32.exe");
  // Handles are the process's own, so the two processes meet at an event by name.
  const std::string doneName = "rundll32 done " + std::to_string(machine.NewId());
  // Created before the thread starts, so that the thread's OpenEventA finds the name.
  const HANDLE done = CreateEventA(nullptr, TRUE, FALSE, doneName.c_str());
  std::optional<std::string> problem;
  std::jthread thread = process.Spawn([&] {
    problem = CallRunDllEntry(command);
    const HANDLE finished = OpenEventA(0, FALSE, doneName.c_str());
    SetEvent(finished);
    CloseHandle(finished);
  });
  WaitForSingleObject(done, INFINITE);
  CloseHandle(done);
  // The thread's lambda holds references to locals of this function, so it must have ended before
  // they go; the join also makes its write to the problem visible here.
  thread.join();
  return problem;
}

std::optional<std::string> CallRunDllEntry(const RunDllCommand& command) {
  const HMODULE library = LoadLibraryA(command.library.c_str());
  const auto entry =
      library != nullptr ? reinterpret_cast<Entry>(GetProcAddress(library, command.entry.c_str())) : nullptr;
  if (library == nullptr) return command.library + " does not load";
  if (entry == nullptr) return command.library + " has no entry " + command.entry;
  // The entry takes a writable string, so it gets a copy and the caller's command stays unchanged.
  std::string arguments = command.arguments;
  entry(nullptr, library, arguments.data(), SW_SHOWNORMAL);
  return std::nullopt;
}

}  // namespace sim
