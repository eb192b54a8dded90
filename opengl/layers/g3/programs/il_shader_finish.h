// The last steps of an IL fragment shader's compile: closing its instruction stream and loading its constants.
#pragma once

#include <cstdint>

#include "opengl/layers/g3/programs/il_alu_encoder.h"

namespace zrv::gl {

// The colour result and the depth result of the IL register map.
inline constexpr uint32_t kIlColorRegister = 10;
inline constexpr uint32_t kIlDepthRegister = 11;

// Adds the slots that outputs written only by texture instructions need, fills an empty last node, stores the node
// counts last node first and marks the slots that write the outputs. Answers kIlSuccess or the encoder's refusal.
uint32_t G3FinishIlShader(IlEmitState& emit, const IlDecodeState& decode);

// Stores K1-K3 where the shader uses them and every literal into the record's constants.
void G3LoadIlInternalConstants(const IlDecodeState& decode, IlEmitState& emit);

}  // namespace zrv::gl
