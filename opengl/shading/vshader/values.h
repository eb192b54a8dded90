// The commands that make symbols and give them values, as far as vertex programs use them too. They take the lock.
#pragma once

#include "opengl/shading/vshader/symbols.h"
#include "opengl/state/dirty_bit_a.h"

namespace zrv::gl {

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
constexpr VsBuiltin VertexInputBuiltin(uint32_t key, uint32_t unit = 0) {
  VsBuiltin input{key, unit};
  if (key == VS_BIND_FRONT_SHININESS || key == VS_BIND_BACK_SHININESS || key == VS_BIND_FOG_COORD) {
    input.dataType = GL_SCALAR_EXT;
  }
  if (key >= VS_BIND_FRONT_AMBIENT && key <= VS_BIND_BACK_SHININESS) input.dirtyMask = DirtyBitA::kMaterial;
  return input;
}

// The same parameter always gives the same symbol. 0, with GL_OUT_OF_MEMORY recorded, when it cannot be made.
GLuint ProgBindBuiltinParameter(GlContext& ctx, const VsBuiltin& parameter);

}  // namespace zrv::gl
