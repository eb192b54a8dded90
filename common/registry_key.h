// A key below HKEY_LOCAL_MACHINE, open for reading for the length of a scope. For user mode only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>

namespace zrv {

class ReadOnlyKey {
 public:
  explicit ReadOnlyKey(const char* path) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ReadOnlyKey(const ReadOnlyKey&) = delete;
  ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;
  ~ReadOnlyKey() {
    if (key_) RegCloseKey(key_);
  }

  bool IsOpen() const { return key_ != nullptr; }

  // Any four bytes will do: the video port writes every value as binary.
  std::optional<int32_t> ReadInt(const char* name) const {
    int32_t value = 0;
    return Read(name, &value, sizeof value) == sizeof value ? std::optional(value) : std::nullopt;
  }

  // The text is terminated even if the stored value is not.
  bool ReadText(const char* name, std::span<char> text) const {
    const std::optional<DWORD> size = Read(name, text.data(), static_cast<DWORD>(text.size() - 1));
    text[size.value_or(0)] = '\0';
    return size.has_value();
  }

 private:
  std::optional<DWORD> Read(const char* name, void* data, DWORD size) const {
    if (!key_ || RegQueryValueExA(key_, name, nullptr, nullptr, static_cast<BYTE*>(data), &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return size;
  }

  HKEY key_ = nullptr;
};

}  // namespace zrv
