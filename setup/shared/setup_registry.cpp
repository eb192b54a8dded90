/*
 * Wraps registry keys and a few path helpers for the setup tools. An OpenedKey whose open failed
 * holds null, and its reads then give nothing and its writes false, so callers may go straight on
 * to a read without testing the key. The destructor closes the key, and a move leaves null behind,
 * so that each handle is closed once.
 */
#include "setup/shared/setup_registry.h"

#include <winver.h>

#include <vector>

namespace zrv::setup {

OpenedKey::OpenedKey(HKEY root, const std::string& path, REGSAM access) {
  if (RegOpenKeyExA(root, path.c_str(), 0, access, &key_) != ERROR_SUCCESS) key_ = nullptr;
}

OpenedKey OpenedKey::Create(HKEY root, const std::string& path) {
  OpenedKey key;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key.key_,
                      nullptr) != ERROR_SUCCESS) {
    key.key_ = nullptr;
  }
  return key;
}

OpenedKey::~OpenedKey() {
  if (key_ != nullptr) RegCloseKey(key_);
}

std::optional<std::string> OpenedKey::Text(const char* name, size_t limit) const {
  if (key_ == nullptr) return std::nullopt;
  // One byte more than is read, so that a value of exactly `limit` bytes still has room for the
  // terminator.
  std::vector<char> buffer(limit + 1, '\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(limit);
  // A value longer than `size` fails with ERROR_MORE_DATA, so it is refused and not cut short.
  if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // REG_EXPAND_SZ comes back as stored, its %variables% not expanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_BINARY) return std::nullopt;
  // Terminated by the size read, whatever the value holds.
  buffer[std::min<size_t>(size, limit)] = '\0';
  return std::string(buffer.data());
}

std::optional<DWORD> OpenedKey::Dword(const char* name) const {
  if (key_ == nullptr) return std::nullopt;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  // The size is checked too, as a value can be marked REG_DWORD and hold fewer than four bytes.
  if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value) {
    return std::nullopt;
  }
  return value;
}

bool OpenedKey::SetText(const char* name, const std::string& text) const {
  // The size counts the terminator: "abc" is stored as four bytes.
  return key_ != nullptr && RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                           static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool OpenedKey::SetDword(const char* name, DWORD value) const {
  return key_ != nullptr &&
         RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

std::optional<std::string> OpenedKey::Bytes(const char* name, size_t limit) const {
  if (key_ == nullptr) return std::nullopt;
  std::string buffer(limit, '\0');
  DWORD size = static_cast<DWORD>(limit);
  if (RegQueryValueExA(key_, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer.data()), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Cuts the buffer from `limit` to the bytes read, embedded zeros included.
  buffer.resize(std::min<size_t>(size, limit));
  return buffer;
}

std::string NarrowOfWide(const std::string& bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += 2) {
    // Both halves must be zero to end the text: 41 00 42 00 00 00 gives "AB". An odd last byte
    // counts as a low half.
    const bool terminator = bytes[at] == '\0' && (at + 1 >= bytes.size() || bytes[at + 1] == '\0');
    if (terminator) break;
    text.push_back(bytes[at]);
  }
  return text;
}

namespace {

std::string Folder(UINT (*get)(LPSTR, UINT)) {
  char buffer[MAX_PATH + 1] = {};
  const UINT length = get(buffer, MAX_PATH);
  // Windows returns the size it needs when the buffer is too small, so the length is capped; on
  // failure it is 0 and the folder empty.
  std::string folder(buffer, std::min<UINT>(length, MAX_PATH));
  // Windows ends the path with a backslash only for a root: "C:\" becomes "C:".
  if (folder.ends_with('\\')) folder.pop_back();
  return folder;
}

}  // namespace

std::string WindowsFolder() { return Folder(GetWindowsDirectoryA); }
std::string SystemFolder() { return Folder(GetSystemDirectoryA); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::optional<std::string> SetupProgramFolder(const OpenedKey& key) {
  std::optional<std::string> folder = key.Text("Setup Path", 1000);
  if (!folder || folder->empty() || folder->find('"') != std::string::npos) return std::nullopt;
  return folder;
}

}  // namespace zrv::setup
