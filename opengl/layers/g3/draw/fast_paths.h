// The array draws that copy the application's arrays straight into the command buffer as register packets, one
// procedure for each of the 32 vertex layouts of fast_path_format.h and each command. The tables are indexed by the
// layout that validation chose; the draw commands have checked their arguments and trimmed counts to whole primitives.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

namespace zrv::gl {

struct GlContext;

using G3ArrayElementFastPathProc = void (*)(GlContext& ctx, GLint element);
using G3DrawArraysFastPathProc = void (*)(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
using G3MultiDrawArraysFastPathProc = void (*)(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                                               GLsizei primitives);
using G3DrawElementsFastPathProc = void (*)(GlContext& ctx, GLenum mode, GLsizei count, GLenum type,
                                            const void* indices);
using G3MultiDrawElementsFastPathProc = void (*)(GlContext& ctx, GLenum mode, const GLsizei* counts, GLenum type,
                                                 const void* const* indices, GLsizei primitives);

// One vertex, written before the limit is looked at (the buffer's reserve holds the largest); inside or outside a
// primitive. The last entry, for no layout, goes through the immediate entries.
extern const std::array<G3ArrayElementFastPathProc, 33> G3ArrayElementFastPathTable;
// One primitive each: one room test for all its vertices, at most one flush, and the immediate entries for a primitive
// that an empty buffer cannot hold. The current colour, normal and coordinates are left as they were.
extern const std::array<G3DrawArraysFastPathProc, 32> G3DrawArraysFastPathTable;
extern const std::array<G3DrawElementsFastPathProc, 32> G3DrawElementsFastPathTable;
// Each pair is its own primitive, trimmed to whole primitives; a pair that draws nothing, or that has a negative first,
// is skipped, and one that an empty buffer cannot hold goes the immediate way while the others stay on the fast path.
extern const std::array<G3MultiDrawArraysFastPathProc, 32> G3MultiDrawArraysFastPathTable;
extern const std::array<G3MultiDrawElementsFastPathProc, 32> G3MultiDrawElementsFastPathTable;

void G3ArrayElementGeneric(GlContext& ctx, GLint element);

// Float positions, or float positions and normals, go as whole vertices in one vertex packet: layouts 0 and 8.
void G3DrawArraysPositions(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
void G3DrawArraysPositionsNormals(GlContext& ctx, GLenum mode, GLint first, GLsizei count);
void G3MultiDrawArraysPositions(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                                GLsizei primitives);
void G3MultiDrawArraysPositionsNormals(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                                       GLsizei primitives);

}  // namespace zrv::gl
