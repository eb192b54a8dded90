// The storage of a vertex buffer.
#include <limits>

#include "common/numeric.h"
#include "opengl/context/context.h"
#include "opengl/state/material_record.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/swrast/vertex/batch.h"
#include "opengl/swrast/vertex/buffer.h"

namespace zrv::gl {
namespace {

void ReleaseVertices(SwVertexBuffer& buffer) {
  for (const SwVertex& vertex : std::span(buffer.vertices, buffer.capacity)) {
    if (vertex.variants) IcdFree(vertex.variants);
  }
  IcdFree(std::exchange(buffer.block, nullptr));
  buffer.vertices = nullptr;
  buffer.capacity = buffer.count = 0;
}

}  // namespace

std::span<SwVertex> SwVertexBuffer::NewVertices() const { return {vertices + firstNew, static_cast<size_t>(newCount)}; }

void SwVertexBuffer::MoveMaterial(int32_t to, int32_t from) {
  if (!anyMaterialKept || std::max(to, from) >= kSwImmediateCapacity || to < 0 || from < 0) return;
  materialKept[to] = materialKept[from];
  keptMaterials[to] = keptMaterials[from];
}

bool SwReserveVertexBuffer(GlContext&, SwVertexBuffer& buffer, int32_t count) {
  if (buffer.capacity >= count) return true;
  ReleaseVertices(buffer);

  const uint64_t capacity = DivideRoundingUp<uint64_t>(count, buffer.granularity) * buffer.granularity;
  const uint64_t bytes = capacity * sizeof(SwVertex) + buffer.alignment;
  if (bytes > std::numeric_limits<int32_t>::max()) return false;
  buffer.block = IcdAlloc(bytes);
  if (!buffer.block) return false;

  buffer.vertices = reinterpret_cast<SwVertex*>(AlignUp(reinterpret_cast<uintptr_t>(buffer.block), buffer.alignment));
  buffer.capacity = static_cast<int32_t>(capacity);
  return true;
}

bool SwInitVertexBuffer(GlContext& ctx) {
  SwVertexBuffer& buffer = *ctx.vertexBuffer;
  buffer.carryProcs = kSwCarryProcs.data();
  return buffer.keptMaterials.Allocate(kSwImmediateCapacity) &&
         SwReserveVertexBuffer(ctx, buffer, kSwImmediateCapacity);
}

void SwFreeVertexBuffer(GlContext& ctx) {
  ReleaseVertices(*ctx.vertexBuffer);
  ctx.vertexBuffer->keptMaterials.Reset();
}

}  // namespace zrv::gl
