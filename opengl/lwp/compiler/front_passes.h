// The passes that run between translation and SSA form: the vertex program's constant loads, exports and default
// fog; the pixel program's interpolated loads, colour export and fog; and for both the reads that partial writes
// need, the temporaries that blocks read before defining, the split of constant and literal reads, and the GPRs.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {

struct LwpStateSet;

inline constexpr uint32_t kGprSlots = 64;

constexpr std::array<uint8_t, kGprSlots> AllFree() {
  std::array<uint8_t, kGprSlots> free{};
  free.fill(1);
  return free;
}

// What the passes keep about one compilation beside its program.
struct FrontState {
  const LwpStateSet* state = nullptr;                  // the state set the program is linked with
  bool fogWritten = false;                             // vertex: a FOG output exists or the default one was added
  IrInstruction* colorExport = nullptr;                // pixel
  std::array<uint8_t, kGprSlots> gprFree = AllFree();  // 1 free, 0 in use
  uint32_t highestGpr = 0;
};

// Each pass answers false when memory runs out or the program needs more than the compiler can represent.

// Vertex programs.
[[nodiscard]] bool PreloadConstants(IrProgram& program);
void FinishVertexExports(IrProgram& program, FrontState& front);
[[nodiscard]] bool AddDefaultFog(IrProgram& program, FrontState& front);
// Pixel programs.
[[nodiscard]] bool CreateInterpolatedLoads(IrProgram& program);
[[nodiscard]] bool EnsureColorExport(IrProgram& program, FrontState& front);
[[nodiscard]] bool ApplyFog(IrProgram& program, FrontState& front);
// Both.
[[nodiscard]] bool AddPartialWriteSources(IrProgram& program);
[[nodiscard]] bool MarkGlobalTemporaries(IrProgram& program);
// Moves the constant or the literal reads of an instruction that has both, whichever are fewer, into temporaries
// taken from `temporaries` once for the whole compilation.
[[nodiscard]] bool SeparateConstantAndLiteralReads(IrProgram& program, int32_t& temporaries);
// Takes the slots that are loaded before the program runs: GPR 0 of a vertex program, and the slots of a pixel
// program's interpolators in use.
void ReserveGprs(const IrProgram& program, FrontState& front);
// Gives every temporary a free GPR slot in table order and writes the hardware numbers into the destinations.
[[nodiscard]] bool AssignGprs(IrProgram& program, FrontState& front);

}  // namespace zrv::gl
