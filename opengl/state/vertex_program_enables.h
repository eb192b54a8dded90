// The capabilities that hand the vertices to a vertex program or shader, and what the program writes.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// Each capability keeps the bit that it has in the context's second capability word.
enum class VertexProgramEnable : uint32_t {
  kVertexShading = 0x8,  // kVertexProgram or kVertexShader
  kVertexProgram = 0x10,
  kVertexShader = 0x20,
  kVertexProgramPointSize = 0x20000,
  kVertexProgramTwoSide = 0x40000,
};

struct VertexProgramEnables : CapabilityWord<VertexProgramEnable> {
  Flags<VertexProgramEnable> offered;  // those whose extensions the context advertises, which glEnable alone takes
};

}  // namespace zrv::gl
