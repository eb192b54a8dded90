// The copies of geometry nodes in video memory, from which a layer draws them.
#pragma once

#include "opengl/dlist/optimise/node.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/state/block_list.h"

namespace zrv::gl {

struct GlContext;

struct ListVideoBuffer {
  SubBlock block;
  GeometryNode* node = nullptr;

  // From the start of the block. An attribute that the layout lacks has a spare slot behind the vertices, for the
  // layer to fill with its current value.
  uint32_t normalOffset = 0;
  uint32_t colorOffset = 0;
  uint32_t texCoordOffset = 0;
  uint32_t bytesPerVertex = 0;

  // The layer's own. The array comes from the list heap and is freed with the list, unless it is the empty marker.
  uint32_t* primitiveArray = nullptr;
  uint32_t layerMode = 0;

  ListVideoBuffer* next = nullptr;
};

inline uint32_t emptyPrimitiveArray = 0;

// Null when the node is to be replayed from the list's own copy of its vertices.
ListVideoBuffer* DlNodeVideoBuffer(const GlContext& ctx, const GeometryNode& node);

// For the writer of the name space. Attaching also gives small nodes their opcodes.
void DlAttachVideoBuffers(GlContext& ctx, DisplayList& list);
void DlFreeVideoBuffers(GlContext& ctx, DisplayList& list);

// Fills the buffers of all lists again after their contents were lost. It takes the writer lock.
void DlRebuildListVideoBuffers(GlContext& ctx);

}  // namespace zrv::gl
