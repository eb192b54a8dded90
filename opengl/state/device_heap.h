// The records of the memory services on the pool of one device.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "common/qbx_memory.h"

namespace zrv::gl {

struct KifDevice;

constexpr bool IsNotResident(QbxStatus status) {
  return status == KIF_STATUS_NOT_RESIDENT || status == KIF_STATUS_BLOCK_LOST;
}

enum class Placement : uint32_t {
  kLocal = 0,
  kAgp = 1,
  kProcessorReadable = 2,  // The second kind of AGP memory.
};

// A run of bytes in video memory. The caller gives the first three fields.
struct LinearBlock {
  uint32_t size = 0;
  Placement placement = Placement::kLocal;
  bool tiled = false;  // KifAllocSharedPoolBlock only.
  std::byte* cpuAddress = nullptr;
  uint32_t gpuAddress = 0;
  uint32_t handle = 0;
};

}  // namespace zrv::gl
