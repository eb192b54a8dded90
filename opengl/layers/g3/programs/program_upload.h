// Loading a compiled program of the hardware-transform set into the third generation's vertex engine.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "opengl/shading/fixed/engine_instruction.h"

namespace zrv::gl {

struct GlContext;

// What an upload reads of a compiled program: its instructions, the two 10-bit fields and the byte of the program
// registers, and the three sizes of the vertex engine's control word.
struct G3VertexProgramCode {
  std::span<const VertexEngineInstruction> code;
  uint32_t firstField = 0;
  uint32_t lowField = 0;
  uint32_t byteField = 0;
  std::array<uint32_t, 3> engineControl{};
};

// Writes the program's registers and code.
void G3VpUploadCode(GlContext& ctx, const G3VertexProgramCode& program);

}  // namespace zrv::gl
