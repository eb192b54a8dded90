// The objects that a context owns or shares, other than textures, lists and programs.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/base/allocation.h"

namespace zrv::gl {

struct BufferRegion;
struct MemObjectDescription;
struct NameTable;
struct ObjectBufferGroup;

struct MemObjectHandle {
  MemObjectDescription* description = nullptr;  // null while the handle is free; the block's first handle owns it
  uint32_t surface = 0;                         // the heap block of a leaf
};

struct MemObjectTable {
  static constexpr uint32_t kFirstHandle = 2;  // 0 and 1 are the answers of a test-only allocation

  uint32_t nextFree = kFirstHandle;
  OwnedArray<MemObjectHandle> handles;
};

struct ObjectState {
  ObjectBufferGroup* group = nullptr;
  bool shadowObjectBuffers = false;  // set by a layer that reads positions with the processor

  NameTable* queries = nullptr;  // made on first use, as is the next
  NameTable* timestamps = nullptr;
  GLuint activeQuery = 0;

  MemObjectTable memObjects;

  BufferRegion* regions = nullptr;
  GLuint lastRegionHandle = 0;
};

}  // namespace zrv::gl
