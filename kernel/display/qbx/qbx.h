// QBX, the display driver's command and memory manager: the ring, command buffers, timestamps and video memory.
// This is what a client does with command buffers, windows and timestamps.
#pragma once

#include <optional>
#include <span>

#include "common/qbx.h"
#include "kernel/display/client_process.h"

namespace zrv::disp {

// The payload of the packets that only name a client.
struct ClientRecord {
  uint32_t client;
};

QbxStatus QbxDestroyClient(ClientProcess& process, Client& client, ClientRecord&);

QbxStatus QbxAcquireBuffer(ClientProcess& process, Client& client, SubmissionRecord& record);
QbxStatus QbxReleaseBuffer(ClientProcess&, Client& client, SubmissionRecord& record);
// A buffer that is not taken stays the client's, to be submitted again or released.
QbxStatus QbxSubmitBuffer(ClientProcess&, Client& client, SubmissionRecord& record);

QbxStatus QbxBindWindow(ClientProcess&, Client& client, WindowBindRecord& record);
QbxStatus QbxUnbindWindow(ClientProcess&, Client& client, ClientRecord&);

QbxStatus QbxCheckTimestamp(ClientProcess&, Client& client, Ring0WaitRecord& record);
QbxStatus QbxWaitForEitherProgress(ClientProcess&, Client& client, TimestampWaitRecord& record);
QbxStatus QbxWaitForFirstProgress(ClientProcess&, Client& client, TimestampWaitRecord& record);
QbxStatus QbxQueryTimestamps(ClientProcess&, Client& client, TimestampQueryRecord& record);

// Whether commands that the client has built still fit the surfaces and its window. Looking changes nothing.
QbxStatus QbxCheckTargets(const Client& client, bool windowMayHaveMoved);
// The visible rectangles of the client's window; nothing when it is bound to none.
std::optional<std::span<const RECT>> QbxClipList(const Client& client);

}  // namespace zrv::disp
