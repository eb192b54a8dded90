// Giving a shader's symbols the engine's registers.
#pragma once

#include "opengl/layers/g2/programs/vertex_engine/translate.h"

namespace zrv::gl {

enum class G2AssignResult { kDone, kUnsupported, kOutOfMemory };

// The fixed input of a variant bound to a per-vertex attribute. A variant bound to anything else is left alone.
G2AssignResult G2AssignBoundVariant(G2Translation& t, VsSymbol& symbol);

// An input or constant register for a variant, invariant or local constant, and for the rest of its array. A symbol
// that has a register already is left alone.
G2AssignResult G2AssignSymbolRegisters(G2Translation& t, const VsOperand& operand);

// The variants of an array that an instruction indexes, each in the register after the one before (a scalar in its
// x), among the interpreter's inputs: the engine's places do not lie in a row.
G2AssignResult G2AssignIndexedVariants(G2Translation& t, const VsOperand& operand);

// A temporary for a local that has none. False without memory.
bool G2AssignLocalRegister(G2Translation& t, const VsOperand& operand);

// Frees the temporaries whose locals the instructions after `position` no longer read.
void G2ReleaseDeadTemporaries(G2Translation& t, uint32_t position);

}  // namespace zrv::gl
