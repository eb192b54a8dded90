// Finding and binding the texture objects of the active unit.
#pragma once

#include "opengl/texture/texture_object.h"

namespace zrv::gl {

// The object bound to a target, a cube side or a proxy; null for any other enumerant.
TextureObject* TexGetTargetObject(GlContext& ctx, GLenum target);

// Creates the object when the name is new. A name of another target records GL_INVALID_OPERATION.
void TexBindTexture(GlContext& ctx, TextureTarget target, GLuint name);

}  // namespace zrv::gl
