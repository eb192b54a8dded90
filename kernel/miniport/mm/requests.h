// Serves IOCTL_ZRV_MULTIMEDIA_REQUEST, whose records are in common/multimedia_requests.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/miniport/mm/mm.h"

namespace zrv::mini::mm {

struct LoopTransfer {
  std::atomic<bool> runs;
  uint32_t transferId = 0;
};

VP_STATUS MmHandleRequest(MmInstance* instance, uint32_t controlCode, VIDEO_REQUEST_PACKET& packet);

}  // namespace zrv::mini::mm
