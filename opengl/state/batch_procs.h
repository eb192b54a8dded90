// The shapes of the procedures that fill, process and draw a batch of software vertices.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct SwVertex;
struct SwVertexBuffer;

using SwBatchProc = void (*)(GlContext&, SwVertexBuffer&);
// Index k stands for vertex `first` + indices[k], modulo 2^32. A primitive that names one at or past `count` is
// dropped.
using SwIndexedBatchProc = void (*)(GlContext&, SwVertexBuffer&, int32_t count, const GLuint* indices);
using SwCopyProc = void (*)(GlContext&, SwVertex&);
using SwCarryProc = int32_t (*)(GlContext&, SwVertexBuffer&);

}  // namespace zrv::gl
