// The machine's registry: keys named by backslash-separated paths, with names that ignore case.
#pragma once

#include <windef.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct IgnoreCase {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// Names are ASCII; a wide character outside it becomes '?'.
std::string Narrow(std::u16string_view text);
std::u16string Widen(std::string_view text);

struct RegistryValue {
  DWORD type = REG_BINARY;
  std::vector<uint8_t> data;

  static RegistryValue Dword(uint32_t value);
  // Stored as terminated wide text.
  static RegistryValue Text(std::string_view text);
  // A list of terminated wide texts behind one more terminator.
  static RegistryValue TextList(const std::vector<std::string>& texts);

  // Any four bytes read as a dword: the video port writes every value as binary.
  std::optional<uint32_t> AsDword() const;
  std::string AsText() const;
  // The texts of a list, up to its first empty one.
  std::vector<std::string> AsTextList() const;

  bool operator==(const RegistryValue&) const = default;
};

using RegistryKey = std::map<std::string, RegistryValue, IgnoreCase>;
// By path below HKEY_LOCAL_MACHINE. This is what one machine hands the next to simulate a restart.
using RegistryContents = std::map<std::string, RegistryKey, IgnoreCase>;

class Registry {
 public:
  explicit Registry(const RegistryContents& contents = {});

  // Creates the missing keys on the way, too.
  void CreateKey(std::string_view path);
  bool HasKey(std::string_view path) const;

  // Creates the key if need be.
  void Set(std::string_view path, std::string_view name, RegistryValue value);
  std::optional<RegistryValue> Get(std::string_view path, std::string_view name) const;
  bool Remove(std::string_view path, std::string_view name);

  // The key's values, and the names of its own sub-keys, each in the order of their names; nothing for a missing key.
  std::optional<RegistryKey> ValuesOf(std::string_view path) const;
  std::optional<std::vector<std::string>> SubKeysOf(std::string_view path) const;
  enum class Removal { kRemoved, kMissing, kHasSubKeys };
  Removal RemoveKey(std::string_view path);

  RegistryContents Contents() const;

  // Hands over each path and name that is asked for from now on, whether it is there or not.
  using ReadNote = std::function<void(std::string_view path, std::string_view name)>;
  void NoteReads(ReadNote note);

 private:
  RegistryKey& FindOrCreate(std::string_view path);

  mutable std::mutex mutex_;
  RegistryContents keys_;
  ReadNote noteRead_;
};

}  // namespace sim
