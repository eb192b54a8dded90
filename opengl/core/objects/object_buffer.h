// Object buffers: blocks of video memory that vertex arrays can point into.
//
// Whoever changes a group's table holds the hardware lock and then the writer side of the lock word. So a reader must
// not flush, or take the hardware lock in any other way, unless it had that lock first.
#pragma once

#include <GL/gl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "opengl/core/objects/name_table.h"
#include "opengl/core/objects/shared_lock.h"
#include "opengl/state/memory_placement.h"
#include "opengl/state/named_object.h"
#include "opengl/state/shared_section.h"

namespace zrv::gl {

struct GlContext;

// It outlives its name for as long as an array refers to it.
struct ObjectBuffer : NamedObject {
  bool HasBlock() const { return videoRecord && videoRecord->HasMemory(); }
  bool IsLocal() const { return HasBlock() && videoRecord->GetPlacement() == Placement::kLocal; }
  uint32_t Size() const { return HasBlock() ? videoRecord->size : 0; }
  std::byte* CpuAddress() const { return HasBlock() ? videoRecord->cpuAddress.Get() : nullptr; }
  uint32_t DeviceAddress() const { return HasBlock() ? videoRecord->gpuAddress : 0; }
  bool IsHeldByArray() { return std::atomic_ref(refCount).load() > 1; }  // beside the table

  GLuint name = 0;
  GLenum usage = 0;
  uint32_t budgetedBytes = 0;  // its share of the group's videoBytes
  std::atomic<bool> mapped = false;
  VideoMemoryRecord* videoRecord = nullptr;
  std::byte* shadow = nullptr;  // a copy of the whole block in system memory, or null
};

// What the contexts that share object buffers have in common.
struct ObjectBufferGroup {
  int32_t refCount = 1;
  SharedLockWord lockWord = 0;
  bool lost = false;        // device recovery found a block gone
  uint32_t videoBytes = 0;  // in local video memory
  NameTable* table = nullptr;
  std::atomic<int32_t> mappedCount = 0;
};

// The UpdateObjectBuffer of a layer that has no better way. The caller keeps the shadow up to date.
void CoreUpdateObjectBufferGeneric(GlContext& ctx, ObjectBuffer& buffer, const void* source, uint32_t size,
                                   uint32_t offset);

}  // namespace zrv::gl
