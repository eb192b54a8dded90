/*
 * Builds a compiler object, drives one program through the passes and cuts the finished
 * instructions loose from the register table. The passes share the IrProgram and the FrontState,
 * and the first one to fail ends the compilation, whereupon the half-built object is destroyed.
 */
#include "opengl/lwp/compiler/compiler.h"

#include "opengl/lwp/compiler/il_translator.h"
#include "opengl/lwp/compiler/scheduler.h"
#include "opengl/lwp/compiler/ssa.h"

namespace zrv::gl {
namespace {

// The order matters: partial writes gain their extra source before global temporaries are marked
// and SSA form is built, so both see that read. Reserved slots are taken before AssignGprs hands
// out the rest.
bool RunPasses(IlCompiler& compiler, IlReader& reader, bool schedule) {
  IrProgram& program = *compiler.program;
  FrontState& front = compiler.front;
  if (!LwpTranslateIL(program, reader, front.state)) return false;
  if (compiler.vertex) {
    if (!PreloadConstants(program)) return false;
    FinishVertexExports(program, front);
    if (!AddDefaultFog(program, front)) return false;
  } else {
    if (!CreateInterpolatedLoads(program) || !EnsureColorExport(program, front) || !ApplyFog(program, front)) {
      return false;
    }
  }
  ReserveGprs(program, front);
  // Counted after the front passes, since these can still add registers, such as the default fog
  // export.
  compiler.positionExportCount = program.registers.counters.positionExports;
  compiler.interpolantCount = program.registers.counters.interpolants;
  if (!AddPartialWriteSources(program) || !MarkGlobalTemporaries(program)) return false;
  if (!LwpBuildSsa(program) || (schedule && !LwpScheduleBlocks(program))) return false;
  return AssignGprs(program, front);
}

// The instructions keep their numbers and files; nothing points at the registers once they are gone.
void DropRegisterObjects(IrProgram& program) {
  // Both pointers are cleared in every instruction first, as the registers they lead to are
  // destroyed below.
  for (IrBlock* block : program.blocks) {
    for (IrInstruction* instruction : block->instructions) {
      instruction->registerObject.fill(nullptr);
      instruction->exportedRegister = nullptr;
    }
  }
  program.registers.DestroyRegisters(program.memory);
}

}  // namespace

IlCompiler* ConstructCompiler(const IrMemory& memory, IlReader& reader, const InterpolatorMap* linked,
                              const LwpStateSet* client, bool schedule) {
  IlCompiler* compiler = memory.New<IlCompiler>();
  if (compiler == nullptr) return nullptr;
  compiler->memory = memory;
  compiler->vertex = reader.shaderType == kIlVertexShader;
  compiler->front.state = client;
  compiler->program = CreateProgram(memory, compiler->vertex, linked);
  if (compiler->program == nullptr || !RunPasses(*compiler, reader, schedule)) {
    DestroyCompiler(compiler);
    return nullptr;
  }
  DropRegisterObjects(*compiler->program);
  return compiler;
}

void DestroyCompiler(IlCompiler* compiler) {
  if (compiler == nullptr) return;
  DestroyProgram(compiler->program);
  compiler->program = nullptr;
  // The allocator is a member of the object being freed, so a copy must outlive it.
  const IrMemory memory = compiler->memory;
  memory.Delete(compiler);
}

}  // namespace zrv::gl
