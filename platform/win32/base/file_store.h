// What programs and drivers write for people to read: files, which never leave the machine, and debugger output.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/registry.h"

namespace sim {

// The first line of a file that has a version resource (GetFileVersionInfoA).
inline constexpr char kVersionResourceMark[] = "VERSIONINFO\n";

class FileStore {
 public:
  std::optional<std::string> Contents(std::string_view name) const;
  void Replace(std::string_view name, std::string contents);
  // Overwrites from the offset on, or appends without one. Answers the offset behind the bytes.
  size_t Write(std::string_view name, std::optional<size_t> offset, std::string_view bytes);

  void AddDebugOutput(std::string_view text);
  // Everything since the last call.
  std::string TakeDebugOutput();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, IgnoreCase> files_;
  std::string debugOutput_;
};

}  // namespace sim
