// The fourth generation's array draws: every attribute is a stream that the card fetches, from a buffer object where
// it lies, from the data buffer where its elements were copied, or once for a current value. The draw packet names
// the streams' vertices in order or carries 16-bit indices.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/layers/g4/draw/draw_state.h"

namespace zrv::gl {

struct GlContext;

// The array-format table: by (GL type - GL_BYTE) x 4 + size - 1; GL_2_BYTES to GL_4_BYTES have no rows.
inline constexpr uint32_t kG4ArrayFormatRows = 4 * (GL_DOUBLE - GL_BYTE + 1);
extern const std::array<G4ArrayFormat, kG4ArrayFormatRows> G4ArrayFormatTable;
// The row of an array of that type and size; an empty row where there is none.
const G4ArrayFormat& G4ArrayFormatOf(GLenum type, int32_t size);

// The SetupArrayFormats slot: each attribute of the vertex layout from its array, or from its current value.
void G4SetupArrayFormats(GlContext& ctx);
// The same slot in vertex-shader mode: each input register of the compiled shader.
void G4SetupShaderArrayFormats(GlContext& ctx);

// Writes the streams of the draw's range, copying what has to be copied, at the data buffer's write position;
// answers the position after the copies.
uint32_t* G4UploadArrayStreams(GlContext& ctx, uint32_t first, uint32_t count, uint32_t address);
// The data buffer's words that G4UploadArrayStreams writes for `count` vertices.
uint64_t G4ArrayDataWords(const GlContext& ctx, uint64_t count);

void G4DrawArrays(GLenum mode, GLint first, GLsizei count);
void G4DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
// The software pipeline's array entries, which first give the card back what a primitive handed over took from it.
void G4SoftwareDrawArrays(GLenum mode, GLint first, GLsizei count);
void G4SoftwareDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void G4SoftwareDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                 const void* indices);

}  // namespace zrv::gl
