/*
 * Serves the client packets of the command manager, and passes any other function to the memory
 * packet table. One macro list yields both the handler declarations and the rows of kFunctions, so
 * a packet added to the list needs a handler here or the build fails. DdServeQbxPacket finds the
 * row, checks both buffer sizes against it, and only then calls the handler. Most handlers go
 * through ServeClient, which turns the client handle in the record into a Client of the calling
 * process.
 */
#include "kernel/display/escapes/qbx_packets.h"

#include <algorithm>

#include "common/qbx_ring.h"
#include "kernel/display/escapes/memory_packets.h"
#include "kernel/display/qbx/direct_ring.h"
#include "kernel/display/qbx/qbx.h"

namespace zrv::disp {
namespace {

#define ZRV_QBX_PACKET_HANDLER(name, code, serve, ...) QbxStatus serve(const Call& call);
ZRV_QBX_PACKETS(ZRV_QBX_PACKET_HANDLER)
#undef ZRV_QBX_PACKET_HANDLER

// Runs a service on the client that its record names, and returns the record if the sender has room for it.
template <typename Record>
QbxStatus ServeClient(const Call& call, QbxStatus (*service)(ClientProcess&, Client&, Record&)) {
  // This is a copy that the service may change, so the caller's input stays as it was. Its size
  // was checked against the row before the handler ran.
  auto record = call.Request<Record>();
  Client* client = call.process.clients.Find(&Client::handle, record.client);
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  const QbxStatus status = service(call.process, *client, record);
  // The record goes back whatever the status is, so a failing service can still report through it.
  // A sender with too little room gets the status alone.
  if (call.output.size() >= sizeof record) call.Reply(record);
  return status;
}

QbxStatus AcquireBuffer(const Call& call) { return ServeClient(call, QbxAcquireBuffer); }
QbxStatus ReleaseBuffer(const Call& call) { return ServeClient(call, QbxReleaseBuffer); }
QbxStatus SubmitBuffer(const Call& call) { return ServeClient(call, QbxSubmitBuffer); }
QbxStatus WaitRing0Timestamp(const Call& call) { return ServeClient(call, QbxCheckTimestamp); }
QbxStatus WaitTimestamp(const Call& call) { return ServeClient(call, QbxWaitForEitherProgress); }
QbxStatus WaitFirstTimestamp(const Call& call) { return ServeClient(call, QbxWaitForFirstProgress); }
QbxStatus QueryTimestamps(const Call& call) { return ServeClient(call, QbxQueryTimestamps); }
QbxStatus BindWindow(const Call& call) { return ServeClient(call, QbxBindWindow); }
QbxStatus UnbindWindow(const Call& call) { return ServeClient(call, QbxUnbindWindow); }
QbxStatus DestroyClient(const Call& call) { return ServeClient(call, QbxDestroyClient); }
QbxStatus RegisterLockEvent(const Call& call) { return ServeClient(call, QbxRegisterRingLock); }

QbxStatus CheckVersion(const Call& call) {
  const auto version = call.Request<uint32_t>();
  if (version == KIF_INTERFACE_VERSION) return KIF_STATUS_OK;
  return version < KIF_INTERFACE_VERSION ? KIF_STATUS_CLIENT_TOO_OLD : KIF_STATUS_CLIENT_TOO_NEW;
}

// Invites contexts to the direct ring on the boards whose hardware layer can write it.
uint32_t MemoryWord(const Adapter& adapter) {
  // Zero tells the client that there is no direct ring to use. The size includes memory that is
  // not mapped, and the shift turns bytes into megabytes: 134217728 >> 20 is 128.
  if (adapter.record.ChipFamily != Family::k8) return 0;
  switch (adapter.apertures.BoardMemoryBytes() >> 20) {
    case 128: return QbxCapsRecord::kDirectRingMemory128;
    case 256: return QbxCapsRecord::kDirectRingMemory256;
    default: return 0;
  }
}

QbxStatus QueryCaps(const Call& call) {
  call.Reply(QbxCapsRecord{
      .flags = QbxCapsRecord::kExtendedInterface | QbxCapsRecord::kMemoryServices | QbxCapsRecord::kClipsToWindow,
      .deviceValue = call.adapter.record.ChipRevision,
      .heapFlags = QbxCapsRecord::kHeapAvailable | QbxCapsRecord::kHeapIsShared,
      .memoryWord = MemoryWord(call.adapter)});
  return KIF_STATUS_OK;
}

QbxStatus CreateClient(const Call& call) {
  const Client* client = call.process.clients.Add(call.adapter, call.adapter.NewHandle());
  if (client == nullptr) return KIF_STATUS_FAILED;
  call.Reply(client->handle);
  return KIF_STATUS_OK;
}

QbxStatus SyncRings(const Call& call) { return call.adapter.ring.WaitForIdle() ? KIF_STATUS_OK : KIF_STATUS_TIMEOUT; }

QbxStatus UpdateContext(const Call& call) {
  auto record = call.Request<ContextUpdateRecord>();
  Client* client = call.process.clients.Find(&Client::handle, record.client);
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  // The service writes clip data straight into the output behind the record, while the record
  // itself is copied in afterwards, and only on success. subspan does not check its offset, so the
  // row's reply size must be at least kContextUpdateClipOffset.
  const QbxStatus status = QbxUpdateContext(*client, record, call.output.subspan(kContextUpdateClipOffset));
  if (status == KIF_STATUS_OK) call.Reply(record);
  return status;
}

// The list gives the handler before the sizes, but a row takes it last.
#define ZRV_QBX_PACKET_ROW(name, code, serve, payload, reply) {name, payload, reply, serve},
constexpr Function<QbxStatus> kFunctions[] = {ZRV_QBX_PACKETS(ZRV_QBX_PACKET_ROW)};
#undef ZRV_QBX_PACKET_ROW

// A lookup answers a single row, so a second row with the same code could not be told from the
// first.
static_assert(HasDistinctCodes(kFunctions));
static_assert(std::ranges::all_of(kFunctions, [](const auto& row) { return QbxGroupOf(row.code) == kQbxClientGroup; }));

const Function<QbxStatus>* FindQbxFunction(uint32_t function) {
  const auto* row = FindFunction(kFunctions, function);
  return row != nullptr ? row : DdFindMemoryPacket(function);
}

}  // namespace

bool DdIsQbxPacket(uint32_t function) { return IsQbxPacket(function); }

bool DdServesQbxPacket(uint32_t function) { return FindQbxFunction(function) != nullptr; }

QbxStatus DdServeQbxPacket(const Call& call, uint32_t function) {
  const auto* row = FindQbxFunction(function);
  // An unknown function is refused before any size is looked at, since the sizes to compare with
  // come from the row. Larger buffers than the row asks for are accepted.
  if (row == nullptr) return KIF_STATUS_UNSUPPORTED;
  if (call.input.size() < row->inputBytes) return KIF_STATUS_BAD_ARGUMENT;
  if (call.output.size() < row->outputBytes) return KIF_STATUS_REPLY_TOO_SMALL;
  return row->serve(call);
}

}  // namespace zrv::disp
