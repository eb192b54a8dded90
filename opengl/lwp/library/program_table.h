// The device's table of registered programs: one copy of each distinct program, shared by reference count and named by
// an id that is never handed out twice.
#pragma once

#include <cstdint>
#include <span>

#include "opengl/lwp/containers/hash_table.h"

namespace zrv::gl {

struct LwpProgramEntry {
  uint32_t id;
  uint32_t* program;
  uint32_t dwords;
  uint32_t bytes;
  uint32_t references;
};

struct LwpProgramTable {
  static LwpProgramTable* Create(const LwpMemory& memory);

  // 0 when memory ran out.
  uint32_t Add(const uint32_t* words, uint32_t bytes);
  LwpStatus Release(uint32_t id);
  // Null for an id that is not registered.
  const LwpProgramEntry* Find(uint32_t id);
  void Destroy();

  LwpMemory memory;
  LwpPool* entries;
  uint32_t nextId;
  LwpHashTable* byId;
  LwpHashTable* byContent;
  // Raised whenever an entry goes: an id found before is found still while it has not moved.
  uint32_t removals;
};

uint32_t LwpAddProgram(LwpContext* context, const uint32_t* words, uint32_t bytes);
LwpStatus LwpReleaseProgram(LwpContext* context, uint32_t id);

}  // namespace zrv::gl
