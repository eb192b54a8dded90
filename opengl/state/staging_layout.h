// The sizes and streams of the staging path's vertex buffer, which its record and the layers' staging arrays share.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct CurrentAttributes;
struct GlContext;

inline constexpr uint32_t kStagingCapacity = 72;                 // vertices staged before a batch must be drawn
inline constexpr uint32_t kStagingSlots = kStagingCapacity + 1;  // a line loop repeats its first vertex

// The streams through which a render procedure reads the vertices that it draws.
enum StreamIndex : uint32_t {
  STREAM_POSITION = 0,
  STREAM_COLOR = 1,
  STREAM_SECONDARY_COLOR = 2,
  STREAM_NORMAL = 3,
  STREAM_TEXCOORD0 = 4,  // + unit
  STREAM_WEIGHTS = 28,
  STREAM_POSITION1 = 29,
  STREAM_NORMAL1 = 30,
  kVectorStreams = 31,
};

// Stages the other attributes of the vertex at index vertexCount, whose position has just been written.
using CopyVertexProc = void (*)(GlContext&, const CurrentAttributes&, Vec4& position);

}  // namespace zrv::gl
