// The capabilities that decide what becomes of the vertex colours: colour material takes the current colour into the
// material, and the colour sum adds the secondary colour to the fragment's.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// Each capability keeps the bit that it has in the context's capability words.
enum class ColorEnable : uint32_t {
  kColorMaterial = 0x40,
  kColorSum = 0x20000000,
};

struct ColorEnables : CapabilityWord<ColorEnable> {};

}  // namespace zrv::gl
