// What the fragment stage in force reads and writes, as the fragment program, the shader or the texture combiners
// declare it: the vertex stage delivers what these name.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// Each keeps the bit that it has in the context's second capability word.
enum class FragmentInputEnable : uint32_t {
  kCombinerSecondaryColor = 0x4,            // a texture combiner reads the secondary colour
  kFragmentShaderInForce = 0x100,           // the program in force, else the enabled shader, reads the secondary colour
  kFragmentProgramSecondaryColor = 0x1000,  // the program reads the secondary colour
  kFragmentProgramFog = 0x2000,             // the program reads the fog coordinate
  kFragmentProgramPosition = 0x4000,        // the program reads the window position
  kFragmentProgramDepth = 0x8000,           // the program writes the depth
  kFragmentProgramKil = 0x10000,
};

struct FragmentInputEnables : CapabilityWord<FragmentInputEnable> {};

}  // namespace zrv::gl
