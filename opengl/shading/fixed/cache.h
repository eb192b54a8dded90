// The generated programs of the process, by the key of the state that each was generated for. Entries stay until the
// last drawable that uses the cache is destroyed.
#pragma once

#include "opengl/shading/fixed/generate.h"
#include "opengl/state/fixed_function_key.h"

namespace zrv::gl {

struct FixedFunctionCacheEntry {
  FixedFunctionStateKey key;
  uint32_t serial = 0;
  uint32_t positionDoneInstruction = 0;  // the last that the position depends on
  uint32_t lastInputInstruction = 0;     // the layer's
  uint32_t layerValue = 0;
  uint32_t outputCount = 0;
  uint32_t temporariesUsed = 0;
  uint32_t constantCount = 0;
  OwnedArray<Vec4> constantValues;
  uint64_t valuesSerial = 0;  // the state serial that the values were loaded at, or 0
  Owned<ConstantList> constantList;
  Owned<VertexProgramBuilder> program;
  bool fixedMatrixOnly = false;   // its one constant is unit 0's composite matrix, and it has no constantValues
  bool softwareFallback = false;  // a pass-through program, or one that the target cannot run
  FixedFunctionCacheEntry* next = nullptr;
};

// Recursive. Each operation below takes it; a layer holds it from the look-up until the entry is finished and sent.
class [[nodiscard]] FixedFunctionCacheLock {
 public:
  FixedFunctionCacheLock();
  FixedFunctionCacheLock(const FixedFunctionCacheLock&) = delete;
  ~FixedFunctionCacheLock();
};

// Once for each drawable.
void ProgRetainFixedFunctionCache();
void ProgReleaseFixedFunctionCache();

FixedFunctionCacheEntry* ProgFindFixedFunctionProgram(const GlContext& ctx, const FixedFunctionStateKey& key);

// Null, with GL_OUT_OF_MEMORY recorded, when the program has no builder or memory is short.
FixedFunctionCacheEntry* ProgAddFixedFunctionProgram(const FixedFunctionStateKey& key, GeneratedProgram program,
                                                     uint32_t layerValue, bool softwareFallback);

// The entry whose code the context has in the vertex engine. It turns null when the cache is emptied.
FixedFunctionCacheEntry* ProgCurrentFixedFunctionProgram(const GlContext& ctx);
// The same for a caller that already holds the lock, which is not taken again.
FixedFunctionCacheEntry* ProgCurrentFixedFunctionProgram(const GlContext& ctx, const FixedFunctionCacheLock& held);
void ProgSetCurrentFixedFunctionProgram(GlContext& ctx, FixedFunctionCacheEntry* entry);

}  // namespace zrv::gl
