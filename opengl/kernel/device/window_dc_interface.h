// The older, shorter table of QBX client operations, whose clients keep a window device context of their own.
#pragma once

#include <windows.h>

#include <cstdint>

#include "opengl/state/escape_interface.h"

namespace zrv::gl {

// Made by the table's create-client operation and given back to its destroy-client operation.
struct WindowDcClient {
  HDC windowDc = nullptr;  // Of the window of the DC that the client was created on.
  HLOCAL memory = nullptr;
  uint32_t client = 0;  // The driver's handle.
};

// The records that carry a client (submission, window and timestamp records) carry the number that
// KifWindowDcClientNumber gives, since their client dword is too narrow for an address.
struct QbxClientInterfaceV1 {
  uint32_t size = sizeof(QbxClientInterfaceV1);
  QbxStatus (*AcquireBuffer)(SubmissionRecord*) = nullptr;
  QbxStatus (*ReleaseBuffer)(SubmissionRecord*) = nullptr;
  uint8_t (*Close)() = nullptr;
  QbxStatus (*QueryCaps)(HDC, QbxCapsRecord*) = nullptr;
  QbxStatus (*CreateClient)(HDC, WindowDcClient** client) = nullptr;
  QbxStatus (*BindWindow)(WindowBindRecord*) = nullptr;
  QbxStatus (*SubmitBuffer)(SubmissionRecord*) = nullptr;
  QbxStatus (*FlushRings)(HDC) = nullptr;
  QbxStatus (*WaitTimestamp)(WindowDcClient*, Timestamp) = nullptr;
  QbxStatus (*DestroyClient)(WindowDcClient*) = nullptr;
  QbxStatus (*UnbindWindow)(WindowDcClient*) = nullptr;
  QbxStatus (*WaitTimestampFlagged)(WindowDcClient*, uint32_t flags, Timestamp) = nullptr;
  QbxStatus (*WaitTimestampEx)(WindowDcClient*, uint32_t flags, Timestamp) = nullptr;
  QbxStatus (*QueryTimestamps)(TimestampQueryRecord*) = nullptr;
  void* unused = nullptr;
};

// The support check runs on the window DC of the active window.
QbxStatus KifInstallWindowDcInterface(QbxClientInterfaceV1& table, uint32_t version);
QbxStatus KifEscapeCheckSupportOnActiveWindow(uint32_t version);

// What a record's client dword holds for this client: never 0.
uint32_t KifWindowDcClientNumber(const WindowDcClient& client);

QbxStatus KifWindowDcAcquireBuffer(SubmissionRecord* record);
QbxStatus KifWindowDcReleaseBuffer(SubmissionRecord* record);
QbxStatus KifWindowDcQueryCaps(HDC dc, QbxCapsRecord* record);
// Answers 1, having destroyed the driver's client again, when there is no memory for the client record.
QbxStatus KifWindowDcCreateClient(HDC dc, WindowDcClient** client);
QbxStatus KifWindowDcBindWindow(WindowBindRecord* record);
QbxStatus KifWindowDcSubmitBuffer(SubmissionRecord* record);
QbxStatus KifWindowDcFlushRings(HDC dc);
QbxStatus KifWindowDcWaitTimestamp(WindowDcClient* client, Timestamp timestamp);
// Answers 2 when the window DC or the record cannot be given back.
QbxStatus KifWindowDcDestroyClient(WindowDcClient* client);
QbxStatus KifWindowDcUnbindWindow(WindowDcClient* client);
QbxStatus KifWindowDcWaitTimestampFlagged(WindowDcClient* client, uint32_t flags, Timestamp timestamp);
QbxStatus KifWindowDcWaitTimestampEx(WindowDcClient* client, uint32_t flags, Timestamp timestamp);
QbxStatus KifWindowDcQueryTimestamps(TimestampQueryRecord* record);

}  // namespace zrv::gl
