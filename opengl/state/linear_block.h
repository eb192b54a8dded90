// A run of bytes in video memory that the memory services on a device's pool hand out, and where it lies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrv::gl {

// Its values are named in memory_placement.h, which only the code that picks or tests a placement includes.
enum class Placement : uint32_t;

// A run of bytes in video memory. The caller gives the first three fields.
struct LinearBlock {
  uint32_t size = 0;
  Placement placement{};  // Local memory unless the caller asks for another.
  bool tiled = false;     // KifAllocSharedPoolBlock only.
  std::byte* cpuAddress = nullptr;
  uint32_t gpuAddress = 0;
  uint32_t handle = 0;
};

}  // namespace zrv::gl
