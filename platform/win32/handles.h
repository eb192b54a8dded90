// Handles are numbers from the machine's one sequence, so none is ever reused or mistaken for another kind.
#pragma once

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <span>
#include <string_view>

#include "platform/machine/machine.h"

namespace sim {

template <typename Handle>
Handle NewHandle() {
  return static_cast<Handle>(ULongToHandle(Machine::Current().NewId()));
}

// Sets the last error and gives the failing call's result.
template <typename Result = BOOL>
Result Fail(DWORD error, Result result = {}) {
  SetLastError(error);
  return result;
}

// Copies as much as fits with a terminator, and answers the length copied.
inline int CopyText(std::string_view text, std::span<char> buffer) {
  if (buffer.empty()) return 0;
  const size_t length = text.copy(buffer.data(), buffer.size() - 1);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

inline bool SameName(std::string_view a, std::string_view b) { return !IgnoreCase()(a, b) && !IgnoreCase()(b, a); }

// The element of a map, or null.
template <typename Map, typename Key>
auto* FindIn(Map& map, const Key& key) {
  const auto found = map.find(key);
  return found != map.end() ? &found->second : nullptr;
}

// A process that exits must have given everything back; one that was killed had no chance to.
inline void ReportLeftOver(const Process& process, std::string_view what) {
  if (!process.WasKilled()) Machine::Current().report().AddLeak(std::string(what) + " of " + process.Name());
}

// What the system frees without complaint when a program exits without having deleted it, such as a font or a brush.
// It is no leak, but a line on standard error says what was left.
inline void NoteFreedAtExit(const Process& process, std::string_view what) {
  if (!process.WasKilled()) std::cerr << process.Name() << " left " << what << " undeleted, freed at its exit\n";
}

}  // namespace sim
