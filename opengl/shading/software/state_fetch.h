// The GL state that vertex shaders and vertex programs bind, for every back end. State must have been validated.
#pragma once

#include "opengl/base/vector.h"
#include "opengl/shading/vshader/parameter_word.h"

namespace zrv::gl {

struct GlContext;
struct VertexShaderRecord;

// Zeros for a word that names no state, and for the colour matrix.
Vec4 ProgFetchStateBinding(const GlContext& ctx, ParameterBindingWord word);

// Brings up to date the value of every state-bound invariant that the compiled form reads.
void ProgRefreshBoundValues(const GlContext& ctx, const VertexShaderRecord& record);

}  // namespace zrv::gl
