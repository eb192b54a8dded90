// The names that glGetBooleanv, glGetIntegerv, glGetFloatv and glGetDoublev know.
#pragma once

#include "opengl/core/query/answer.h"

namespace zrv::gl {

struct GlContext;

// The product's own names, from before multitexturing was standard. Units are answered as plain numbers.
inline constexpr GLenum kSelectedTextureUnit = 0x83C0;
inline constexpr GLenum kSelectedCoordinateSet = 0x83C1;
inline constexpr GLenum kSelectedTextureMatrix = 0x83C2;
inline constexpr GLenum kMaxTextures = 0x83C3;
inline constexpr GLenum kMaxCoordinateSets = 0x83C4;

// Records GL_INVALID_ENUM for an unknown name. Pending state is not validated, as no answer is derived state.
Answer CoreGetValues(GlContext& ctx, GLenum name);

}  // namespace zrv::gl
