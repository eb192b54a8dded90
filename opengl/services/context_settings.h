// How a context's settings are read from the adapter's key.
#pragma once

#include <cstdint>

#include "common/display_device_key.h"
#include "opengl/state/context_settings.h"

namespace zrv::gl {

ContextSettings IcdReadContextSettings(const KeyPath& key);

}  // namespace zrv::gl
