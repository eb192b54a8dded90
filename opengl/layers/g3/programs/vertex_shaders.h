// The third generation's vertex-shader back end: the procedures of VertexShaderProcs that compile shaders into
// vertex-engine code and keep their compiled variants.
#pragma once

#include "opengl/layers/g3/programs/compiled_vertex_shader.h"
#include "opengl/shading/vshader/symbols.h"

namespace zrv::gl {

struct GlContext;
struct VertexShaderRecord;

// The pre-pass, run once on the recorded instructions before the first compile. Keeps what the shader computes.
void G3SimplifyVertexShader(GlContext& ctx, VertexShaderRecord& shader);

// Compiles into this context's current variant. Its verdict is the shader's hardwareCapable: whether the code fits
// the engine. A shader that cannot be compiled records GL_INVALID_OPERATION. False only when memory ran out.
bool G3CompileVertexShader(GlContext& ctx, VertexShaderRecord& shader);

// The post-pass over code that fits: the shared optimiser, then the two-clock forms.
void G3OptimizeVertexShader(GlContext& ctx, VertexShaderRecord& shader);

// Storage of the variants, and the limits that are reported.
void G3InitVertexShaderLimits(GlContext& ctx);
void G3VsFree(GlContext& ctx);
bool G3VsAllocCompiled(GlContext& ctx, VertexShaderRecord& shader);
void G3VsFreeCompiled(GlContext& ctx, VertexShaderRecord& shader, bool all);
void G3VsFreeLeavingCompiled(GlContext& ctx, VertexShaderRecord& shader);
void G3VsMarkDirty(GlContext& ctx, VertexShaderRecord& shader);

// After a compile: files this context's current variant in the cache under its key.
void G3CacheVertexShaderVariant(GlContext& ctx, VertexShaderRecord& shader);

// Where this context's next code and constants go; null without memory.
VsPlacementCounters* G3VsPlacement(GlContext& ctx);
// The compiled forms of a shader in a context slot; null before the first for that slot.
VertexShaderVariantSet* G3VariantSet(const VertexShaderRecord& shader, uint32_t slot);

// Null until G3VsAllocCompiled has run for this context.
CompiledVertexShader* G3CurrentVariant(const GlContext& ctx, const VertexShaderRecord& shader);

// The key of the state variant that the current variant's code serves under the present state.
uint32_t G3ComputeVariantKey(const GlContext& ctx, const CompiledVertexShader& variant);

// Brings the variant for the present state into use, recompiling when the cache has none. False without memory.
// The caller holds the hardware lock, as for every change to the shader table.
bool G3SelectVertexShaderVariant(GlContext& ctx, VertexShaderRecord& shader);

// New values of invariants and local constants, into the constant shadow of the code on the engine.
void G3VsSetVariant1(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G3VsSetVariant4(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G3VsSetVariant16(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);

// New values of variants, into the input registers, while the shader runs on the host.
void G3VsSetConstant1Software(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G3VsSetConstant4Software(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G3VsSetConstant16Software(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);

// The registers that the compile gave a symbol; null before its first compile.
inline VsSymbolRegisters* G3SymbolRegisters(const VsSymbol& symbol) {
  return static_cast<VsSymbolRegisters*>(symbol.layerData);
}

}  // namespace zrv::gl
