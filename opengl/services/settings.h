// Reading the driver settings from an adapter's registry key.
#pragma once

#include <windows.h>
#include <cstdint>
#include <optional>

#include "opengl/state/settings.h"

namespace zrv::gl {

// The \OpenGL key of the adapter that shows the DC; without a DC, that of the first adapter. Where there is none
// the path is empty, and every setting has its default.
KeyPath IcdGetAdapterOpenGLKey(HDC dc);

std::optional<int32_t> IcdFindSetting(const KeyPath& key, const Setting& setting);

inline int32_t IcdReadSetting(const KeyPath& key, const Setting& setting) {
  return IcdFindSetting(key, setting).value_or(setting.defaultValue);
}

inline bool IcdHasTextureOptSetting(const KeyPath& key) {
  return IcdFindSetting(key, setting::kTextureOpt).has_value();
}

}  // namespace zrv::gl
