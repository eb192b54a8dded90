/*
 * Implements the client table by packets to the display driver, and turns their answers into
 * QbxStatus values. KifInstallEscapeInterface checks the versions and the driver's support before
 * it fills the table with the functions below. They keep no state between calls: what they need
 * comes in the device context and the caller's record, which often receives the reply as well.
 * Submitting and binding can fail because of the driver's view of a window; both then notify it of
 * the window and send their packet once more.
 */
#include "opengl/kernel/device/escape_interface.h"

#include "opengl/kernel/device/packet.h"

namespace zrv::gl {
namespace {

QbxStatus CallQbx(HDC dc, uint32_t function, Payload payload = {}, Reply reply = {}) {
  return DecodeQbxResult(SendPacket(dc, function, payload, reply));
}

// The reply replaces the record.
template <typename Record>
QbxStatus Exchange(HDC dc, uint32_t function, Record* record) {
  if (record == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  return CallQbx(dc, function, PayloadOf(*record), ReplyTo(*record));
}

// Client 0 stands for no client and is refused before a packet is sent. The client is passed apart
// from the payload because some payloads are whole records that contain it.
template <typename Record>
QbxStatus CallForClient(HDC dc, uint32_t function, uint32_t client, const Record& payload) {
  return client == 0 ? KIF_STATUS_BAD_ARGUMENT : CallQbx(dc, function, PayloadOf(payload));
}

QbxStatus AskDriverVersion(HDC dc, uint32_t version) {
  return CallQbx(dc, ZRV_PKT_QBX_CHECK_VERSION, PayloadOf(version));
}

// The discovery packets answer a plain status.
QbxStatus Discover(HDC dc, uint32_t function, Payload payload, Reply reply) {
  const int result = SendPacket(dc, function, payload, reply);
  // These answers do not go through DecodeQbxResult: a negative result such as -1 means that the
  // device is lost, and any other is the status itself. Callers test the status as a condition,
  // which relies on KIF_STATUS_OK being 0.
  return result < 0 ? ZRV_STATUS_DEVICE_LOST : static_cast<QbxStatus>(result);
}

QbxStatus CheckFunction(HDC dc, uint32_t function) {
  return Discover(dc, ZRV_PKT_QUERY_FUNCTION_SUPPORT, PayloadOf(function), {});
}

QbxStatus CheckPacketVersion(HDC dc) {
  uint32_t version = 0;
  if (const QbxStatus status = Discover(dc, ZRV_PKT_QUERY_PACKET_VERSION, {}, ReplyTo(version))) return status;
  // Both ends of the range are accepted.
  return version >= kOldestPacketVersion && version <= kNewestPacketVersion ? KIF_STATUS_OK : KIF_STATUS_FAILED;
}

// Makes the driver track a window that it does not know, or no longer knows.
void NotifyWindow(HDC dc, uint32_t window) { SendEscape(dc, ZRV_ESC_WINDOW_NOTIFY, PayloadOf(window), {}); }

QbxStatus KifEscapeRegisterRingLock(HDC dc, RingLockRecord& record) {
  const EscapePacketHeader header{sizeof record, ZRV_PKT_QBX_REGISTER_LOCK_EVENT};
  return DecodeQbxResult(SendPacket(dc, header, PayloadOf(record), ReplyTo(record)));
}

// The header and the payload cover only the fixed record, while the reply also covers the
// rectangles behind it. The record must therefore stand at the start of a buffer with room for
// record.capacity rectangles, and the capacity must be set before the call.
QbxStatus KifEscapeUpdateContext(HDC dc, ContextUpdateRecord& record) {
  const EscapePacketHeader header{sizeof record, ZRV_PKT_QBX_UPDATE_CONTEXT};
  const Reply reply(reinterpret_cast<std::byte*>(&record), ContextUpdateReplySize(record.capacity));
  return DecodeQbxResult(SendPacket(dc, header, PayloadOf(record), reply));
}

// Close has nothing to do, since the operations hold no resource between calls. Members not named
// here take their defaults, which is why the install function puts the flags back.
constexpr QbxClientInterface kEscapeInterface{
    .AcquireBuffer = KifEscapeAcquireBuffer,
    .ReleaseBuffer = KifEscapeReleaseBuffer,
    .Close = KifEscapeNop,
    .QueryCaps = KifEscapeQueryCaps,
    .CreateClient = KifEscapeCreateClient,
    .BindWindow = KifEscapeBindWindow,
    .SubmitBuffer = KifEscapeSubmitBuffer,
    .FlushRings = KifEscapeFlushRings,
    .WaitTimestamp = KifEscapeWaitTimestamp,
    .DestroyClient = KifEscapeDestroyClient,
    .UnbindWindow = KifEscapeUnbindWindow,
    .WaitTimestampFlagged = KifEscapeWaitTimestampFlagged,
    .WaitTimestampEx = KifEscapeWaitTimestampEx,
    .QueryTimestamps = KifEscapeQueryTimestamps,
    .CallMemoryService = KifEscapeMemoryService,
    .CallRingService = KifEscapeRingService,
};

}  // namespace

// Only an exact match passes; the two failures tell the caller which side is behind.
QbxStatus KifCheckInterfaceVersion(uint32_t version) {
  if (version < KIF_INTERFACE_VERSION) return KIF_STATUS_CLIENT_TOO_OLD;
  return version > KIF_INTERFACE_VERSION ? KIF_STATUS_CLIENT_TOO_NEW : KIF_STATUS_OK;
}

QbxStatus KifInstallEscapeInterface(HDC dc, QbxClientInterface& table, uint32_t version) {
  // A different size means that the caller was built with another layout, so nothing may be
  // written to the table.
  if (table.size != sizeof table) return KIF_STATUS_BAD_ARGUMENT;
  if (const QbxStatus status = KifCheckInterfaceVersion(version)) return status;

  // The flags belong to the caller and have to survive the assignment below, whether it fills the
  // table or empties it.
  const uint32_t flags = table.flags;
  const QbxStatus status = KifEscapeCheckSupport(dc, version);
  table = status == KIF_STATUS_OK ? kEscapeInterface : QbxClientInterface{};
  table.flags = flags;
  return status;
}

// Asks whether the driver knows the version packet before AskDriverVersion sends it. The wait
// packet is tested as well, because KifEscapeWaitTimestamp depends on it. The first failure ends
// the checks and is the answer.
QbxStatus KifEscapeCheckSupport(HDC dc, uint32_t version) {
  if (const QbxStatus status = CheckFunction(dc, ZRV_PKT_QBX_CHECK_VERSION)) return status;
  if (const QbxStatus status = CheckPacketVersion(dc)) return status;
  if (const QbxStatus status = CheckFunction(dc, ZRV_PKT_QBX_WAIT_RING0_TIMESTAMP)) return status;
  return AskDriverVersion(dc, version);
}

QbxStatus KifEscapeNop(HDC) { return KIF_STATUS_OK; }

// The version is checked again here and at client creation, in case the driver has been replaced.
QbxStatus KifEscapeQueryCaps(HDC dc, QbxCapsRecord* record) {
  if (record == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  if (const QbxStatus status = AskDriverVersion(dc, KIF_INTERFACE_VERSION)) return status;
  return Exchange(dc, ZRV_PKT_QBX_QUERY_CAPS, record);
}

// The caller's variable is written only on success. Any failure of the version check is reported
// as KIF_STATUS_NO_INTERFACE, whatever its own status was.
QbxStatus KifEscapeCreateClient(HDC dc, uint32_t* client) {
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  if (AskDriverVersion(dc, KIF_INTERFACE_VERSION) != KIF_STATUS_OK) return KIF_STATUS_NO_INTERFACE;
  uint32_t handle = 0;
  const QbxStatus status = Exchange(dc, ZRV_PKT_QBX_CREATE_CONTEXT, &handle);
  if (status == KIF_STATUS_OK) *client = handle;
  return status;
}

QbxStatus KifEscapeDestroyClient(HDC dc, uint32_t client) {
  return CallForClient(dc, ZRV_PKT_QBX_DESTROY_CONTEXT, client, client);
}

QbxStatus KifEscapeAcquireBuffer(HDC dc, SubmissionRecord* record) {
  return Exchange(dc, ZRV_PKT_QBX_ACQUIRE_BUFFER, record);
}

QbxStatus KifEscapeReleaseBuffer(HDC dc, SubmissionRecord* record) {
  return Exchange(dc, ZRV_PKT_QBX_RELEASE_BUFFER, record);
}

QbxStatus KifEscapeSubmitBuffer(HDC dc, SubmissionRecord* record) {
  const QbxStatus status = Exchange(dc, ZRV_PKT_QBX_SUBMIT_BUFFER, record);
  // Only a changed window is worth another try. The driver is asked which window it has for the
  // client, is notified of it, and gets the buffer again; the second answer is final, so this
  // cannot loop.
  if (status != KIF_STATUS_WINDOW_CHANGED) return status;

  TimestampQueryRecord query{.flags = TimestampQueryRecord::kWantWindow, .client = record->client};
  if (const QbxStatus failure = KifEscapeQueryTimestamps(dc, &query)) return failure;
  NotifyWindow(dc, query.window);
  return Exchange(dc, ZRV_PKT_QBX_SUBMIT_BUFFER, record);
}

// Unlike a submission, a binding is tried again after any failure, because the driver may not be
// tracking the window yet. The flag set here remains in the caller's record.
QbxStatus KifEscapeBindWindow(HDC dc, WindowBindRecord* record) {
  if (record == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  record->flags |= WindowBindRecord::kSetByClient;
  if (Exchange(dc, ZRV_PKT_QBX_BIND_WINDOW, record) == KIF_STATUS_OK) return KIF_STATUS_OK;
  NotifyWindow(dc, record->window);
  return Exchange(dc, ZRV_PKT_QBX_BIND_WINDOW, record);
}

QbxStatus KifEscapeUnbindWindow(HDC dc, uint32_t client) {
  return CallForClient(dc, ZRV_PKT_QBX_UNBIND_WINDOW, client, client);
}

QbxStatus KifEscapeFlushRings(HDC dc) { return CallQbx(dc, ZRV_PKT_QBX_SYNC_RINGS); }

QbxStatus KifEscapeWaitTimestamp(HDC dc, uint32_t client, Timestamp timestamp) {
  return CallForClient(dc, ZRV_PKT_QBX_WAIT_RING0_TIMESTAMP, client, Ring0WaitRecord{client, timestamp});
}

QbxStatus KifEscapeWaitTimestampFlagged(HDC dc, uint32_t client, uint32_t flags, Timestamp timestamp) {
  return CallForClient(dc, ZRV_PKT_QBX_WAIT_TIMESTAMP, client, TimestampWaitRecord{client, flags, timestamp});
}

// Takes the same record as KifEscapeWaitTimestampFlagged and differs only in the packet.
QbxStatus KifEscapeWaitTimestampEx(HDC dc, uint32_t client, uint32_t flags, Timestamp timestamp) {
  return CallForClient(dc, ZRV_PKT_QBX_WAIT_TIMESTAMP_ALT, client, TimestampWaitRecord{client, flags, timestamp});
}

QbxStatus KifEscapeQueryTimestamps(HDC dc, TimestampQueryRecord* record) {
  return Exchange(dc, ZRV_PKT_QBX_QUERY_TIMESTAMPS, record);
}

// The pointers carry no size, so the lengths come from the service's entry, and the caller's
// buffers must be at least that long. A null pointer is accepted where the entry's length is 0.
QbxStatus KifEscapeMemoryService(HDC dc, MemoryService service, const void* request, void* reply) {
  const MemoryServiceInfo* info = FindMemoryService(service);
  if (info == nullptr) return KIF_STATUS_UNKNOWN_SERVICE;
  if ((info->requestBytes != 0 && request == nullptr) || (info->replyBytes != 0 && reply == nullptr)) {
    return KIF_STATUS_BAD_ARGUMENT;
  }
  return CallQbx(dc, info->packet, {static_cast<const std::byte*>(request), info->requestBytes},
                 {static_cast<std::byte*>(reply), info->replyBytes});
}

// The service decides what type the record is taken for, so a mismatch between the two is not
// noticed here. For kUpdateContext the record needs its rectangle space behind it.
QbxStatus KifEscapeRingService(HDC dc, RingService service, void* record) {
  if (record == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  switch (service) {
    case RingService::kRegisterLock: return KifEscapeRegisterRingLock(dc, *static_cast<RingLockRecord*>(record));
    case RingService::kUpdateContext: return KifEscapeUpdateContext(dc, *static_cast<ContextUpdateRecord*>(record));
  }
  // Reached only by a value outside the two services.
  return KIF_STATUS_UNSUPPORTED;
}

}  // namespace zrv::gl
