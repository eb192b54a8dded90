// Installing the table of QBX client operations, each one packet escape on a display device context.
#pragma once

#include <windows.h>
#include <cstdint>

#include "opengl/state/escape_interface.h"

namespace zrv::gl {

// A table of the wrong size or version is left alone; one that the display driver does not support is emptied.
QbxStatus KifInstallEscapeInterface(HDC dc, QbxClientInterface& table, uint32_t version);
QbxStatus KifEscapeCheckSupport(HDC dc, uint32_t version);
QbxStatus KifCheckInterfaceVersion(uint32_t version);

QbxStatus KifEscapeAcquireBuffer(HDC dc, SubmissionRecord* record);
QbxStatus KifEscapeReleaseBuffer(HDC dc, SubmissionRecord* record);
QbxStatus KifEscapeNop(HDC dc);
QbxStatus KifEscapeQueryCaps(HDC dc, QbxCapsRecord* record);
QbxStatus KifEscapeCreateClient(HDC dc, uint32_t* client);
QbxStatus KifEscapeBindWindow(HDC dc, WindowBindRecord* record);
QbxStatus KifEscapeSubmitBuffer(HDC dc, SubmissionRecord* record);
QbxStatus KifEscapeFlushRings(HDC dc);
QbxStatus KifEscapeWaitTimestamp(HDC dc, uint32_t client, Timestamp timestamp);
QbxStatus KifEscapeDestroyClient(HDC dc, uint32_t client);
QbxStatus KifEscapeUnbindWindow(HDC dc, uint32_t client);
QbxStatus KifEscapeWaitTimestampFlagged(HDC dc, uint32_t client, uint32_t flags, Timestamp timestamp);
QbxStatus KifEscapeWaitTimestampEx(HDC dc, uint32_t client, uint32_t flags, Timestamp timestamp);
QbxStatus KifEscapeQueryTimestamps(HDC dc, TimestampQueryRecord* record);
QbxStatus KifEscapeMemoryService(HDC dc, MemoryService service, const void* request, void* reply);
QbxStatus KifEscapeRingService(HDC dc, RingService service, void* record);

// Replaces the table's buffer operations by a pool of five buffers that are never executed, which shows what the driver
// costs without the engine. It must come before the client is created.
void KifWrapMemoryCallbacks(QbxClientInterface& table);

}  // namespace zrv::gl
