/*
 * Keeps a machine's files in memory and offers them through the Win32 file functions. FileStore
 * maps names, ignoring case, to contents, attributes and times, under one mutex that its public
 * methods take themselves. An open handle holds only a name, its access rights and a position, so
 * reads and writes go back to the store by name and see what other handles wrote. Where both locks
 * are needed, the handle's is taken before the store's.
 */
#include "platform/win32/base/file_store.h"

#include <winfiles.h>

#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

namespace sim {

std::optional<std::string> FileStore::Contents(std::string_view name) const {
  std::lock_guard lock(mutex_);
  const std::string* file = FindIn(files_, name);
  return file != nullptr ? std::optional(*file) : std::nullopt;
}

void FileStore::Replace(std::string_view name, std::string contents) {
  std::lock_guard lock(mutex_);
  // Has to be asked before the next line, which adds the entry. Only a new file gets a creation
  // time.
  const bool created = !files_.contains(name);
  files_[std::string(name)] = std::move(contents);
  Touch(name, created);
}

size_t FileStore::Write(std::string_view name, std::optional<size_t> offset, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  const bool created = !files_.contains(name);
  std::string& file = files_[std::string(name)];
  const size_t start = offset.value_or(file.size());
  // A start beyond the end fills the gap with zero bytes, and replace would throw without it.
  if (start > file.size()) file.resize(start);
  // Overwrites what is there and grows the file by the rest: 4 bytes at offset 8 of a 10-byte file
  // replace the last 2, make it 12 long and give 12 as the result.
  file.replace(start, bytes.size(), bytes);
  // An empty write to an existing file changes nothing, so it leaves the times alone. CreateFileA
  // relies on this.
  if (created || !bytes.empty()) Touch(name, created);
  return start + bytes.size();
}

std::vector<std::string> FileStore::Names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, contents] : files_) names.push_back(name);
  return names;
}

bool FileStore::Remove(std::string_view name) {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(name);
  if (found == files_.end()) return false;
  files_.erase(found);
  // Drops what belongs to the old file, so that a new one of the same name starts with normal
  // attributes and fresh times.
  if (const auto attributes = attributes_.find(name); attributes != attributes_.end()) attributes_.erase(attributes);
  if (const auto times = times_.find(name); times != times_.end()) times_.erase(times);
  return true;
}

std::optional<uint32_t> FileStore::Attributes(std::string_view name) const {
  std::lock_guard lock(mutex_);
  if (FindIn(files_, name) == nullptr) return std::nullopt;
  const uint32_t* attributes = FindIn(attributes_, name);
  // The attributes have an entry only once they have been set; until then a file counts as normal.
  return attributes != nullptr ? *attributes : uint32_t{FILE_ATTRIBUTE_NORMAL};
}

bool FileStore::SetAttributes(std::string_view name, uint32_t attributes) {
  std::lock_guard lock(mutex_);
  if (FindIn(files_, name) == nullptr) return false;
  attributes_[std::string(name)] = attributes;
  return true;
}

void FileStore::AddDebugOutput(std::string_view text) {
  std::lock_guard lock(mutex_);
  debugOutput_ += text;
}

bool FileStore::Move(std::string_view name, std::string_view newName) {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(name);
  if (found == files_.end()) return false;
  std::string contents = std::move(found->second);
  // Erasing before inserting lets a file move to its own name in another case and take on the new
  // spelling.
  files_.erase(found);
  files_[std::string(newName)] = std::move(contents);
  const auto move = [&](auto& map) {
    if (const auto entry = map.find(name); entry != map.end()) {
      auto value = entry->second;
      map.erase(entry);
      map[std::string(newName)] = value;
    } else {
      // The moved file has no entry of its own, so one left by a replaced file must go or the
      // moved file would inherit it.
      map.erase(std::string(newName));
    }
  };
  move(attributes_);
  move(times_);
  return true;
}

std::optional<FileTimes> FileStore::Times(std::string_view name) const {
  std::lock_guard lock(mutex_);
  const auto found = times_.find(name);
  return found != times_.end() ? std::optional(found->second) : std::nullopt;
}

bool FileStore::SetTimes(std::string_view name, const FileTimes& times) {
  std::lock_guard lock(mutex_);
  const auto found = times_.find(name);
  if (found == times_.end()) return false;
  found->second = times;
  return true;
}

void FileStore::NoteAccess(std::string_view name) {
  std::lock_guard lock(mutex_);
  // Moves the store's clock on only if the file has times, and leaves the last write as it was.
  if (const auto found = times_.find(name); found != times_.end()) found->second.lastAccess = clock_ += kSecond;
}

void FileStore::ScheduleMove(std::string_view name, std::string_view newName) {
  std::lock_guard lock(mutex_);
  scheduledMoves_.emplace_back(name, newName);
}

std::vector<std::pair<std::string, std::string>> FileStore::ScheduledMoves() const {
  std::lock_guard lock(mutex_);
  return scheduledMoves_;
}

void FileStore::Touch(std::string_view name, bool created) {
  // Every call gets its own second, so later changes have later times. The first one in a new
  // store is stamped 125'911'584'010'000'000.
  const uint64_t now = clock_ += kSecond;
  FileTimes& times = times_[std::string(name)];
  if (created) times.creation = now;
  times.lastAccess = times.lastWrite = now;
}

std::string FileStore::TakeDebugOutput() {
  std::lock_guard lock(mutex_);
  // Takes and clears the text under one lock, so output that is added meanwhile waits for the next
  // call.
  return std::exchange(debugOutput_, {});
}

}  // namespace sim

using namespace sim;

namespace {

struct OpenFile final : KernelObject {
  OpenFile(std::string fileName, DWORD grantedAccess) : name(std::move(fileName)), access(grantedAccess) {}
  std::string Description() const override { return "the file " + name; }

  const std::string name;
  const DWORD access;
  // Guards the position, which threads that share the handle move. The name and access are
  // constant and need no lock.
  std::mutex mutex;
  size_t position = 0;
};

FileStore& Files() { return Win32::Current().files(); }

// One of the given access bits is enough. On failure the last error is already set, so callers
// just return their failure value.
std::shared_ptr<OpenFile> FindFile(HANDLE handle, DWORD anyOfAccess) {
  auto file = Win32::Current().objects().Find<OpenFile>(handle);
  if (file && (file->access & anyOfAccess) != 0) return file;
  SetLastError(file ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (Machine::CurrentIfAny() != nullptr) Files().AddDebugOutput(text);
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
  const bool exists = Files().Contents(name).has_value();
  if (disposition == CREATE_NEW && exists) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
  if (disposition == OPEN_EXISTING && !exists) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);

  // Comes before any change to the store, so a failed creation neither empties a file nor leaves a
  // new one behind.
  const HANDLE handle = Win32::Current().objects().Create(std::make_shared<OpenFile>(name, access), nullptr);
  if (handle == nullptr) return INVALID_HANDLE_VALUE;
  if (disposition == CREATE_ALWAYS) {
    Files().Replace(name, {});
  } else {
    // Appending nothing creates a missing file and leaves an existing one as it is.
    Files().Write(name, std::nullopt, {});
  }
  return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED) {
  const auto file = FindFile(handle, GENERIC_READ);
  if (!file) return FALSE;
  std::lock_guard lock(file->mutex);
  // Works on a copy, taken anew for each read.
  const std::string contents = *Files().Contents(file->name);
  *read =
      static_cast<DWORD>(contents.copy(static_cast<char*>(buffer), size, std::min(file->position, contents.size())));
  // At the end of the file the read succeeds with 0 bytes. With 10 bytes and the position at 8, a
  // read of 4 gives 2, and the next gives 0.
  file->position += *read;
  Files().NoteAccess(file->name);
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED) {
  const auto file = FindFile(handle, GENERIC_WRITE | FILE_APPEND_DATA);
  if (!file) return FALSE;
  std::lock_guard lock(file->mutex);
  // A handle with append access alone writes at the end of the file, wherever its position is.
  const auto offset = (file->access & GENERIC_WRITE) != 0 ? std::optional(file->position) : std::nullopt;
  file->position = Files().Write(file->name, offset, {static_cast<const char*>(buffer), size});
  if (written != nullptr) *written = size;
  return TRUE;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  const auto file = FindFile(handle, GENERIC_READ | GENERIC_WRITE | FILE_APPEND_DATA);
  if (!file) return FALSE;
  const auto times = Files().Times(file->name);
  if (!times) return Fail(ERROR_FILE_NOT_FOUND);
  const auto put = [](FILETIME* to, uint64_t time) {
    if (to != nullptr) *to = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  };
  put(creation, times->creation);
  put(lastAccess, times->lastAccess);
  put(lastWrite, times->lastWrite);
  return TRUE;
}

BOOL SetFileTime(HANDLE handle, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  const auto file = FindFile(handle, GENERIC_WRITE);
  if (!file) return FALSE;
  // Starts from the present times, so a null pointer leaves its time unchanged.
  auto times = Files().Times(file->name);
  if (!times) return Fail(ERROR_FILE_NOT_FOUND);
  const auto take = [](const FILETIME* from, uint64_t& time) {
    if (from != nullptr) time = (uint64_t{from->dwHighDateTime} << 32) | from->dwLowDateTime;
  };
  take(creation, times->creation);
  take(lastAccess, times->lastAccess);
  take(lastWrite, times->lastWrite);
  return Files().SetTimes(file->name, *times) ? TRUE : Fail(ERROR_FILE_NOT_FOUND);
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG, DWORD method) {
  const auto file = FindFile(handle, GENERIC_READ | GENERIC_WRITE | FILE_APPEND_DATA);
  if (!file) return INVALID_SET_FILE_POINTER;
  std::lock_guard lock(file->mutex);
  // Any method other than FILE_END and FILE_CURRENT counts from the start of the file.
  const size_t origin = method == FILE_END       ? Files().Contents(file->name)->size()
                        : method == FILE_CURRENT ? file->position
                                                 : 0;
  // Signed and 64 bits wide, so that a position before the start shows as negative: from the end
  // of a 10-byte file, -4 gives 6 and -11 fails. A position past the end is allowed, and a later
  // write there fills the gap.
  const int64_t position = static_cast<int64_t>(origin) + distance;
  if (position < 0) return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
  file->position = static_cast<size_t>(position);
  return static_cast<DWORD>(position);
}
