// The registers through which the vertex engine runs a compiled shader, beside the layer's own.
#pragma once

#include "opengl/layers/g2/registers.h"

namespace zrv::gl::g2 {

// The slots of the running program, then where its constants lie.
inline constexpr Register kProgramRange{0x8B4};
namespace program_range {
using First = BitField<9, 0>;
using Position = BitField<19, 10>;  // the last instruction that writes the position
using Last = BitField<29, 20>;
}  // namespace program_range
namespace constant_range {
using Base = BitField<7, 0>;
using Count = BitField<23, 16>;
}  // namespace constant_range

// In kTclControl: the engine runs the program in place of the fixed functions.
inline constexpr uint32_t kTclRunsProgram = 0x14;
// In kEngineWait, before a draw that runs a program.
inline constexpr uint32_t kEngineWaitProgram = 0x8000;

// In kFogControl: where the fog factor comes from while a program runs.
namespace program_fog {
using Source = BitField<27, 25>;
inline constexpr uint32_t kFromProgram = 4;
inline constexpr uint32_t kFromDepth = 1;
}  // namespace program_fog

}  // namespace zrv::gl::g2
