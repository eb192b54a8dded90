// The current variant of a vertex shader in the vertex engine: its place in the code and constant memories, the
// bursts that load it, its control words and routing, the values that GL state gives its constants, and the words
// that the compiler derives for the upload.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct CompiledVertexShader;
struct GlContext;
struct VertexShaderRecord;
struct VsSymbol;

// The UpdateVertexShaderState hook while the engine transforms, and while the processor does.
void G3UpdateVertexShaderState(GlContext& ctx);
void G3UpdateVertexShaderStateNonTcl(GlContext& ctx);

// The BindVertexShader slot: places, loads and activates the current variant, or hands the shader to the processor.
void G3BindVertexShader(GlContext& ctx);
void G3UploadVertexShaderCode(GlContext& ctx, const CompiledVertexShader& variant);
// Answers the bytes written, 0 for a variant without constants.
uint32_t G3UploadVertexShaderConstants(GlContext& ctx, VertexShaderRecord& shader);
// The FlushTclState part: the constants of a variant that the engine holds, again.
void G3RefreshVertexShaderConstants(GlContext& ctx);
// The FlushTclState hook: while a vertex program or shader is enabled, the constants that follow state go again.
void G3FlushTclState(GlContext& ctx);
// With the full state at the start of a buffer: the code of every placed variant, the controls, constants and the
// current values of the inputs that the current one reads.
void G3ReemitVertexShaderState(GlContext& ctx);
// Whether the variant reads the front emission where the colour comes in.
bool G3EmissionTakesColorInput(const VertexShaderRecord& shader, const CompiledVertexShader& variant);
// The routes and output words of the current variant, into the vertex-format shadow.
void G3ApplyVertexShaderOutputs(GlContext& ctx);

// At the end of a compile.
void G3BuildVertexInputRoutes(GlContext& ctx, VertexShaderRecord& shader);
void G3ComputeImmediateVertexDwords(GlContext& ctx, VertexShaderRecord& shader);

// The values that GL state gives the current variant's constants, into its constant shadow.
void G3FetchProgramStateBindings(GlContext& ctx, VertexShaderRecord& shader);
void G3FetchBoundInvariants(GlContext& ctx, VertexShaderRecord& shader);

// New values of variants, into the engine's input registers as well as the input table.
void G3VsSetConstant1(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G3VsSetConstant4(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G3VsSetConstant16(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);

}  // namespace zrv::gl
