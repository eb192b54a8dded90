// How the templates that visit the contexts sharing a table find a context's vertex-shader table and its slot in it.
#pragma once

#include <cstdint>

#include "opengl/shading/objects/sharing.h"
#include "opengl/state/shader_state.h"

namespace zrv::gl {

inline auto* SharedTableOf(const VertexShaderState& state) { return state.vsTable; }
inline uint32_t ContextSlotOf(const VertexShaderState& state) { return state.vsContextSlot; }

}  // namespace zrv::gl
