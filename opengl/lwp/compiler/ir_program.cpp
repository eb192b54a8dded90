/*
 * Builds and tears down the state that one compilation's passes share, and hands out its block
 * array. CreateProgram stores the allocator in the program before creating blocks through it.
 * DestroyProgram copes with a program that is only partly built, so it also serves as the failure
 * path.
 */
#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {

IrBlock** IrProgram::BlockArray() {
  uint32_t count = blocks.ListCount() + 1;
  // Blocks added since the last request need a longer array.
  if (blockArray != nullptr && count > blockArrayCount) {
    memory.Release(blockArray);
    blockArray = nullptr;
  }
  if (blockArray == nullptr) {
    // The slots are not filled, and a longer array does not take over old entries, so the caller
    // fills it. Pointers from earlier requests die when it is replaced.
    blockArray = static_cast<IrBlock**>(memory.Allocate(count * sizeof(IrBlock*)));
    if (blockArray != nullptr) blockArrayCount = count;
  }
  return blockArray;
}

IrProgram* CreateProgram(const IrMemory& memory, bool vertex, const InterpolatorMap* linked) {
  IrProgram* program = memory.New<IrProgram>();
  if (program == nullptr) return nullptr;
  program->memory = memory;
  program->vertex = vertex;
  program->registers.InitRegisterTable(vertex);
  if (linked != nullptr && linked->linked) {
    program->interpolators.linked = true;
    program->interpolators.linkedFile = linked->linkedFile;
    program->interpolators.linkedNumber = linked->linkedNumber;
  }
  for (IrBlockKind kind : {IrBlockKind::kEntry, IrBlockKind::kExit}) {
    IrBlock* block = CreateBlock(*program, kind);
    if (block == nullptr) {
      DestroyProgram(program);
      return nullptr;
    }
    program->blocks.ListAppend(block);
    (kind == IrBlockKind::kEntry ? program->entry : program->exit) = block;
  }
  return program;
}

void DestroyProgram(IrProgram* program) {
  if (program == nullptr) return;
  // Copied out because the program that holds it is itself freed through it at the end.
  IrMemory memory = program->memory;
  while (IrBlock* block = program->blocks.First()) {
    block->Unlink();
    DestroyBlock(memory, block);
  }
  program->registers.DestroyRegisters(memory);
  program->registers.ReleaseTable(memory);
  memory.Release(program->blockArray);
  memory.Delete(program);
}

}  // namespace zrv::gl
