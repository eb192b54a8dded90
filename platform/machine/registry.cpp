/*
 * Stores the key tree as one flat map from full path to values, sorted without regard to case, so
 * that all paths below a key lie next to each other. Values are raw bytes with a type, and the
 * conversions at the top turn them into numbers and texts and back. The public calls lock a mutex
 * that is not recursive, and FindOrCreate relies on its caller for that. Results are copies, so
 * they stay valid whatever changes later.
 */
#include "platform/machine/registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sim {
namespace {

std::vector<uint8_t> BytesOf(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return {bytes, bytes + size};
}

}  // namespace

// The maps treat two names as the same when neither sorts before the other, so "Dll" and "DLL" are
// one key.
bool IgnoreCase::operator()(std::string_view a, std::string_view b) const {
  // Names are ASCII, so folding needs no locale.
  const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return std::ranges::lexicographical_compare(a, b, {}, fold, fold);
}

std::string Narrow(std::u16string_view text) {
  std::string narrow(text.size(), '\0');
  std::ranges::transform(text, narrow.begin(), [](char16_t c) { return c < 0x80 ? static_cast<char>(c) : '?'; });
  return narrow;
}

std::u16string Widen(std::string_view text) {
  std::u16string wide(text.size(), u'\0');
  // Taking each char as unsigned keeps the byte 0xE9 at 0x00E9; a signed char would be extended to
  // 0xFFE9.
  std::ranges::transform(text, wide.begin(), [](unsigned char c) { return char16_t{c}; });
  return wide;
}

RegistryValue RegistryValue::Dword(uint32_t value) { return {REG_DWORD, BytesOf(&value, sizeof value)}; }

RegistryValue RegistryValue::Text(std::string_view text) {
  const std::u16string wide = Widen(text);
  // The terminator counts in the size: "ab" is stored as three wide characters, six bytes.
  return {REG_SZ, BytesOf(wide.c_str(), (wide.size() + 1) * sizeof(WCHAR))};
}

RegistryValue RegistryValue::TextList(const std::vector<std::string>& texts) {
  std::u16string wide;
  // The texts "a" and "bc" become a, 0, b, c, 0, 0. An empty list is the closing terminator alone.
  for (const std::string& text : texts) wide.append(Widen(text)).push_back(u'\0');
  wide.push_back(u'\0');
  return {REG_MULTI_SZ, BytesOf(wide.c_str(), wide.size() * sizeof(WCHAR))};
}

std::optional<uint32_t> RegistryValue::AsDword() const {
  uint32_t value;
  // The type is not looked at; only the size decides.
  if (data.size() != sizeof value) return std::nullopt;
  std::memcpy(&value, data.data(), sizeof value);
  return value;
}

std::string RegistryValue::AsText() const {
  // Rounds down to whole wide characters, so of five bytes the last is dropped. Copying them also
  // spares any assumption about how the bytes are aligned.
  std::u16string wide(data.size() / sizeof(WCHAR), u'\0');
  std::copy_n(data.begin(), wide.size() * sizeof(WCHAR), reinterpret_cast<uint8_t*>(wide.data()));
  // Through c_str() the text ends at the first terminator, or at the end of the data if it has
  // none.
  return Narrow(wide.c_str());
}

std::vector<std::string> RegistryValue::AsTextList() const {
  std::u16string wide(data.size() / sizeof(WCHAR), u'\0');
  std::copy_n(data.begin(), wide.size() * sizeof(WCHAR), reinterpret_cast<uint8_t*>(wide.data()));
  std::vector<std::string> texts;
  for (size_t start = 0; start < wide.size() && wide[start] != u'\0';) {
    // A last text without a terminator makes find return npos, which min cuts back to the end of
    // the data.
    const size_t end = std::min(wide.find(u'\0', start), wide.size());
    texts.push_back(Narrow(std::u16string_view(wide).substr(start, end - start)));
    start = end + 1;
  }
  return texts;
}

Registry::Registry(const RegistryContents& contents) {
  // Paths may come without their parents, which are created here. No lock is needed, as no other
  // thread can know the object yet.
  for (const auto& [path, values] : contents) FindOrCreate(path) = values;
}

void Registry::CreateKey(std::string_view path) {
  std::lock_guard lock(mutex_);
  FindOrCreate(path);
}

bool Registry::HasKey(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return keys_.contains(path);
}

void Registry::Set(std::string_view path, std::string_view name, RegistryValue value) {
  std::lock_guard lock(mutex_);
  // An existing value is replaced but keeps the spelling its name was first given.
  FindOrCreate(path)[std::string(name)] = std::move(value);
}

std::optional<RegistryValue> Registry::Get(std::string_view path, std::string_view name) const {
  std::lock_guard lock(mutex_);
  // Runs before the lookup, so misses are noted too, and under the mutex, so the note must not
  // call back into this registry.
  if (noteRead_) noteRead_(path, name);
  const auto key = keys_.find(path);
  if (key == keys_.end()) return std::nullopt;
  const auto value = key->second.find(name);
  if (value == key->second.end()) return std::nullopt;
  return value->second;
}

void Registry::NoteReads(ReadNote note) {
  std::lock_guard lock(mutex_);
  noteRead_ = std::move(note);
}

bool Registry::Remove(std::string_view path, std::string_view name) {
  std::lock_guard lock(mutex_);
  const auto key = keys_.find(path);
  return key != keys_.end() && key->second.erase(std::string(name)) != 0;
}

std::optional<RegistryKey> Registry::ValuesOf(std::string_view path) const {
  std::lock_guard lock(mutex_);
  const auto key = keys_.find(path);
  return key != keys_.end() ? std::optional(key->second) : std::nullopt;
}

std::optional<std::vector<std::string>> Registry::SubKeysOf(std::string_view path) const {
  std::lock_guard lock(mutex_);
  if (!keys_.contains(path)) return std::nullopt;
  // The separator keeps out siblings: below "A", the path "A\B" gives "B", while "AB" does not
  // match.
  const std::string prefix = std::string(path) + "\\";
  std::vector<std::string> names;
  // Every path that starts with the prefix follows it, whatever the case of its letters.
  for (auto key = keys_.lower_bound(prefix); key != keys_.end(); ++key) {
    const std::string_view below = std::string_view(key->first);
    if (below.size() <= prefix.size() || IgnoreCase()(below.substr(0, prefix.size()), prefix) ||
        IgnoreCase()(prefix, below.substr(0, prefix.size()))) {
      break;
    }
    const std::string_view name = below.substr(prefix.size());
    // Deeper paths such as "A\B\C" are passed over. Nothing is lost by that, since FindOrCreate
    // has made "A\B" a key of its own.
    if (name.find('\\') == std::string_view::npos) names.emplace_back(name);
  }
  return names;
}

Registry::Removal Registry::RemoveKey(std::string_view path) {
  const std::optional<std::vector<std::string>> children = SubKeysOf(path);
  if (!children) return Removal::kMissing;
  if (!children->empty()) return Removal::kHasSubKeys;
  std::lock_guard lock(mutex_);
  return keys_.erase(std::string(path)) != 0 ? Removal::kRemoved : Removal::kMissing;
}

RegistryContents Registry::Contents() const {
  std::lock_guard lock(mutex_);
  return keys_;
}

RegistryKey& Registry::FindOrCreate(std::string_view path) {
  if (const size_t separator = path.rfind('\\'); separator != std::string_view::npos) {
    // Parents come first: "A\B\C" creates "A", then "A\B", then itself. Keys that exist keep their
    // values.
    FindOrCreate(path.substr(0, separator));
  }
  return keys_[std::string(path)];
}

}  // namespace sim
