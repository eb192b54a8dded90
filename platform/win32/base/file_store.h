// What programs and drivers write for people to read: files, which never leave the machine, and debugger output.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/registry.h"

namespace sim {

// The first line of a file that has a version resource (GetFileVersionInfoA).
inline constexpr char kVersionResourceMark[] = "VERSIONINFO\n";

// A file's times in 100-nanosecond steps: each change to the store takes the next second of the store's own calendar.
struct FileTimes {
  uint64_t creation = 0;
  uint64_t lastAccess = 0;
  uint64_t lastWrite = 0;
};

class FileStore {
 public:
  std::optional<std::string> Contents(std::string_view name) const;
  void Replace(std::string_view name, std::string contents);
  // Overwrites from the offset on, or appends without one. Answers the offset behind the bytes.
  size_t Write(std::string_view name, std::optional<size_t> offset, std::string_view bytes);

  // Every file's name, in name order.
  std::vector<std::string> Names() const;
  bool Remove(std::string_view name);
  // Gives the file, with its times and attributes, the new name, replacing a file that has it.
  bool Move(std::string_view name, std::string_view newName);
  // FILE_ATTRIBUTE_* bits of a file that is there.
  std::optional<uint32_t> Attributes(std::string_view name) const;
  bool SetAttributes(std::string_view name, uint32_t attributes);
  std::optional<FileTimes> Times(std::string_view name) const;
  bool SetTimes(std::string_view name, const FileTimes& times);
  // A read through a handle.
  void NoteAccess(std::string_view name);
  // Moves that wait for the next start, in order; an empty new name removes the file.
  void ScheduleMove(std::string_view name, std::string_view newName);
  std::vector<std::pair<std::string, std::string>> ScheduledMoves() const;

  void AddDebugOutput(std::string_view text);
  // Everything since the last call.
  std::string TakeDebugOutput();

 private:
  static constexpr uint64_t kSecond = 10'000'000;
  // Called with the lock held.
  void Touch(std::string_view name, bool created);

  mutable std::mutex mutex_;
  std::map<std::string, std::string, IgnoreCase> files_;
  std::map<std::string, uint32_t, IgnoreCase> attributes_;
  std::map<std::string, FileTimes, IgnoreCase> times_;
  std::vector<std::pair<std::string, std::string>> scheduledMoves_;
  // The first second of the calendar is in the year 2000.
  uint64_t clock_ = 125'911'584'000'000'000;
  std::string debugOutput_;
};

}  // namespace sim
