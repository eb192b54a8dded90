// The two programs of a link compiled as a group: the vertex program first, whose interpolator slots the pixel program
// then takes over, and each compiled program turned into the microcode of one code block.
#pragma once

#include <cstdint>
#include <span>

#include "opengl/lwp/compiler/interpolator_map.h"
#include "opengl/lwp/compiler/ir_memory.h"
#include "opengl/lwp/microcode/emitter.h"

namespace zrv::gl {

struct IlCompiler;
struct LwpStateSet;

// A group of programs; the first two live in the record, any further ones in an array of their own.
struct LwpProgramGroup {
  uint32_t count;
  std::array<std::span<const uint32_t>, 2> programs;
  std::span<const uint32_t>* further;  // Entries 2 onward; null for two programs or fewer.
  bool linkedPair;                     // A vertex program and the pixel program that reads its interpolators.

  std::span<const uint32_t> Program(uint32_t i) const { return i < 2 ? programs[i] : further[i - 2]; }
};

// Null when memory runs out.
LwpProgramGroup* LwpCreateProgramGroup(const IrMemory& memory, uint32_t count);
LwpProgramGroup* LwpCreateLinkedPair(const IrMemory& memory, std::span<const uint32_t> vertex,
                                     std::span<const uint32_t> pixel);
void LwpDestroyProgramGroup(const IrMemory& memory, LwpProgramGroup* group);

// One program of a group, compiled against the state set being linked.
struct LwpCompileStep {
  IlCompiler* compiler;
};

// Compiles the program with the group's shared map; the step holds no compiler when the program cannot be compiled.
LwpCompileStep* LwpCreateCompileStep(const IrMemory& memory, std::span<const uint32_t> program,
                                     const InterpolatorMap& shared, const LwpStateSet& set, bool schedule = true);
void LwpDestroyCompileStep(const IrMemory& memory, LwpCompileStep* step);

// The slots that the compiled program gave its interpolated registers become those the next program must find.
void LwpHandOverInterpolators(const InterpolatorMap& assigned, InterpolatorMap& shared);

// What the link keeps of one compiled program.
struct LwpCompiledProgram {
  microcode::MicrocodeImage image;  // Its bytes come from the memory the program was compiled with.
  uint32_t highestGpr;
  uint32_t interpolantCount;
  bool firstFetch;
};

// Lays the compiled program out as microcode; the literal loads go to `literals`, the vertex fetches read `streams`.
// False when memory runs out or the program does not fit the image.
bool LwpEmitCompiledProgram(const IrMemory& memory, IlCompiler& compiler,
                            std::span<const microcode::VertexStream> streams, microcode::LiteralSink literals,
                            LwpCompiledProgram& result);

}  // namespace zrv::gl
