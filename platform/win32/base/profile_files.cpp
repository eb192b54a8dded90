// Private profile files, kept in the machine's file store, and the file names of modules.
#include <winbase_profile.h>
#include <winver.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

// One line of the file, trimmed. Blank lines and comments are kept as well, so that a rewrite does
// not lose them.
struct ProfileLine {
  std::string text;
  std::optional<std::string> section;  // The name of a section header.
};

std::string_view Trim(std::string_view text) {
  // The carriage return counts as a blank, so files with either line ending read the same.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<ProfileLine> ReadProfile(LPCSTR file) {
  std::vector<ProfileLine> lines;
  // A missing file reads as an empty one, so lookups find nothing and a write starts from no
  // lines.
  const std::string contents = Win32::Current().files().Contents(file).value_or("");
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    // The last line may lack its newline: "a\nb" and "a\nb\n" both give two lines.
    if (end == std::string::npos) end = contents.size();
    ProfileLine line{std::string(Trim(std::string_view(contents).substr(start, end - start))), std::nullopt};
    // The size check keeps front and back away from an empty line. "[Display]" yields the section
    // name "Display".
    if (line.text.size() >= 2 && line.text.front() == '[' && line.text.back() == ']') {
      line.section = line.text.substr(1, line.text.size() - 2);
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Writes the whole file anew from the trimmed lines, each ended by a carriage return and newline,
// whatever ending it had before.
void WriteProfile(LPCSTR file, const std::vector<ProfileLine>& lines) {
  std::string contents;
  for (const ProfileLine& line : lines) contents += line.text + "\r\n";
  Win32::Current().files().Replace(file, std::move(contents));
}

// The key of a "key=value" line.
std::optional<std::string_view> KeyOf(const ProfileLine& line) {
  // The first equals sign divides the line, so "a=b=c" has the key "a". A header such as "[a=b]"
  // is no key.
  const size_t equals = line.text.find('=');
  if (line.section || equals == std::string::npos) return std::nullopt;
  return Trim(std::string_view(line.text).substr(0, equals));
}

// The lines of a section, from its header up to the next one; nothing when it is missing.
std::optional<std::pair<size_t, size_t>> FindSection(const std::vector<ProfileLine>& lines, std::string_view name) {
  // When two sections share a name, the first one wins and the second is not searched.
  for (size_t header = 0; header < lines.size(); ++header) {
    if (!lines[header].section || !SameName(*lines[header].section, name)) continue;
    size_t end = header + 1;
    while (end < lines.size() && !lines[end].section) ++end;
    return std::pair(header, end);
  }
  return std::nullopt;
}

// Skips the header and returns an index into all the lines, not into the section, so the caller
// can erase or replace with it directly.
std::optional<size_t> FindKey(const std::vector<ProfileLine>& lines, std::pair<size_t, size_t> section,
                              std::string_view key) {
  for (size_t line = section.first + 1; line < section.second; ++line) {
    const auto name = KeyOf(lines[line]);
    if (name && SameName(*name, key)) return line;
  }
  return std::nullopt;
}

std::optional<std::string> FindValue(LPCSTR section, LPCSTR key, LPCSTR file) {
  if (section == nullptr || key == nullptr || file == nullptr) return std::nullopt;
  const std::vector<ProfileLine> lines = ReadProfile(file);
  const auto range = FindSection(lines, section);
  if (!range) return std::nullopt;
  const auto line = FindKey(lines, *range, key);
  if (!line) return std::nullopt;
  const std::string& text = lines[*line].text;
  // The line has an equals sign, or FindKey would not have returned it. "Depth = 32" gives "32".
  return std::string(Trim(std::string_view(text).substr(text.find('=') + 1)));
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR name, DWORD capacity) {
  Process* process = Process::Current();
  if (process == nullptr) return Fail<DWORD>(ERROR_INVALID_HANDLE);
  std::string path;
  if (module == nullptr) {
    // A program started under a bare name runs from the root of the system drive.
    path = process->Name().find('\\') != std::string::npos ? process->Name() : "C:\\" + process->Name();
  } else {
    // Modules are installed in the system folder.
    char folder[MAX_PATH];
    GetSystemDirectoryA(folder, sizeof folder);
    path = std::string(folder) + "\\" + reinterpret_cast<Module*>(module)->Path().filename().string();
  }
  return static_cast<DWORD>(CopyText(path, std::span(name, capacity)));
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR value, DWORD capacity, LPCSTR file) {
  // The fallback stands in for a missing file, section or key, but a key with an empty value
  // yields empty text.
  const std::string found = FindValue(section, key, file).value_or(fallback != nullptr ? fallback : "");
  return static_cast<DWORD>(CopyText(found, std::span(value, capacity)));
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT fallback, LPCSTR file) {
  const auto found = FindValue(section, key, file);
  if (!found) return static_cast<UINT>(fallback);
  // Reads as far as the digits go: "12abc" gives 12 and "abc" gives 0, not the fallback. "-1"
  // becomes 0xFFFFFFFF.
  return static_cast<UINT>(std::strtol(found->c_str(), nullptr, 10));
}

// A null key removes the whole section, a null value removes the one key, and otherwise the key is
// set. Each change reads the file, edits its lines and writes all of them back.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (section == nullptr || file == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<ProfileLine> lines = ReadProfile(file);
  auto range = FindSection(lines, section);
  if (key == nullptr) {
    if (range) lines.erase(lines.begin() + range->first, lines.begin() + range->second);
    WriteProfile(file, lines);
    return TRUE;
  }
  if (!range) {
    // There is nothing to remove in a missing section, so the file is left as it is.
    if (value == nullptr) return TRUE;
    lines.push_back({std::string("[") + section + "]", section});
    // The new section is just its header, so FindKey finds nothing and the entry goes right below
    // it.
    range = std::pair(lines.size() - 1, lines.size());
  }
  const auto line = FindKey(lines, *range, key);
  if (value == nullptr) {
    if (line) lines.erase(lines.begin() + *line);
  } else if (line) {
    lines[*line].text = std::string(key) + "=" + value;
  } else {
    // After the section's last entry, before any blank lines that end it.
    size_t at = range->second;
    while (at > range->first + 1 && lines[at - 1].text.empty()) --at;
    // With the header at 3, entries at 4 and 5, a blank line at 6 and the next header at 7, the
    // search steps back from 7 to 6, and the new entry lands between the last one and the blank
    // line.
    lines.insert(lines.begin() + at, {std::string(key) + "=" + value, std::nullopt});
  }
  WriteProfile(file, lines);
  return TRUE;
}
