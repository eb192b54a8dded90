// The direct ring, which user mode writes under a lock shared with zrvdisp, and the command-buffer regions that are
// reused without an escape.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "common/qbx_ring.h"

namespace zrv::gl {

struct KifDevice;

// What a hardware layer needs to run one command buffer from the ring.
struct DirectRingRequest {
  uint32_t flags;  // SubmissionRecord's.
  uint32_t gpuAddress;
  uint32_t dwords;
  int32_t originX;
  int32_t originY;
  Timestamp timestamp;  // Out.
};

using DirectRingWriterProc = QbxStatus (*)(KifDevice&, DirectRingRequest&);

struct DirectRing {
  bool available = false;
  uint32_t clientId = 0;  // This client's value in the lock and owner words.
  HANDLE lockEvent = nullptr;

  // The clip list of the last context update. It lies in the update buffer.
  int32_t clipCount = 0;  // Negative: no clipping.
  const ClipRectangle* clipRects = nullptr;
  uint32_t secondClipCount = 0;
  const ClipRectangle* secondClipRects = nullptr;
  uint32_t clipCapacity = 0;
  ContextUpdateRecord* updateBuffer = nullptr;

  uint32_t regionCount = 0;
  std::array<RingRegionRecord, kMaxRingRegions> regions{};

  DirectRingWriterProc DirectRingWriter = nullptr;
  RingLockPage* lockPage = nullptr;
  RingProgressRecord* progress = nullptr;
  RingControlBlock* control = nullptr;
  uint32_t* base = nullptr;
  uint32_t freeDwords = 0;  // Known to be free at the write offset.
  uint32_t dwords = 0;
  uint32_t alignmentMask = 0;
  uint32_t lastDword = 0;

  Timestamp ReadTimestamp() const { return std::atomic_ref(progress->read).load(); }
  Timestamp CompletedTimestamp() const { return std::atomic_ref(progress->completed).load(); }
};

}  // namespace zrv::gl
