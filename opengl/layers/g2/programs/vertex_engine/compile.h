// The second generation's vertex-shader procedures: compiled records, their cache, and the compilation itself. The
// layer puts them into VertexShaderProcs; the caller holds the hardware lock if the context shares objects.
#pragma once

#include "opengl/layers/g2/programs/vertex_engine/compiled.h"

namespace zrv::gl {

// The engine's memory, as far as the context's shaders have taken it.
struct G2VsMemoryRecord {
  uint32_t nextProgram = 0x80;
  uint32_t nextConstant = 0;
  bool positionAnalysis = false;  // compiled shaders note how they make the position
};

// Reports the engine's limits and gives the context its memory record. False without memory.
bool G2InitVertexShaderLimits(GlContext& ctx);
void G2FreeVertexShaderMemory(GlContext& ctx);

// Gives every context of the table a fresh current record. False without memory.
bool G2VsAllocCompiled(GlContext& ctx, VertexShaderRecord& shader);
// Releases this context's current record if it is not cached; with `final`, everything of every context.
void G2VsFreeCompiled(GlContext& ctx, VertexShaderRecord& shader, bool final);
// Everything of this context, which leaves a table that others keep.
void G2VsFreeLeavingCompiled(GlContext& ctx, VertexShaderRecord& shader);
void G2VsMarkDirty(GlContext& ctx, VertexShaderRecord& shader);

// Compiles into the context's current record and caches it. Records GL_INVALID_OPERATION for a program that cannot be
// compiled; false without memory only.
bool G2TranslateVertexShader(GlContext& ctx, VertexShaderRecord& shader);

// The compilation into a given record. Answers GL_NO_ERROR, GL_INVALID_OPERATION or GL_OUT_OF_MEMORY; on an error the
// shader's input mask and counts are cleared.
GLenum G2CompileVertexShader(GlContext& ctx, VertexShaderRecord& shader, G2CompiledVertexShader& compiled);

// Passes the native program through the vertex-program optimiser, keeping it as it is when that fails.
void G2VsOptimize(GlContext& ctx, VertexShaderRecord& shader);

// Makes every multiply-add of three different temporaries the two-clock macro, which the engine needs for those.
void G2UseTwoClockMultiplyAdds(G2CompiledVertexShader& compiled);

}  // namespace zrv::gl
