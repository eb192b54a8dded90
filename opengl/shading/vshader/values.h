// The commands that make symbols and give them values, as far as vertex programs use them too. They take the lock.
#pragma once

#include "opengl/shading/vshader/symbols.h"

namespace zrv::gl {

enum class DirtyBitA : uint32_t;

GLuint ProgGenSymbolsEXT(GLenum dataType, GLenum storage, GLenum range, GLuint count);
void ProgSetInvariantEXT(GLuint id, GLenum type, const void* data);

struct VsBuiltin {
  uint32_t key = 0;
  uint32_t index = 0;
  GLenum dataType = GL_VECTOR_EXT;
  GLenum storage = GL_VARIANT_EXT;
  Flags<DirtyBitA> dirtyMask{};
};

// The per-vertex input with this key, which is VS_BIND_WEIGHT or below. Only VS_BIND_TEXCOORD has a unit.
// The two shininesses are scalars; the fog coordinate reads as (f, 0, 0, 1).
VsBuiltin VertexInputBuiltin(uint32_t key, uint32_t unit = 0);

// The same parameter always gives the same symbol. 0, with GL_OUT_OF_MEMORY recorded, when it cannot be made.
GLuint ProgBindBuiltinParameter(GlContext& ctx, const VsBuiltin& parameter);

}  // namespace zrv::gl
