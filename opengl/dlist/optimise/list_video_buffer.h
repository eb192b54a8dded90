// The copy of a geometry node in video memory, from which a layer draws it.
#pragma once

#include <cstdint>

#include "opengl/state/block_list.h"

namespace zrv::gl {

struct GeometryNode;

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

}  // namespace zrv::gl
