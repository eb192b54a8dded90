// The records of the allocator of video memory for textures, object buffers and block lists, which evicts across
// processes.
#pragma once

#include <cstdint>

#include "common/qbx.h"

namespace zrv::gl {

struct GlContext;
struct SharedMemoryMapping;  // The kernel interface's, apart from the context.
struct VideoMemoryRecord;

struct VideoMemoryState {
  SharedMemoryMapping* mapping = nullptr;
  // Where block lists may put their chunks.
  bool allowLocal = true;
  bool allowAgp = true;
};

// The record's memory is about to go. Only the process that owns a record is told.
using EvictProc = void (*)(GlContext& ctx, void* key);
// The key's record has been created or, with null, destroyed.
using BindRecordProc = void (*)(void* key, VideoMemoryRecord* record);

struct VideoHeapDescriptor {
  void (*OnAllocated)(GlContext& ctx, void* key);  // May be null.
  EvictProc Evict;
  VideoMemoryRecord* (*FindRecord)(void* key);
  BindRecordProc Bind;
};

// Tried in the order AGP, local, processor-readable.
struct AllowedMemory {
  bool local = false;              // Kind 1.
  bool agp = false;                // Kind 3.
  bool processorReadable = false;  // Kind 2.
};

}  // namespace zrv::gl
