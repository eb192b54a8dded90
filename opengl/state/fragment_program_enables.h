// The capabilities that hand the fragments to a fragment program or shader.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// Each capability keeps the bit that it has in the context's second capability word.
enum class FragmentProgramEnable : uint32_t {
  kFragmentShading = 0x80,  // kFragmentProgram or kFragmentShader
  kFragmentShader = 0x200,
  kFragmentShaderValid = 0x400,
  kFragmentProgram = 0x800,
};

struct FragmentProgramEnables : CapabilityWord<FragmentProgramEnable> {
  // Those whose extensions the context advertises: only these are taken by glEnable, and only an offered fragment
  // program target by the program commands. Set with the extension string.
  Flags<FragmentProgramEnable> offered;
};

}  // namespace zrv::gl
