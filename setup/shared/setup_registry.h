// Reading the registry as the setup tools do: texts of any length, always terminated, and dwords of four bytes.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

namespace zrv::setup {

// A key opened for as long as the object lives; null when the open failed.
class OpenedKey {
 public:
  OpenedKey(HKEY root, const std::string& path, REGSAM access);
  // Creates the key if need be.
  static OpenedKey Create(HKEY root, const std::string& path);
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  OpenedKey(OpenedKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  OpenedKey& operator=(OpenedKey&& other) noexcept {
    std::swap(key_, other.key_);
    return *this;
  }
  ~OpenedKey();

  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

  // A text value up to `limit` bytes with its terminator: longer ones, and values of another type, are not read.
  std::optional<std::string> Text(const char* name, size_t limit) const;
  // The value's bytes as stored, of any type, up to `limit`: longer ones are not read.
  std::optional<std::string> Bytes(const char* name, size_t limit) const;
  std::optional<DWORD> Dword(const char* name) const;
  bool SetText(const char* name, const std::string& text) const;
  bool SetDword(const char* name, DWORD value) const;

 private:
  OpenedKey() = default;
  HKEY key_ = nullptr;
};

// The bytes of the low halves of a value of 16-bit characters, up to the terminator: how the adapter's description,
// stored as binary, is read as text.
std::string NarrowOfWide(const std::string& bytes);

// The machine's folders, without a trailing backslash.
std::string WindowsFolder();
std::string SystemFolder();

// A path quoted for a command line, so that blanks in it do not end the program's name.
std::string Quoted(const std::string& path);

// The setup program's folder as the registry holds it, or nothing when there is none to run from: empty, or holding
// a quotation mark, which no path can hold and which would end the quoted program name early.
std::optional<std::string> SetupProgramFolder(const OpenedKey& key);

}  // namespace zrv::setup
