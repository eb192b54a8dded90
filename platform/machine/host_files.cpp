/*
 * Turns names with backslashes or different letter case into paths as the host's disk spells them.
 * HostPath returns a name that already exists at once, and otherwise walks it part by part,
 * listing a folder only where the exact spelling is missing. The replacements for fopen and
 * freopen send their names through it before they open anything.
 */
#include "platform/machine/host_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

namespace sim {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The entry of the folder that the name matches, in the first spelling in the folder's order; nothing if none does.
std::optional<std::filesystem::path> FindIgnoringCase(const std::filesystem::path& folder, std::string_view name) {
  std::error_code error;
  std::optional<std::filesystem::path> found;
  // An empty folder means the current one, and a folder that cannot be opened gives no entries
  // instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    const std::filesystem::path spelt = entry.path().filename();
    // The iterator promises no order, so the smallest spelling is taken to make the choice
    // repeatable: "README" wins over "readme".
    if (SameLetters(spelt.native(), name) && (!found || spelt < *found)) found = spelt;
  }
  return found;
}

std::string SlashesOnly(std::string_view name) {
  std::string text(name);
  std::ranges::replace(text, '\\', '/');
  return text;
}

FILE* OpenFile(const char* name, const char* mode) {
  return std::fopen(name != nullptr ? HostPath(name).c_str() : nullptr, mode);
}

FILE* ReopenFile(const char* name, const char* mode, FILE* stream) {
  // A null name must stay null: it asks freopen to change the mode of the open stream, and a
  // string_view cannot be made from it.
  return std::freopen(name != nullptr ? HostPath(name).c_str() : nullptr, mode, stream);
}

}  // namespace

std::filesystem::path HostPath(std::string_view name) {
  const std::filesystem::path given = SlashesOnly(name);
  std::error_code error;
  if (given.empty() || std::filesystem::exists(given, error)) return given;

  std::filesystem::path resolved = given.root_path();
  bool found = true;
  for (const std::filesystem::path& part : given.relative_path()) {
    if (part.empty()) continue;
    const std::filesystem::path next = resolved / part;
    // Once a part is missing in every spelling, found stays false and the rest is appended
    // unsearched. With a folder "data" that holds no such file, "Data\New.txt" becomes
    // "data/New.txt".
    if (found && part != "." && part != ".." && !std::filesystem::exists(next, error)) {
      const std::optional<std::filesystem::path> spelt = FindIgnoringCase(resolved, part.native());
      found = spelt.has_value();
      resolved /= spelt.value_or(part);
    } else {
      resolved = next;
    }
  }
  // A name that ends in a separator names a folder, and keeps it.
  if (given.has_relative_path() && !given.has_filename()) resolved /= "";
  return resolved;
}

std::span<const ImportReplacement> ProgramFileImports() {
  static const std::array<ImportReplacement, 4> kReplacements = {{
      {"fopen", reinterpret_cast<void*>(&OpenFile)},
      {"fopen64", reinterpret_cast<void*>(&OpenFile)},
      {"freopen", reinterpret_cast<void*>(&ReopenFile)},
      {"freopen64", reinterpret_cast<void*>(&ReopenFile)},
  }};
  return kReplacements;
}

}  // namespace sim
