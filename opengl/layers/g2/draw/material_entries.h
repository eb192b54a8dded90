// glMaterial on the second generation's hardware transform path: the material is stored and its registers are
// written at once, so that a change between two vertices lights the vertices after it.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// The material's packets for the command as a recording holds them, written at `at`, which they leave behind them:
// one for each value of each face, and the specular cut-off behind a shininess. At most 18 words.
enum class MaterialWrite { kRefused, kNothing, kWritten };
MaterialWrite G2WriteRecordedMaterial(GlContext& ctx, uint32_t*& at, GLenum face, GLenum name, const GLfloat* values);
MaterialWrite G2WriteRecordedMaterial(GlContext& ctx, uint32_t*& at, GLenum face, GLenum name, const GLint* values);

void G2MaterialfvTcl(GLenum face, GLenum name, const GLfloat* values);
void G2MaterialfTcl(GLenum face, GLenum name, GLfloat value);
void G2MaterialivTcl(GLenum face, GLenum name, const GLint* values);
void G2MaterialiTcl(GLenum face, GLenum name, GLint value);

// Writes the whole material of both faces and the specular cut-off, and clears the mark of a direct write.
void G2UpdateMaterialState(GlContext& ctx);

}  // namespace zrv::gl
