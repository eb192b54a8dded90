// INF files as the system's setup library reads them: sections of lines, each line an optional key before '=' and
// comma-separated fields after it, %name% replaced from the file's [Strings], ';' starting a comment outside quotes.
#include <windows.h>

#include <setupapi.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

// One line as callers see it, with strings replaced and quotes removed. "AddReg=A, B" has the key
// "AddReg" and the fields "A" and "B"; a line without '=' outside quotes has no key, and all of it
// is fields. The fields count from 0 here but from 1 in SetupGetStringFieldA, where 0 asks for the
// key.
struct InfLine {
  std::optional<std::string> key;
  std::vector<std::string> fields;
};

struct InfSection {
  std::vector<InfLine> lines;
};

// What an HINF stands for. One file opens it and further ones may be appended, so the mutex guards
// the sections against a reader on another thread.
struct InfObject final : KernelObject {
  std::string Description() const override { return "the INF file " + firstFile; }

  std::string firstFile;
  std::mutex mutex;
  // It has to be a container whose keys keep their addresses while it grows, because an INFCONTEXT
  // holds a pointer to one of them.
  std::map<std::string, InfSection, IgnoreCase> sections;
};

std::string Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// The line without its comment; quotes stay for the field split.
std::string WithoutComment(std::string_view line) {
  bool quoted = false;
  for (size_t at = 0; at < line.size(); ++at) {
    // A doubled quote flips the state twice and so leaves it as it was.
    if (line[at] == '"') quoted = !quoted;
    if (line[at] == ';' && !quoted) return std::string(line.substr(0, at));
  }
  return std::string(line);
}

// Splits at the separator outside quotes.
std::vector<std::string> SplitOutsideQuotes(std::string_view text, char separator) {
  std::vector<std::string> parts;
  bool quoted = false;
  size_t start = 0;
  // The loop goes one step past the end to store the last part. Empty text therefore gives one
  // empty part, and "a,,b" gives three, which keeps the later fields at their positions.
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && text[at] == '"') quoted = !quoted;
    if (at == text.size() || (text[at] == separator && !quoted)) {
      parts.push_back(Trim(text.substr(start, at - start)));
      start = at + 1;
    }
  }
  return parts;
}

using Strings = std::map<std::string, std::string, IgnoreCase>;

// Replaces %name% with its string and "%%" with '%', then removes the quotes ("" inside quotes stands for one).
std::string Substitute(std::string_view text, const Strings& strings) {
  // One pass from left to right: the text put in for a name is not searched for further names.
  // "%ABC1234%" becomes "ABC 1234 Colour Monitor" with the monitor INF's strings, an unknown name
  // stays with its percent signs, and a '%' without a partner is kept together with all that
  // follows it.
  std::string expanded;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      expanded.push_back(text[at]);
      continue;
    }
    const size_t close = text.find('%', at + 1);
    if (close == std::string_view::npos) {
      expanded.append(text.substr(at));
      break;
    }
    const std::string name(text.substr(at + 1, close - at - 1));
    if (name.empty()) {
      expanded.push_back('%');
    } else if (const std::string* value = FindIn(strings, name)) {
      expanded += *value;
    } else {
      expanded += text.substr(at, close - at + 1);
    }
    at = close;
  }
  // Quotes go only after the replacement, so those that came in with a string's text are treated
  // the same way.
  std::string unquoted;
  for (size_t at = 0; at < expanded.size(); ++at) {
    if (expanded[at] != '"') {
      unquoted.push_back(expanded[at]);
    } else if (at + 1 < expanded.size() && expanded[at + 1] == '"') {
      unquoted.push_back('"');
      ++at;
    }
  }
  return unquoted;
}

using RawSections = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The file's sections in order, each with its lines as written; nothing when the file is missing.
std::optional<RawSections> ReadSections(LPCSTR fileName) {
  if (fileName == nullptr) return std::nullopt;
  const std::optional<std::string> contents = Win32::Current().files().Contents(fileName);
  if (!contents) return std::nullopt;
  RawSections sections;
  std::string pending;
  size_t start = 0;
  // Equality is let in so that a last line without a line feed is still handled; its end is the
  // size, which moves the start past it and ends the loop.
  while (start <= contents->size()) {
    size_t end = contents->find('\n', start);
    if (end == std::string::npos) end = contents->size();
    std::string line = Trim(WithoutComment(std::string_view(*contents).substr(start, end - start)));
    start = end + 1;
    // A backslash at the end joins the next line.
    if (!line.empty() && line.back() == '\\') {
      // The line is already trimmed and free of its comment, so blanks or a comment after the
      // backslash do not prevent the joining.
      line.pop_back();
      pending += line;
      continue;
    }
    line = pending + line;
    pending.clear();
    if (line.empty()) continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // A header without its bracket discards the whole file. The answer is an empty list and not
      // nothing, so Load reports ERROR_CLASS_MISMATCH for want of [Version], not a missing file.
      if (close == std::string::npos) return RawSections{};
      sections.emplace_back(Trim(std::string_view(line).substr(1, close - 1)), std::vector<std::string>{});
    } else if (!sections.empty()) {
      // Lines ahead of the first header belong to no section and are dropped.
      sections.back().second.push_back(line);
    }
  }
  return sections;
}

// The first section of that name wins, and the pointer lives only as long as the list. Load uses
// this for [Version] and [Strings]; when it fills the object it joins repeated sections instead.
const std::vector<std::string>* SectionOf(const RawSections& sections, std::string_view name) {
  for (const auto& [section, lines] : sections) {
    if (SameName(section, name)) return &lines;
  }
  return nullptr;
}

// "Name = value" of [Version] or [Strings].
std::optional<std::pair<std::string, std::string>> KeyAndValue(std::string_view line) {
  const std::vector<std::string> parts = SplitOutsideQuotes(line, '=');
  if (parts.size() < 2) return std::nullopt;
  // The empty table means that only quotes and "%%" are resolved: Signature="$CHICAGO$" gives
  // "$CHICAGO$", and a %name% in the value stays as written.
  return std::pair{parts[0], Substitute(parts[1], {})};
}

// True when the file is an INF of the class (any class when none is given); then its sections join the object.
bool Load(InfObject& inf, LPCSTR fileName, LPCSTR infClass) {
  // All checks come before the object is touched, so a file that fails them leaves an already open
  // INF as it was.
  const std::optional<RawSections> sections = ReadSections(fileName);
  if (!sections) return Fail(ERROR_FILE_NOT_FOUND);
  const std::vector<std::string>* version = SectionOf(*sections, "Version");
  if (version == nullptr) return Fail(ERROR_CLASS_MISMATCH);
  bool signed_ = false;
  std::string fileClass;
  for (const std::string& line : *version) {
    const auto pair = KeyAndValue(line);
    if (!pair) continue;
    if (SameName(pair->first, "Signature")) signed_ = true;
    if (SameName(pair->first, "Class")) fileClass = pair->second;
  }
  // The Signature line has only to be present; its value is not compared. An empty class asks for
  // nothing, like a null one. A file without a Class line, such as the package's uninstall
  // information, loads only when no class is asked for.
  if (!signed_ || (infClass != nullptr && *infClass != '\0' && !SameName(fileClass, infClass))) {
    return Fail(ERROR_CLASS_MISMATCH);
  }

  // The strings belong to this file alone: an appended file cannot use the names of an earlier
  // one, nor change lines already loaded. Of two equal names the later one holds.
  Strings strings;
  if (const std::vector<std::string>* table = SectionOf(*sections, "Strings")) {
    for (const std::string& line : *table) {
      if (const auto pair = KeyAndValue(line)) strings[pair->first] = pair->second;
    }
  }
  std::lock_guard lock(inf.mutex);
  for (const auto& [name, lines] : *sections) {
    // Finds or creates the section, so lines of an appended file follow those already there under
    // the same name.
    InfSection& section = inf.sections[name];
    for (const std::string& text : lines) {
      InfLine line;
      std::string_view values = text;
      const std::vector<std::string> sides = SplitOutsideQuotes(text, '=');
      if (sides.size() >= 2) {
        line.key = Substitute(sides[0], strings);
        // The search starts behind the key, which skips an '=' inside a quoted key. For "AddReg =
        // A, B" the key has 6 characters, the '=' is found at 7, and the values are " A, B"; any
        // further '=' stays part of them.
        values = std::string_view(text).substr(text.find('=', sides[0].size()) + 1);
      }
      // Splitting comes before the replacement, so a comma within a string's text cannot make new
      // fields. The line HKR,"MODES\1280,1024",Mode1,,"31.0-80.0,55.0-75.0,+,+" has five fields,
      // the fourth of them empty.
      for (const std::string& field : SplitOutsideQuotes(values, ','))
        line.fields.push_back(Substitute(field, strings));
      section.lines.push_back(std::move(line));
    }
  }
  return TRUE;
}

// INVALID_HANDLE_VALUE is what a failed SetupOpenInfFileA returns, so it is turned away like null.
// The shared pointer keeps the object alive for the caller even when another thread closes the
// handle meanwhile.
std::shared_ptr<InfObject> FindInf(HINF inf) {
  if (inf == nullptr || inf == INVALID_HANDLE_VALUE) return nullptr;
  return Win32::Current().objects().Find<InfObject>(inf);
}

// Answers a copy, so that the caller can read the line after the lock is released. The handle is
// resolved before the section's name is read, because the name's storage belongs to the object
// behind it.
std::optional<InfLine> LineAt(const PINFCONTEXT context) {
  if (context == nullptr) return std::nullopt;
  const auto inf = FindInf(context->Inf);
  if (!inf) return std::nullopt;
  std::lock_guard lock(inf->mutex);
  // Sections are numbered in the order of the map, which does not change while the handle is open but for appends
  // of new sections; the context keeps the section's name instead.
  const auto* name = static_cast<const std::string*>(context->CurrentInf);
  if (name == nullptr) return std::nullopt;
  const InfSection* section = FindIn(inf->sections, *name);
  if (section == nullptr || context->Line >= section->lines.size()) return std::nullopt;
  return section->lines[context->Line];
}

// HKR stands for the key that the installing caller passed, which may be null. A null answer, for
// that or for a root not listed here, makes the registry line count as failed.
HKEY RootOf(std::string_view name, HKEY relative) {
  if (SameName(name, "HKR")) return relative;
  if (SameName(name, "HKLM")) return HKEY_LOCAL_MACHINE;
  if (SameName(name, "HKCU")) return HKEY_CURRENT_USER;
  return nullptr;
}

void DeleteKeyTree(HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    char child[256];
    // The index stays 0 because each deletion moves the remaining children up; counting on would
    // skip every other one.
    while (RegEnumKeyA(key, 0, child, sizeof child) == ERROR_SUCCESS) {
      const std::string name = child;
      // Deleting directly works only for a child without sub-keys; any other child is emptied by
      // the recursion first.
      if (RegDeleteKeyA(key, name.c_str()) == ERROR_SUCCESS) continue;
      // The tree goes with the key itself; one that stays cannot be deleted, and the walk ends.
      DeleteKeyTree(key, name);
      HKEY left = nullptr;
      // Tests whether the child outlived the recursion. Without this the enumeration would return
      // the same name at index 0 again and never end.
      if (RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, &left) == ERROR_SUCCESS) {
        RegCloseKey(left);
        break;
      }
    }
    RegCloseKey(key);
  }
  RegDeleteKeyA(parent, path.c_str());
}

// HKR,subkey[,value]: without a value name the sub-key goes with all below it.
bool RunDelReg(const InfLine& line, HKEY relative) {
  // Only an unknown root counts as a failure; a key or value that is already gone leaves the
  // result true. "HKR,MODES" removes the sub-key with its tree, while "HKR,,MaxResolution" removes
  // one value of the relative key itself.
  if (line.fields.size() < 2) return true;
  const HKEY root = RootOf(line.fields[0], relative);
  if (root == nullptr) return false;
  if (line.fields.size() < 3 || line.fields[2].empty()) {
    // With neither sub-key nor value named, nothing is deleted, which keeps such a line from
    // clearing the whole root.
    if (!line.fields[1].empty()) DeleteKeyTree(root, line.fields[1]);
    return true;
  }
  HKEY key = root;
  // An empty sub-key skips the opening and leaves the root in use, which belongs to the caller and
  // so is not closed below.
  if (line.fields[1].empty() || RegOpenKeyExA(root, line.fields[1].c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, line.fields[2].c_str());
    if (key != root) RegCloseKey(key);
  }
  return true;
}

// HKR,subkey,value,flags,data...
bool RunAddReg(const InfLine& line, HKEY relative) {
  if (line.fields.size() < 2) return true;
  const HKEY root = RootOf(line.fields[0], relative);
  if (root == nullptr) return false;
  // The sub-key is created even when the line names no value, so "HKR,Name" just makes the key.
  HKEY key = root;
  if (!line.fields[1].empty() && RegCreateKeyExA(root, line.fields[1].c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const auto field = [&](size_t index) { return index < line.fields.size() ? line.fields[index] : std::string(); };
  // A missing or empty flags field gives 0, which means a plain string.
  // HKR,,MaxResolution,,"1280,1024" thus writes a REG_SZ of 10 bytes, 9 characters and the closing
  // null.
  const DWORD flags = static_cast<DWORD>(std::strtoul(field(3).c_str(), nullptr, 0));
  LONG status = ERROR_SUCCESS;
  const std::string name = field(2);
  if (line.fields.size() > 2) {
    // The order of the tests matters: FLG_ADDREG_TYPE_DWORD contains the bit of
    // FLG_ADDREG_BINVALUETYPE, so the full mask is compared first, or a DWORD would be stored as
    // binary.
    if ((flags & FLG_ADDREG_NOCLOBBER) != 0 &&
        RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      // Kept as it is.
    } else if ((flags & FLG_ADDREG_TYPE_DWORD) == FLG_ADDREG_TYPE_DWORD) {
      const DWORD value = static_cast<DWORD>(std::strtoul(field(4).c_str(), nullptr, 0));
      status = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    } else if ((flags & FLG_ADDREG_BINVALUETYPE) != 0) {
      std::vector<BYTE> bytes;
      // Each field from the fifth on is one byte in hexadecimal: "HKR,,Name,1,0A,FF" stores the
      // two bytes 0A and FF.
      for (size_t at = 4; at < line.fields.size(); ++at) {
        bytes.push_back(static_cast<BYTE>(std::strtoul(line.fields[at].c_str(), nullptr, 16)));
      }
      status = RegSetValueExA(key, name.c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    } else {
      const std::string text = field(4);
      const DWORD type = (flags & FLG_ADDREG_TYPE_EXPAND_SZ) != 0 ? REG_EXPAND_SZ : REG_SZ;
      status = RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }
  }
  if (key != root) RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

}  // namespace

extern "C" {

HINF SetupOpenInfFileA(LPCSTR fileName, LPCSTR infClass, DWORD, UINT* errorLine) {
  if (errorLine != nullptr) *errorLine = 0;
  auto inf = std::make_shared<InfObject>();
  inf->firstFile = fileName != nullptr ? fileName : "";
  // The object gets its handle only after loading has succeeded, so a failure leaves nothing for
  // the caller to close.
  if (!Load(*inf, fileName, infClass)) return INVALID_HANDLE_VALUE;
  return Win32::Current().objects().Open(std::move(inf));
}

BOOL SetupOpenAppendInfFileA(LPCSTR fileName, HINF handle, UINT* errorLine) {
  if (errorLine != nullptr) *errorLine = 0;
  const auto inf = FindInf(handle);
  if (!inf) return Fail(ERROR_INVALID_HANDLE);
  // No class is asked of an appended file, so it may differ in class from the one that opened the
  // handle.
  return Load(*inf, fileName, nullptr);
}

void SetupCloseInfFile(HINF inf) {
  if (FindInf(inf)) Win32::Current().objects().Close(inf);
}

LONG SetupGetLineCountA(HINF handle, LPCSTR name) {
  const auto inf = FindInf(handle);
  if (!inf || name == nullptr) return Fail<LONG>(ERROR_INVALID_HANDLE, -1);
  std::lock_guard lock(inf->mutex);
  const InfSection* section = FindIn(inf->sections, std::string(name));
  // A section that exists without lines gives 0, and only a missing one gives -1.
  return section != nullptr ? static_cast<LONG>(section->lines.size()) : Fail<LONG>(ERROR_SECTION_NOT_FOUND, -1);
}

BOOL SetupGetLineByIndexA(HINF handle, LPCSTR name, DWORD index, PINFCONTEXT context) {
  const auto inf = FindInf(handle);
  if (!inf || name == nullptr || context == nullptr) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard lock(inf->mutex);
  // Searched with an iterator because the context needs the address of the map's own key, not of
  // the caller's text, which may be gone by the next call.
  const auto found = inf->sections.find(std::string(name));
  if (found == inf->sections.end()) return Fail(ERROR_SECTION_NOT_FOUND);
  if (index >= found->second.lines.size()) return Fail(ERROR_LINE_NOT_FOUND);
  // The map's keys stay where they are while the object lives.
  *context = {handle, const_cast<std::string*>(&found->first), 0, static_cast<UINT>(index)};
  return TRUE;
}

BOOL SetupGetStringFieldA(PINFCONTEXT context, DWORD field, PSTR buffer, DWORD size, DWORD* requiredSize) {
  const std::optional<InfLine> line = LineAt(context);
  if (!line) return Fail(ERROR_INVALID_PARAMETER);
  const std::string* text = nullptr;
  if (field == 0) {
    if (line->key) text = &*line->key;
  } else if (field <= line->fields.size()) {
    text = &line->fields[field - 1];
  }
  if (text == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // The size, with the closing null, is stored before the buffer is looked at, so a caller learns
  // it from a null buffer and from one that is too small alike: "Mode1" needs 6.
  if (requiredSize != nullptr) *requiredSize = static_cast<DWORD>(text->size() + 1);
  if (buffer == nullptr) return TRUE;
  if (size < text->size() + 1) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(buffer, text->c_str(), text->size() + 1);
  return TRUE;
}

BOOL SetupInstallFromInfSectionA(HWND, HINF handle, LPCSTR name, UINT flags, HKEY relativeKey, PCSTR, UINT, PVOID,
                                 PVOID, PVOID, PVOID) {
  const auto inf = FindInf(handle);
  if (!inf || name == nullptr) return Fail(ERROR_INVALID_HANDLE);
  // Only the registry part is carried out. Without that flag the call succeeds before it looks for
  // the section.
  if ((flags & SPINST_REGISTRY) == 0) return TRUE;
  // Copies, so that the registry is written without the object's lock.
  std::vector<InfLine> install;
  std::map<std::string, InfSection, IgnoreCase> sections;
  {
    std::lock_guard lock(inf->mutex);
    const InfSection* section = FindIn(inf->sections, std::string(name));
    if (section == nullptr) return Fail(ERROR_SECTION_NOT_FOUND);
    install = section->lines;
    // All sections are copied, not just the one asked for, since its directives name others by
    // their fields.
    sections = inf->sections;
  }
  bool whole = true;
  // All deletions run before any addition, whatever the order of the lines. ABC2000.Install first
  // clears MODES and MaxResolution through Monitor.DelReg and then writes 1600,1200; the other way
  // round the new values would be lost.
  for (const char* directive : {"DelReg", "AddReg"}) {
    const bool adding = std::strcmp(directive, "AddReg") == 0;
    for (const InfLine& line : install) {
      if (!line.key || !SameName(*line.key, directive)) continue;
      for (const std::string& target : line.fields) {
        const InfSection* lines = FindIn(sections, target);
        // A directive that names a section not present is passed over and does not count as a
        // failure.
        if (lines == nullptr) continue;
        for (const InfLine& entry : lines->lines) {
          // A failed entry does not stop the rest; it only turns the final answer into
          // ERROR_CANTWRITE, and entries already carried out stay.
          if (!(adding ? RunAddReg(entry, relativeKey) : RunDelReg(entry, relativeKey))) whole = false;
        }
      }
    }
  }
  return whole ? TRUE : Fail(ERROR_CANTWRITE);
}

}  // extern "C"

// Has the parameters that CallRunDllEntry passes, so a rundll32 command can run it. It returns
// nothing, and a file that does not open just ends it. The relative key is null, so HKR lines have
// no effect here and only sections with full roots, such as DefaultUnInstall of the uninstall
// information, do their work.
extern "C" void SetupInfObjectInstallAction(HWND, HINSTANCE, LPSTR arguments, int) {
  // "SECTION FLAGS INF": the path is all that follows the second word, blanks included.
  std::string_view rest = arguments != nullptr ? arguments : "";
  const auto word = [&rest] {
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    // Without a further blank the word reaches to the end of the text, and an exhausted text gives
    // empty words.
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string taken(rest.substr(0, end));
    rest.remove_prefix(end);
    return taken;
  };
  const std::string section = word();
  // The flags are read only to step over them; the installation below always uses SPINST_REGISTRY.
  word();
  while (rest.starts_with(' ')) rest.remove_prefix(1);
  const std::string path(rest);
  const HINF inf = SetupOpenInfFileA(path.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
  if (inf == INVALID_HANDLE_VALUE) return;
  SetupInstallFromInfSectionA(nullptr, inf, section.c_str(), SPINST_REGISTRY, nullptr, nullptr, 0, nullptr, nullptr,
                              nullptr, nullptr);
  SetupCloseInfFile(inf);
}
