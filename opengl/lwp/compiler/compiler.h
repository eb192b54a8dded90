// One compilation of an IL program: constructing the compiler runs every pass in order, from translation through
// the front passes, SSA form and scheduling to GPR assignment, and leaves the blocks ready for the microcode writer.
#pragma once

#include <cstdint>

#include "opengl/lwp/compiler/front_passes.h"
#include "opengl/lwp/compiler/il_reader.h"
#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {

struct LwpStateSet;

struct IlCompiler {
  IrMemory memory;               // the compiler itself comes from it too
  IrProgram* program = nullptr;  // blocks from entry to exit, the register table and the interpolator map
  FrontState front;              // the client, fog, the colour export and the GPR slots
  uint32_t interpolantCount = 0;
  uint32_t positionExportCount = 0;  // vertex programs
  uint32_t firstFetch = 0;           // written by the microcode writer
  bool vertex = true;
};

// Compiles the program at the reader's cursor; a linked map gives a pixel program the interpolator slots of its
// vertex program. Null when memory runs out, the program cannot be read, or it needs more registers, temporaries
// or interpolator slots than the shader unit has. Afterwards the instructions keep their register numbers and files
// but no register objects.
// Without `schedule` every instruction keeps its place and its own slot.
IlCompiler* ConstructCompiler(const IrMemory& memory, IlReader& reader, const InterpolatorMap* linked,
                              const LwpStateSet* client, bool schedule = true);
// Releases every block, instruction and register.
void DestroyCompiler(IlCompiler* compiler);

}  // namespace zrv::gl
