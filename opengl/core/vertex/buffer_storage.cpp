/*
 * Keeps the vertices of a software vertex buffer in one heap block, which growing replaces instead
 * of extending.
 */
#include "opengl/core/vertex/buffer_storage.h"

#include <limits>
#include <span>
#include <utility>

#include "common/numeric.h"
#include "opengl/base/allocation.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {

// The variants go first, because the pointers to them lie inside the block that is freed next.
void SwReleaseVertexStorage(SwVertexBuffer& buffer) {
  for (const SwVertex& vertex : std::span(buffer.vertices, buffer.capacity)) {
    if (vertex.variants) IcdFree(vertex.variants);
  }
  IcdFree(std::exchange(buffer.block, nullptr));
  buffer.vertices = nullptr;
  buffer.capacity = buffer.count = 0;
}

bool SwReserveVertexBuffer(GlContext&, SwVertexBuffer& buffer, int32_t count) {
  if (buffer.capacity >= count) return true;
  SwReleaseVertexStorage(buffer);

  // With a granularity of 64, a count of 100 reserves 128 vertices. The extra alignment bytes
  // leave room to move the start up.
  const uint64_t capacity = DivideRoundingUp<uint64_t>(count, buffer.granularity) * buffer.granularity;
  const uint64_t bytes = capacity * sizeof(SwVertex) + buffer.alignment;
  if (bytes > std::numeric_limits<int32_t>::max()) return false;
  buffer.block = IcdAlloc(bytes);
  if (!buffer.block) return false;

  buffer.vertices = reinterpret_cast<SwVertex*>(AlignUp(reinterpret_cast<uintptr_t>(buffer.block), buffer.alignment));
  buffer.capacity = static_cast<int32_t>(capacity);
  return true;
}

}  // namespace zrv::gl
