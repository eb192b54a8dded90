// Finding files by a pattern, removing them and marking them read-only.
#include <windows.h>

#include <winfiles.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/file_store.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

struct FileSearch final : KernelObject {
  std::string Description() const override { return "a file search"; }
  // Filled once by FindFirstFileA, so files that come or go later do not change a running search.
  std::vector<std::string> names;  // Without their folder.
  size_t next = 0;
};

// Compares the first characters without regard to case and recurses on the rest. Both must run out
// together, so an empty pattern matches only an empty name.
bool Matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    // Lets the star swallow 0, 1, 2 and more characters. For "*.txt" and "a.txt", skip 0 fails on
    // '.' against 'a', and skip 1 leaves ".txt", which matches.
    for (size_t skip = 0; skip <= name.size(); ++skip) {
      if (Matches(pattern.substr(1), name.substr(skip))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  const bool same = pattern.front() == '?' || std::tolower(static_cast<unsigned char>(pattern.front())) ==
                                                  std::tolower(static_cast<unsigned char>(name.front()));
  return same && Matches(pattern.substr(1), name.substr(1));
}

BOOL ReportNext(FileSearch& search, LPWIN32_FIND_DATAA found) {
  if (search.next >= search.names.size()) return Fail(ERROR_NO_MORE_FILES);
  *found = {};
  found->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  // Advances the search as it reports, so each name comes out once.
  CopyText(search.names[search.next++], found->cFileName);
  return TRUE;
}

}  // namespace

extern "C" {

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
  if (pattern == nullptr || found == nullptr) return Fail<HANDLE>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  const std::string_view whole = pattern;
  const size_t slash = whole.find_last_of('\\');
  // Keeps the backslash: "logs\*.txt" splits into "logs\" and "*.txt". Without a backslash the
  // folder is empty and its prefix test accepts any name.
  const std::string_view folder = slash == std::string_view::npos ? "" : whole.substr(0, slash + 1);
  const std::string_view names = whole.substr(folder.size());
  auto search = std::make_shared<FileSearch>();
  for (const std::string& file : Win32::Current().files().Names()) {
    if (file.size() <= folder.size() || !SameName(std::string_view(file).substr(0, folder.size()), folder)) continue;
    const std::string_view rest = std::string_view(file).substr(folder.size());
    // A further backslash means that the file lies in a subfolder, which the search does not
    // enter.
    if (rest.find('\\') == std::string_view::npos && Matches(names, rest)) search->names.emplace_back(rest);
  }
  if (search->names.empty()) return Fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  // Must come before the search is moved into the handle table. It cannot run out here, since the
  // list has at least one name.
  ReportNext(*search, found);
  return Win32::Current().objects().Open(std::move(search));
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA found) {
  const auto search = Win32::Current().objects().Find<FileSearch>(handle);
  if (!search || found == nullptr) return Fail(ERROR_INVALID_HANDLE);
  return ReportNext(*search, found);
}

BOOL FindClose(HANDLE handle) {
  // Checks the type first, so that a handle to another kind of object stays open.
  if (!Win32::Current().objects().Find<FileSearch>(handle)) return Fail(ERROR_INVALID_HANDLE);
  return Win32::Current().objects().Close(handle);
}

BOOL DeleteFileA(LPCSTR name) {
  FileStore& files = Win32::Current().files();
  if (name == nullptr) return Fail(ERROR_FILE_NOT_FOUND);
  const auto attributes = files.Attributes(name);
  if (!attributes) return Fail(ERROR_FILE_NOT_FOUND);
  // The read-only bit has to be cleared with SetFileAttributesA before the file can go.
  if ((*attributes & FILE_ATTRIBUTE_READONLY) != 0) return Fail(ERROR_ACCESS_DENIED);
  return files.Remove(name);
}

BOOL MoveFileExA(LPCSTR name, LPCSTR newName, DWORD flags) {
  FileStore& files = Win32::Current().files();
  if (name == nullptr || !files.Contents(name)) return Fail(ERROR_FILE_NOT_FOUND);
  // Only records the move and leaves the file where it is. A null new name is stored as an empty
  // one, which stands for removal.
  if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0) {
    if (!Machine::Current().config().administrator) return Fail(ERROR_ACCESS_DENIED);
    files.ScheduleMove(name, newName != nullptr ? newName : "");
    return TRUE;
  }
  // Without a new name this is a deletion, with the same read-only check.
  if (newName == nullptr) return DeleteFileA(name);
  if (files.Contents(newName) && (flags & MOVEFILE_REPLACE_EXISTING) == 0) return Fail(ERROR_ALREADY_EXISTS);
  return files.Move(name, newName);
}

BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) {
  if (name == nullptr || !Win32::Current().files().SetAttributes(name, attributes)) return Fail(ERROR_FILE_NOT_FOUND);
  return TRUE;
}

}  // extern "C"
