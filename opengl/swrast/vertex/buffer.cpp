// The software pipeline's vertex buffer: its new vertices and the materials kept for them.
#include "opengl/swrast/vertex/buffer.h"

#include <algorithm>
#include <span>

#include "opengl/context/context.h"
#include "opengl/core/vertex/buffer_storage.h"
#include "opengl/state/material_record.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/swrast/vertex/batch.h"

namespace zrv::gl {

std::span<SwVertex> SwVertexBuffer::NewVertices() const { return {vertices + firstNew, static_cast<size_t>(newCount)}; }

void SwVertexBuffer::MoveMaterial(int32_t to, int32_t from) {
  if (!anyMaterialKept || std::max(to, from) >= kSwImmediateCapacity || to < 0 || from < 0) return;
  materialKept[to] = materialKept[from];
  keptMaterials[to] = keptMaterials[from];
}

bool SwInitVertexBuffer(GlContext& ctx) {
  SwVertexBuffer& buffer = *ctx.vertexBuffer;
  buffer.carryProcs = kSwCarryProcs.data();
  return buffer.keptMaterials.Allocate(kSwImmediateCapacity) &&
         SwReserveVertexBuffer(ctx, buffer, kSwImmediateCapacity);
}

void SwFreeVertexBuffer(GlContext& ctx) {
  SwReleaseVertexStorage(*ctx.vertexBuffer);
  ctx.vertexBuffer->keptMaterials.Reset();
}

}  // namespace zrv::gl
