// What the steps of one vertex-shader compile share: the register allocation and the translation.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/shading/vshader/table.h"

namespace zrv::gl {

struct VsCompile {
  VsSymbol& SymbolOf(const VsOperand& operand) const { return shader.symbols[operand.index]; }
  bool IsOriginProgram() const { return shader.ownedByProgram; }

  GlContext& ctx;
  VertexShaderRecord& shader;
  CompiledVertexShader& compiled;
  bool outOfMemory = false;
};

// Register allocation, in the order the compile runs it. Each phase scans the whole shader; the first collects the
// variants that the sources read and gives them input registers.
void G3AssignInputRegisters(VsCompile& compile);
void G3CollectOutputUsage(VsCompile& compile);
void G3AssignOutputRegisters(VsCompile& compile);
// False when a source names a variant that the collection did not see.
bool G3AssignConstantRegisters(VsCompile& compile);

// Gives a local operand temporaries on its first use; any other operand is left alone.
void G3AllocateVsLocal(VsCompile& compile, const VsOperand& operand);
// After instruction `index`: frees the temporaries whose locals are not read again before being overwritten.
void G3ReleaseDeadTemporaries(VsCompile& compile, uint32_t index);

// A scratch temporary, which is not reserved.
uint32_t G3AllocateVsTemporary(VsCompile& compile);

// Appends the code of one instruction. Answers the number of instructions written, or -1 when it is invalid.
int32_t G3TranslateVsInstruction(VsCompile& compile, const VsRecordedInstruction& instruction);

// The last input read, and the two-clock forms of multiply-adds that read three different temporaries.
void G3FinishVertexCode(CompiledVertexShader& compiled);

// Grows a register table by one step of zero-filled entries; the shader no longer fits the engine.
[[nodiscard]] bool G3GrowVsTable(VsCompile& compile, VsRegisterTable& table);

}  // namespace zrv::gl
