// Whether the card reads an array of each component type and size straight from an object buffer. The layer fills it
// when it attaches; a pointer command looks its array up in it.
#pragma once

#include <cstdint>

#include "opengl/state/component_types.h"

namespace zrv::gl {

struct ArrayDeviceFormats {
  ByTypeAndSize<uint8_t> deviceFormats;
};

}  // namespace zrv::gl
