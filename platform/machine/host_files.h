// The host's files as the system's programs name them: a backslash separates folders as a slash does, and a name
// matches a file whatever the case of its letters, as on the system's own disks.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

namespace sim {

// The host's path for the name. Each part that exists is spelt as on the disk, the exact spelling first if it is
// there; from the first part that exists in no spelling on, the name is kept as given, so that a file can be made.
std::filesystem::path HostPath(std::string_view name);

// A function of the host's C library that a program's module calls, and what the module calls in its place.
struct ImportReplacement {
  const char* symbol;
  void* replacement;
};

// The C library's calls that open a file by its name: each looks the name up through HostPath first.
std::span<const ImportReplacement> ProgramFileImports();

}  // namespace sim
