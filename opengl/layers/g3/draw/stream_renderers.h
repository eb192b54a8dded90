// The streamed array draws: the vertices of the draw's range (and an indexed draw's indices) are copied into the
// command buffer as data that the engine skips, the engine is told where each input lies, and one packet draws the
// primitive. Each answers false, with nothing written, when the stream cannot hold the draw.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include <span>

#include "opengl/base/vector.h"
#include "opengl/core/vertex/index_lists.h"
#include "opengl/layers/g3/draw/array_streams.h"

namespace zrv::gl {

struct GlContext;

// The most indices of one streamed indexed draw: the draw packet's count holds them, with room for whole chunks.
inline constexpr uint32_t kG3MaxElementsPerDraw = 0xFFF0;

// The bytes of stream data that a draw may take; what is larger goes in chunks.
uint64_t G3StreamCapacity(const GlContext& ctx);

// The vertex range lies in the layout's rangeFirst and rangeCount.
bool G3StreamDrawArrays(GlContext& ctx, GLenum mode, uint32_t count);
// Draws the listed vertices of the range, each index less the range's first.
bool G3StreamDrawElements(GlContext& ctx, GLenum mode, const IndexList& indices);
// Draws `count` vertices that the engine reads the indices of itself, of `type` (short or int), at the engine address
// `address`. The indices are not rebased: the range must begin at the arrays' first element.
bool G3StreamDrawElementArray(GlContext& ctx, GLenum mode, uint32_t count, GLenum type, uint32_t address);

// One attribute of vertices collected in the layer's own arrays, four floats a vertex: `count` elements of it, or one
// that every vertex reads.
struct StagedStream {
  g3::InputKind kind = g3::InputKind::kPosition;
  uint8_t unit = 0;
  uint32_t components = 4;
  const Vec4* elements = nullptr;
  const int32_t* order = nullptr;  // the vertices' order in the arrays; null when one element serves all
};

// Draws `count` staged vertices from a stream of their own, as the array draws do; the array draws' stream control
// is sent again before the next of them. False, with nothing written, when the stream cannot hold them.
bool G3StreamDrawStaged(GlContext& ctx, GLenum mode, uint32_t count, std::span<const StagedStream> streams);

}  // namespace zrv::gl
