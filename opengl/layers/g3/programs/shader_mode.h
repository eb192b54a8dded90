// The layer while a vertex program or vertex shader runs on the vertex engine: its own validation, the vertex streams
// of its array draws, and the attribute entries that leave the inputs holding the shader's own values alone.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct VsSymbol;
struct VsSymbolList;

// The Validate slot from the first validation with vertex shading on until the first with it off, which gives the
// fixed functions back their validation and array layout.
void G3ValidateVertexShaderState(GlContext& ctx);

// The SetupArrayFormats slot in shader mode: a stream for each input register of the current variant.
void G3SetupShaderArrayFormats(GlContext& ctx);
// The referenced, unbound or bound, scalar or vector variant that the compile put in input register `reg`.
const VsSymbol* G3FindUserVariantForInput(const VsSymbolList& symbols, uint32_t reg);
const VsSymbol* G3FindBoundVariantForInput(const VsSymbolList& symbols, uint32_t reg);

// At each bind: for each attribute group, the entries that send to the engine's input, or those that only store
// the current value where that input holds another of the shader's inputs.
void G3InstallVertexShaderDispatch(GlContext& ctx);

// The VsSetupVariantArrays slot: while the processor runs the shader, the constants' values into the variant's
// constant table.
void G3VsSetupVariantArrays(GlContext& ctx);

}  // namespace zrv::gl
