// Turns one fragment-program instruction into consecutive ALU slots of a pixel shader. Instructions without a native
// form expand into fixed sequences that use temporaries 28 and 29 and driver constants 0-2:
//   constant 0 = (-1/48, -1/8, 1, 127.9999), constant 1 = (-1/645120, -1/46080, 1/384, 1/3840),
//   constant 2 = (1/(2 pi), -pi, 2 pi, 0).
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/g3/programs/fragment_limits.h"
#include "opengl/layers/g3/programs/pixel_shader_record.h"
#include "opengl/shading/fragment/code.h"

namespace zrv::gl {

inline constexpr uint32_t kMacroScratch = 28;                          // every multi-slot form
inline constexpr uint32_t kMacroAngleScratch = 29;                     // sine and cosine
inline constexpr uint32_t kMacroConstantRegister = kPixelConstantBit;  // constant 0

struct MacroOperand {
  uint32_t reg = 0;  // 0-31 a temporary, 32-63 a constant
  bool negate = false;
  FpSwizzle swizzle{0, 1, 2, 3};  // the values past 3 occur in SWZ only
};

struct MacroOp {
  FpOpcode opcode = FP_OP_MOV;
  uint32_t dest = 0;
  uint32_t writeMask = 0xF;  // x in bit 0
  std::array<MacroOperand, 3> sources{};
  uint32_t outputTarget = 0;  // the colour buffer written through this instruction
};

// Writes the slots from `slot` on and answers the next free one. An answer at or above the native ALU limit means that
// the instruction did not fit: then nothing is written, so every later instruction is refused too.
uint32_t G3EncodeMacroOp(const G3FragmentProgramLimits& limits, PixelShaderRecord& record, const MacroOp& op,
                         uint32_t slot);

// 1-4: the first three selectors replicate x, y, z or w; 5 .yzx, 6 .zxy, 7 .wzy (not for XPD); 0 no native select.
uint32_t G3ClassifySwizzle(FpOpcode opcode, const FpSwizzle& swizzle);

}  // namespace zrv::gl
