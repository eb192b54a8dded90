// The fixed-function program of the context's state, keyed, looked up and generated as a layer's validation does it,
// for tests that run the generated programs.
#pragma once

#include <cstdint>

#include "opengl/shading/fixed/builder.h"
#include "opengl/shading/fixed/cache.h"

namespace zrv::test {

// What validation derives from the state before it looks the program up: the software path's pending state, the
// coordinate sources, the lights' classes and the whole key.
void UpdateFixedFunctionKey(gl::GlContext& ctx);

// The cached program of the current state, or null.
gl::FixedFunctionCacheEntry* FindFixedFunctionProgram(gl::GlContext& ctx);

// Generates the program of the current state for `target` and adds it to the cache under `layerValue`.
gl::FixedFunctionCacheEntry* GenerateFixedFunctionProgram(gl::GlContext& ctx, gl::VpTarget target, uint32_t layerValue);

}  // namespace zrv::test
