// The memory services' view of a device's pool: which of their answers say that a block has gone.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/qbx_memory.h"

namespace zrv::gl {

struct KifDevice;

constexpr bool IsNotResident(QbxStatus status) {
  return status == KIF_STATUS_NOT_RESIDENT || status == KIF_STATUS_BLOCK_LOST;
}

}  // namespace zrv::gl
