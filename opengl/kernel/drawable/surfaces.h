// Video memory that is no drawable's buffer: temporary surfaces, scratch words and locked application memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/qbx_memory.h"
#include "opengl/base/surface_description.h"

namespace zrv::gl {

struct KifDevice;

// The caller gives width, height, format and tiling; the tiling may come back lower.
struct TemporarySurface : SurfaceDescription {
  std::byte* cpuAddress = nullptr;
  uint32_t handle = 0;
  TileStatusArea compressedArea;
  TileStatusArea hierarchicalArea;
};

enum class SurfaceMemory : uint32_t {
  kPreferLocal = 0,
  kPreferAgp = 2,
  kAny = 3,
};

[[nodiscard]] bool KifAllocTemporarySurface(KifDevice& device, TemporarySurface& surface,
                                            SurfaceMemory memory = SurfaceMemory::kPreferLocal);
// At once or, given a timestamp, when the engine has passed it.
bool KifFreeTemporarySurface(KifDevice& device, TemporarySurface& surface, Timestamp lastUse = 0);

// One word of local memory, which starts as 1.
struct ScratchDword {
  uint32_t state = 0;
  uint32_t* cpuAddress = nullptr;
  uint32_t gpuAddress = 0;
  uint32_t handle = 0;
};

[[nodiscard]] bool KifAllocScratchDword(KifDevice& device, ScratchDword& scratch);
bool KifFreeScratchDword(KifDevice& device, ScratchDword& scratch);

enum class UserMemoryAccess : uint32_t { kEngineWrites = 0, kEngineReads = 1, kBoth = 2 };

// The caller gives the first three fields.
struct UserMemoryRange {
  UserMemoryAccess access = UserMemoryAccess::kEngineWrites;
  const void* start = nullptr;
  uint32_t length = 0;
  uint32_t gpuAddress = 0;
  uint32_t handle = 0;
  uint32_t size = 0;
};

[[nodiscard]] bool KifLockUserMemory(KifDevice& device, UserMemoryRange& range);
bool KifUnlockUserMemory(KifDevice& device, UserMemoryRange& range);

}  // namespace zrv::gl
