// The encoders that write one instruction's 96-bit word into its slot. Each sets only the fields it names, so the two
// halves of a co-issued pair are written into one slot one after the other.
#pragma once

#include <cstddef>
#include <span>

#include "opengl/lwp/microcode/instruction.h"

namespace zrv::gl::microcode {

// The zero-and-one loader marks itself co-issued, so that the next instruction shares its slot.
void EmitMicrocode(Instruction& instruction, std::span<std::byte> slot, std::span<const VertexStream> streams);

// Fills the half of an ALU slot that no instruction used with an operation that has no effect.
void WriteIdleVector(std::span<std::byte> slot);
void WriteIdleScalar(std::span<std::byte> slot);

}  // namespace zrv::gl::microcode
