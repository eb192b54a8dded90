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

class FileStore {
 public:
  std::optional<std::string> Contents(std::string_view name) const;
  void Replace(std::string_view name, std::string contents);
  // Overwrites from the offset on, or appends without one. Answers the offset behind the bytes.
  size_t Write(std::string_view name, std::optional<size_t> offset, std::string_view bytes);

  // Every file's name, in name order.
  std::vector<std::string> Names() const;
  bool Remove(std::string_view name);
  // FILE_ATTRIBUTE_* bits of a file that is there.
  std::optional<uint32_t> Attributes(std::string_view name) const;
  bool SetAttributes(std::string_view name, uint32_t attributes);

  void AddDebugOutput(std::string_view text);
  // Everything since the last call.
  std::string TakeDebugOutput();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, IgnoreCase> files_;
  std::map<std::string, uint32_t, IgnoreCase> attributes_;
  std::string debugOutput_;
};

}  // namespace sim
