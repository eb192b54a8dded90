/*
 * Finds driver settings in the registry key of the adapter that shows a DC. The DC becomes a
 * display index and then a key path, in which the Private subkey is tried before the public key.
 */
#include "opengl/services/settings.h"

#include <charconv>
#include <string_view>

#include "common/registry_key.h"
#include "opengl/kernel/device/monitors.h"

namespace zrv::gl {
namespace {

// \\.\DISPLAY2 has the index 1.
int DisplayIndexOf(HDC dc) {
  const std::optional<DisplayName> device = dc ? KifGetDeviceNameForDc(dc) : std::nullopt;
  if (!device) return kAnyDisplay;
  const std::string_view name = device->data();
  const std::string_view digits = name.substr(name.find_last_not_of("0123456789") + 1);
  int number = 0;
  // A name without trailing digits leaves the number at 0, which means no particular display.
  std::from_chars(digits.begin(), digits.end(), number);
  return number > 0 ? number - 1 : kAnyDisplay;
}

// The name with the profile suffix wins over the plain one.
std::optional<int32_t> FindPublicValue(const KeyPath& key, const char* name) {
  const ReadOnlyKey publicKey(key.c_str());
  FixedText<64> variant;
  variant.Append(name, SettingsProfileSuffix);
  const std::optional<int32_t> value = publicKey.ReadInt(variant.c_str());
  return value ? value : publicKey.ReadInt(name);
}

}  // namespace

KeyPath IcdGetAdapterOpenGLKey(HDC dc) {
  KeyPath key;
  if (FindDisplayDeviceKey(DisplayIndexOf(dc), key)) key.Append("\\OpenGL");
  return key;
}

std::optional<int32_t> IcdFindSetting(const KeyPath& key, const Setting& setting) {
  if (key.empty()) return std::nullopt;
  KeyPath privateKey = key;
  privateKey.Append("\\Private");
  // A private-only setting stops here, so a public value of that name has no effect.
  const std::optional<int32_t> value = ReadOnlyKey(privateKey.c_str()).ReadInt(setting.name);
  return value || setting.scope == SettingScope::kPrivate ? value : FindPublicValue(key, setting.name);
}

}  // namespace zrv::gl
