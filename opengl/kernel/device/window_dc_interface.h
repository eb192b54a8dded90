// The older form of the QBX client table, whose clients carry the device context of their window with them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/qbx.h"

namespace zrv::gl {

struct WindowDcClient {
  HDC windowDc;
  HLOCAL memory;  // Of this record.
  uint32_t driverClient;
};

// The operations that take a record put the driver's client in it for the length of the call.
struct QbxClientInterfaceV1 {
  uint32_t size = sizeof(QbxClientInterfaceV1);
  QbxStatus (*AcquireBuffer)(WindowDcClient*, SubmissionRecord*) = nullptr;
  QbxStatus (*ReleaseBuffer)(WindowDcClient*, SubmissionRecord*) = nullptr;
  QbxStatus (*Close)() = nullptr;
  QbxStatus (*QueryCaps)(HDC, QbxCapsRecord*) = nullptr;
  QbxStatus (*CreateClient)(HDC, WindowDcClient** client) = nullptr;
  QbxStatus (*BindWindow)(WindowDcClient*, WindowBindRecord*) = nullptr;
  QbxStatus (*SubmitBuffer)(WindowDcClient*, SubmissionRecord*) = nullptr;
  QbxStatus (*FlushRings)(HDC) = nullptr;
  QbxStatus (*WaitTimestamp)(WindowDcClient*, Timestamp) = nullptr;
  QbxStatus (*DestroyClient)(WindowDcClient*) = nullptr;
  QbxStatus (*UnbindWindow)(WindowDcClient*) = nullptr;
  QbxStatus (*WaitTimestampFlagged)(WindowDcClient*, uint32_t flags, Timestamp) = nullptr;
  QbxStatus (*WaitTimestampEx)(WindowDcClient*, uint32_t flags, Timestamp) = nullptr;
  QbxStatus (*QueryTimestamps)(WindowDcClient*, TimestampQueryRecord*) = nullptr;
};

// Checks for support on the active window.
QbxStatus KifInstallWindowDcInterface(QbxClientInterfaceV1& table, uint32_t version);

}  // namespace zrv::gl
