// Shortens a recorded vertex shader before it is compiled: folds swizzles, extracts and constant-filled write masks
// into the operands that read them, forwards results past moves and insertions, and propagates copies.
#pragma once

#include "opengl/shading/vshader/instruction.h"

namespace zrv::gl {

struct GlContext;
struct VertexShaderRecord;

// GL_X_EXT and GL_NEGATIVE_X_EXT exchange, likewise the other components and the two ones; anything else stays.
GLenum G2NegateSelector(GLenum selector);
// What `selector` reads once its operand is read through `through`.
GLenum G2ComposeSelector(GLenum selector, const VsSelectors& through);

void G2OptimizeVertexShader(GlContext& ctx, VertexShaderRecord& shader);

}  // namespace zrv::gl
