#include "kernel/display/escapes/qbx_packets.h"

#include "common/qbx_ring.h"
#include "kernel/display/escapes/memory_packets.h"
#include "kernel/display/qbx/direct_ring.h"
#include "kernel/display/qbx/qbx.h"

namespace zrv::disp {
namespace {

// Runs a service on the client that its record names, and returns the record if the sender has room for it.
template <typename Record, QbxStatus (*Service)(ClientProcess&, Client&, Record&)>
QbxStatus ServeClient(const Call& call) {
  auto record = call.Request<Record>();
  Client* client = call.process.clients.Find(&Client::handle, record.client);
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  const QbxStatus status = Service(call.process, *client, record);
  if (call.output.size() >= sizeof record) call.Reply(record);
  return status;
}

template <typename Record, QbxStatus (*Service)(ClientProcess&, Client&, Record&)>
constexpr Function<QbxStatus> InAndOut(uint32_t code) {
  return {code, sizeof(Record), sizeof(Record), ServeClient<Record, Service>};
}

template <typename Record, QbxStatus (*Service)(ClientProcess&, Client&, Record&)>
constexpr Function<QbxStatus> In(uint32_t code) {
  return {code, sizeof(Record), 0, ServeClient<Record, Service>};
}

QbxStatus CheckVersion(const Call& call) {
  const auto version = call.Request<uint32_t>();
  if (version == KIF_INTERFACE_VERSION) return KIF_STATUS_OK;
  return version < KIF_INTERFACE_VERSION ? KIF_STATUS_CLIENT_TOO_OLD : KIF_STATUS_CLIENT_TOO_NEW;
}

// Invites contexts to the direct ring on the boards whose hardware layer can write it.
uint32_t MemoryWord(const Adapter& adapter) {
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
  const QbxStatus status = QbxUpdateContext(*client, record, call.output.subspan(kContextUpdateClipOffset));
  if (status == KIF_STATUS_OK) call.Reply(record);
  return status;
}

constexpr Function<QbxStatus> kFunctions[] = {
    InAndOut<SubmissionRecord, QbxSubmitBuffer>(ZRV_PKT_QBX_SUBMIT_BUFFER),
    InAndOut<SubmissionRecord, QbxAcquireBuffer>(ZRV_PKT_QBX_ACQUIRE_BUFFER),
    InAndOut<SubmissionRecord, QbxReleaseBuffer>(ZRV_PKT_QBX_RELEASE_BUFFER),
    In<Ring0WaitRecord, QbxCheckTimestamp>(ZRV_PKT_QBX_WAIT_RING0_TIMESTAMP),
    In<TimestampWaitRecord, QbxWaitForEitherProgress>(ZRV_PKT_QBX_WAIT_TIMESTAMP),
    In<TimestampWaitRecord, QbxWaitForFirstProgress>(ZRV_PKT_QBX_WAIT_TIMESTAMP_ALT),
    InAndOut<TimestampQueryRecord, QbxQueryTimestamps>(ZRV_PKT_QBX_QUERY_TIMESTAMPS),
    InAndOut<WindowBindRecord, QbxBindWindow>(ZRV_PKT_QBX_BIND_WINDOW),
    In<ClientRecord, QbxUnbindWindow>(ZRV_PKT_QBX_UNBIND_WINDOW),
    In<ClientRecord, QbxDestroyClient>(ZRV_PKT_QBX_DESTROY_CONTEXT),
    InAndOut<RingLockRecord, QbxRegisterRingLock>(ZRV_PKT_QBX_REGISTER_LOCK_EVENT),
    {ZRV_PKT_QBX_UPDATE_CONTEXT, sizeof(ContextUpdateRecord), kContextUpdateClipOffset, UpdateContext},
    {ZRV_PKT_QBX_CHECK_VERSION, sizeof(uint32_t), 0, CheckVersion},
    {ZRV_PKT_QBX_QUERY_CAPS, sizeof(QbxCapsRecord), sizeof(QbxCapsRecord), QueryCaps},
    {ZRV_PKT_QBX_CREATE_CONTEXT, 0, sizeof(uint32_t), CreateClient},
    {ZRV_PKT_QBX_SYNC_RINGS, 0, 0, SyncRings},
};

const Function<QbxStatus>* FindQbxFunction(uint32_t function) {
  const auto* row = FindFunction(kFunctions, function);
  return row != nullptr ? row : DdFindMemoryPacket(function);
}

}  // namespace

bool DdIsQbxPacket(uint32_t function) { return IsQbxPacket(function); }

bool DdServesQbxPacket(uint32_t function) { return FindQbxFunction(function) != nullptr; }

QbxStatus DdServeQbxPacket(const Call& call, uint32_t function) {
  const auto* row = FindQbxFunction(function);
  if (row == nullptr) return KIF_STATUS_UNSUPPORTED;
  if (call.input.size() < row->inputBytes) return KIF_STATUS_BAD_ARGUMENT;
  if (call.output.size() < row->outputBytes) return KIF_STATUS_REPLY_TOO_SMALL;
  return row->serve(call);
}

}  // namespace zrv::disp
