// Space for vertices that are used once: large blocks, each reused when the engine has passed its last submission.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/qbx.h"

namespace zrv::gl {

struct GlContext;
struct StreamChunk;

struct StreamState {
  StreamChunk* first = nullptr;
  StreamChunk* current = nullptr;
  uint32_t chunkCount = 0;
  uint32_t totalBytes = 0;
};

struct StreamGrant {
  uint32_t count = 0;  // At most 2048; 0 when there is no memory.
  std::byte* cpuAddress = nullptr;
  uint32_t gpuAddress = 0;
  bool nearlyFull = false;  // A flush is due.
};

}  // namespace zrv::gl
