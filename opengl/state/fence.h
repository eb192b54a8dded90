// Fences mark the engine work of one command buffer. They are counted references, used under the hardware lock.
#pragma once

#include <cstdint>

#include "common/qbx.h"

namespace zrv::gl {

struct KifDevice;

struct FenceRecord {
  Timestamp timestamp;
  const void* owner;  // The context whose buffer it marks.
  int32_t refCount;
  bool pending;  // Until a flush stamps it.
};

}  // namespace zrv::gl
