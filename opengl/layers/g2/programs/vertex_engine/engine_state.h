// Keeps a compiled shader on the vertex engine: placing and uploading its program and constants, the registers that
// make the engine run it, its input and output routing, and the values of its variants.
#pragma once

namespace zrv::gl {

struct G2CompiledVertexShader;
struct GlContext;
struct VertexShaderRecord;
struct VsSymbol;

// Whether the current shader can run on the engine: it compiled within the engine's limits and reads no attribute
// that immediate mode does not bring to the engine. Compiles it if this context has no fitting form. The caller
// holds the hardware lock if the context shares objects.
bool G2VertexShaderRunsOnEngine(GlContext& ctx);

// The engine takes each point's size from the program only when it writes one that GL lets through.
bool G2ProgramSizesPoints(const GlContext& ctx, const VertexShaderRecord& shader);

// Places the compiled record in the engine's memory unless it is there, and writes the registers that run it, its
// program, constants, routing and the current values of its inputs. Fixed functions may have overwritten the memory
// since the last bind, so everything is written each time.
void G2BindVertexShader(GlContext& ctx, VertexShaderRecord& shader, G2CompiledVertexShader& compiled);
// Switches the engine to the current shader and binds it.
void G2UpdateVertexShaderState(GlContext& ctx);
// Back to the fixed functions.
void G2LeaveVertexShaderMode(GlContext& ctx);
// After a state reset, while a shader runs: the program's registers, program and constants again.
void G2EmitVertexShaderState(GlContext& ctx);

// The packets of the program, of the constants after a refresh of the bound values, and of the routing.
void G2UploadVertexProgram(GlContext& ctx, const G2CompiledVertexShader& compiled);
void G2EmitVertexShaderConstants(GlContext& ctx, const VertexShaderRecord& shader, G2CompiledVertexShader& compiled);
void G2EmitVertexRouting(GlContext& ctx, const G2CompiledVertexShader& compiled);

// At glBegin on the vertex-buffer path: the inputs that the running program's unbound variants feed, whose values
// each staged vertex then keeps; none when the engine runs no program.
void G2StageVariantInputs(GlContext& ctx);

// The variant procedures: the value goes into the input map and, while the engine runs the shader, to its register.
void G2EmitVariantValue1(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G2EmitVariantValue4(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);
void G2EmitVariantValue16(GlContext& ctx, VertexShaderRecord& shader, const VsSymbol& symbol);

}  // namespace zrv::gl
