// A batch of software vertices, with the procedures that process and draw it.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/swrast/vertex.h"

namespace zrv::gl {

struct GlContext;
struct SwVertexBuffer;

using SwBatchProc = void (*)(GlContext&, SwVertexBuffer&);
using SwIndexedBatchProc = void (*)(GlContext&, SwVertexBuffer&, int32_t count, const GLuint* indices);

struct SwVertexBuffer {
  SwVertex* vertices = nullptr;
  int32_t capacity = 0;
  void* block = nullptr;  // the allocation that holds the vertices
  int32_t alignment = 32;
  int32_t granularity = 12;

  int32_t count = 0;
  int32_t advance = 0;   // 1 between glBegin and glEnd, so that a vertex given outside is not kept
  int32_t firstNew = 0;  // the vertices that the per-vertex passes have yet to see
  int32_t newCount = 0;
  int32_t first = 0;  // the vertices that the primitive procedures draw
  int32_t flushCount = 0;

  uint32_t clipOr = 0;
  uint32_t clipAnd = ~0u;
  uint32_t userClipOr = 0;
  uint32_t userClipAnd = ~0u;
  uint32_t passFlags = 0;
  GLenum mode = GL_POINTS;
  int32_t finished = 0;
  uint32_t sizeMask = 0;  // 1, 2 and 4 for positions of two, three and four components
  std::array<bool, kTextureCoordSlots> unitQNotOne{};

  // By sizeMask.
  const SwBatchProc* arrayTransformProcs = nullptr;
  const SwBatchProc* transformProcs = nullptr;

  // By primitive mode.
  const SwBatchProc* renderProcs = nullptr;
  const SwBatchProc* renderClippedProcs = nullptr;
  const SwIndexedBatchProc* indexedRenderProcs = nullptr;
  const SwIndexedBatchProc* indexedRenderClippedProcs = nullptr;
};

}  // namespace zrv::gl
