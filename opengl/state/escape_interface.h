// The table of QBX client operations, each of which is one packet escape on a display device context.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/qbx.h"
#include "common/qbx_memory.h"
#include "common/qbx_ring.h"

namespace zrv::gl {

enum class RingService : uint32_t {
  kRegisterLock = 0,   // With a RingLockRecord.
  kUpdateContext = 1,  // With a ContextUpdateRecord, followed by room for its rectangles.
};

struct QbxClientInterface {
  uint32_t size = sizeof(QbxClientInterface);
  uint32_t flags = 0;
  QbxStatus (*AcquireBuffer)(HDC, SubmissionRecord*) = nullptr;
  QbxStatus (*ReleaseBuffer)(HDC, SubmissionRecord*) = nullptr;
  QbxStatus (*Close)(HDC) = nullptr;
  QbxStatus (*QueryCaps)(HDC, QbxCapsRecord*) = nullptr;
  QbxStatus (*CreateClient)(HDC, uint32_t* client) = nullptr;
  QbxStatus (*BindWindow)(HDC, WindowBindRecord*) = nullptr;
  QbxStatus (*SubmitBuffer)(HDC, SubmissionRecord*) = nullptr;
  QbxStatus (*FlushRings)(HDC) = nullptr;
  QbxStatus (*WaitTimestamp)(HDC, uint32_t client, Timestamp) = nullptr;
  QbxStatus (*DestroyClient)(HDC, uint32_t client) = nullptr;
  QbxStatus (*UnbindWindow)(HDC, uint32_t client) = nullptr;
  QbxStatus (*WaitTimestampFlagged)(HDC, uint32_t client, uint32_t flags, Timestamp) = nullptr;
  QbxStatus (*WaitTimestampEx)(HDC, uint32_t client, uint32_t flags, Timestamp) = nullptr;
  QbxStatus (*QueryTimestamps)(HDC, TimestampQueryRecord*) = nullptr;
  // The sizes of request and reply are those of the service's row in kMemoryServices.
  QbxStatus (*CallMemoryService)(HDC, MemoryService, const void* request, void* reply) = nullptr;
  QbxStatus (*CallRingService)(HDC, RingService, void* record) = nullptr;
};

}  // namespace zrv::gl
