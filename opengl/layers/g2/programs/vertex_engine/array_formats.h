// The fields of an array draw's vertices while a vertex shader is bound: each feeds one input of the compiled
// program, from a client array or from a value read once for the whole draw.
#pragma once

#include "opengl/layers/g2/draw/fast_path.h"
#include "opengl/layers/g2/programs/vertex_engine/array_fields.h"

namespace zrv::gl {

struct GlContext;
struct VsSymbol;
struct VsSymbolList;

// The SetupArrayFormats slot while a vertex shader is bound.
void G2SetupVertexShaderArrayFormats(GlContext& ctx);
// The first symbol of the list that the program reads as a vector variant of its own on `input`, or null.
const VsSymbol* G2FindVectorVariantOnInput(const VsSymbolList& symbols, uint32_t input);
// The layout of the register fast path that sends the fields, or G2_FAST_PATH_NONE when they need another.
G2FastPathFormat G2SelectShaderArrayFastPath(const GlContext& ctx);

}  // namespace zrv::gl
