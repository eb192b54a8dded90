// The objects that a context owns or shares, other than textures, lists and programs.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/frontend/allocation.h"

namespace zrv::gl {

struct BufferRegion;
struct MemObjectHandle;
struct NameTable;
struct ObjectBufferGroup;

struct MemObjectTable {
  static constexpr uint32_t kFirstHandle = 2;  // 0 and 1 are the answers of a test-only allocation

  uint32_t nextFree = kFirstHandle;
  OwnedArray<MemObjectHandle*> handles;  // null where a handle is free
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
