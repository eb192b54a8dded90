// The array draws that need no hardware, which the layers fall back on, and the loops that send array elements through
// the immediate entries.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/core/vertex/index_lists.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;
struct SwVertexBuffer;

// These are the GL commands, with their checks and validation.
void CoreDrawArrays(GLenum mode, GLint first, GLsizei count);
void CoreDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void CoreDrawRangeElementsEXT(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices);
void CoreDrawElementArrayZRV(GLenum mode, GLsizei count);
void CoreDrawRangeElementArrayZRV(GLenum mode, GLuint start, GLuint end, GLsizei count);
void CoreMultiDrawArraysEXT(GLenum mode, const GLint* first, const GLsizei* count, GLsizei primitiveCount);
void CoreMultiDrawElementsEXT(GLenum mode, const GLsizei* count, GLenum type, const void* const* indices,
                              GLsizei primitiveCount);
// Checks only that no enabled array lies in a mapped object buffer.
void CoreArrayElement(GLint index);

// Draws the run of the buffer that `first` and `flushCount` name, unless it is wholly clipped away.
void CoreDrawArrayVertices(GlContext& ctx, SwVertexBuffer& buffer, GLenum mode);

// Sends one element of every enabled array to the table's entries, the position last.
void CoreEmitArrayElement(const GlContext& ctx, const DispatchTable& table, ptrdiff_t index);

// The index of CoreArrayElementLoops: what a loop sends besides the position.
inline constexpr uint32_t kLoopColor = 0x1;
inline constexpr uint32_t kLoopNormal = 0x2;
inline constexpr uint32_t kLoopTexCoord0 = 0x4;
inline constexpr uint32_t kLoopAnything = 0x8;  // every array that is enabled

// Each sends the elements from `first` up to `end` to the immediate entries, without glBegin and glEnd.
using ArrayElementLoop = void (*)(const GlContext&, int64_t first, int64_t end);
extern const std::array<ArrayElementLoop, 16> CoreArrayElementLoops;

// glBegin, the listed elements and glEnd, through the immediate entries and without checks.
void CoreEmitIndexedVertices(const GlContext& ctx, GLenum mode, const IndexList& list);

// The shared BindArrayMemory.
void CoreBindArrayMemory(GlContext& ctx, const void* pointer, uint32_t slotBit);

// The entries of the array draws for the compile table. They send the elements' values to the context's current table,
// and their errors to SaveListError.
void DlInstallArrayEntries(DispatchTable& table);

}  // namespace zrv::gl
