// Turning an application's data into the floats of a vertex-shader symbol.
#pragma once

#include "opengl/shading/vshader/symbols.h"
#include "opengl/state/array_source.h"

namespace zrv::gl {

// Writes 1, 4 or 16 floats. `type` is a component type; the data need not be aligned.
ArrayFetchProc VariantConverterOf(const VsSymbolType& symbol, GLenum type);

}  // namespace zrv::gl
