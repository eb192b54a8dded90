// QBX, zrvdisp's command and memory manager, as its clients see it: packet codes, statuses, and the records of clients,
// command buffers, windows and timestamps. The direct ring is in qbx_ring.h, the memory services in qbx_memory.h.
#pragma once

#include <array>
#include <compare>
#include <cstdint>

#include "common/address32.h"
#include "common/escape.h"

namespace zrv {

inline constexpr uint32_t KIF_INTERFACE_VERSION = 0x11001;

// The client packets, one row each: the name and code, the display driver's handler, the shortest payload and the
// shortest reply that the handler may rely on. They answer their QbxStatus XOR ZRV_QBX_RESULT_XOR. The codes below and
// the driver's table are both made from this list; the records of the direct ring are in qbx_ring.h.
// clang-format off
#define ZRV_QBX_PACKETS(X)                                                                                                \
  /* The payload is the client's interface version. */                                                                  \
  X(ZRV_PKT_QBX_CHECK_VERSION, 0x600300, CheckVersion, kPayloadOf<uint32_t>, kNoReply)                                   \
  X(ZRV_PKT_QBX_ACQUIRE_BUFFER, 0x600301, AcquireBuffer, kPayloadOf<SubmissionRecord>, kReplyOf<SubmissionRecord>)       \
  X(ZRV_PKT_QBX_RELEASE_BUFFER, 0x600302, ReleaseBuffer, kPayloadOf<SubmissionRecord>, kReplyOf<SubmissionRecord>)       \
  X(ZRV_PKT_QBX_SUBMIT_BUFFER, 0x600303, SubmitBuffer, kPayloadOf<SubmissionRecord>, kReplyOf<SubmissionRecord>)         \
  X(ZRV_PKT_QBX_WAIT_RING0_TIMESTAMP, 0x600304, WaitRing0Timestamp, kPayloadOf<Ring0WaitRecord>, kNoReply)               \
  /* Either of a ring's two progress timestamps counts, and then only the first. */                                     \
  X(ZRV_PKT_QBX_WAIT_TIMESTAMP, 0x600305, WaitTimestamp, kPayloadOf<TimestampWaitRecord>, kNoReply)                      \
  X(ZRV_PKT_QBX_WAIT_TIMESTAMP_ALT, 0x600306, WaitFirstTimestamp, kPayloadOf<TimestampWaitRecord>, kNoReply)             \
  X(ZRV_PKT_QBX_QUERY_CAPS, 0x600307, QueryCaps, kPayloadOf<QbxCapsRecord>, kReplyOf<QbxCapsRecord>)                     \
  /* Senders give a zero dword, which is not read. The reply is the new client. */                                      \
  X(ZRV_PKT_QBX_CREATE_CONTEXT, 0x600308, CreateClient, kNoPayload, kReplyOf<uint32_t>)                                  \
  /* The payload of the next and of unbinding is the client. */                                                         \
  X(ZRV_PKT_QBX_DESTROY_CONTEXT, 0x600309, DestroyClient, kPayloadOf<uint32_t>, kNoReply)                                \
  X(ZRV_PKT_QBX_SYNC_RINGS, 0x60030B, SyncRings, kNoPayload, kNoReply)                                                   \
  X(ZRV_PKT_QBX_BIND_WINDOW, 0x60030C, BindWindow, kPayloadOf<WindowBindRecord>, kReplyOf<WindowBindRecord>)             \
  X(ZRV_PKT_QBX_UNBIND_WINDOW, 0x60030D, UnbindWindow, kPayloadOf<uint32_t>, kNoReply)                                   \
  X(ZRV_PKT_QBX_QUERY_TIMESTAMPS, 0x60030E, QueryTimestamps, kPayloadOf<TimestampQueryRecord>,                           \
    kReplyOf<TimestampQueryRecord>)                                                                                      \
  /* The direct ring (qbx_ring.h). The reply of a context update is its record and then the window's clip list. */     \
  X(ZRV_PKT_QBX_REGISTER_LOCK_EVENT, 0x6003F0, RegisterLockEvent, kPayloadOf<RingLockRecord>, kReplyOf<RingLockRecord>)  \
  X(ZRV_PKT_QBX_UPDATE_CONTEXT, 0x6003F2, UpdateContext, kPayloadOf<ContextUpdateRecord>, kContextUpdateClipOffset)
// clang-format on

ZRV_QBX_PACKETS(ZRV_PACKET_CODE)

// A packet's group is all but its low byte: QBX's client packets above, and its memory services (qbx_memory.h).
inline constexpr uint32_t kQbxClientGroup = 0x6003;
inline constexpr uint32_t kQbxMemoryGroup = 0x6004;
constexpr uint32_t QbxGroupOf(uint32_t code) { return code >> 8; }
constexpr bool IsQbxPacket(uint32_t code) {
  return QbxGroupOf(code) == kQbxClientGroup || QbxGroupOf(code) == kQbxMemoryGroup;
}

inline constexpr uint32_t ZRV_QBX_RESULT_XOR = 0x7FFFFFFF;

enum QbxStatus : uint32_t {
  KIF_STATUS_OK = 0,
  KIF_STATUS_FAILED = 1,
  KIF_STATUS_UNSUPPORTED = 2,
  KIF_STATUS_SURFACE_LOST = 3,
  KIF_STATUS_NO_DIRECT_RING = 4,
  KIF_STATUS_REFUSED = 5,
  KIF_STATUS_WINDOW_MOVED = 6,
  KIF_STATUS_NO_INTERFACE = 0x20,
  KIF_STATUS_CLIENT_TOO_NEW = 0x30,
  KIF_STATUS_CLIENT_TOO_OLD = 0x40,
  KIF_STATUS_UNKNOWN_SERVICE = 108,
  KIF_STATUS_TOO_MANY_BUFFERS = 160,
  KIF_STATUS_RETRY = 256,
  KIF_STATUS_BAD_ARGUMENT = 0x1000,
  KIF_STATUS_NOT_YET = 0x10000,
  KIF_STATUS_NO_DMA_BUFFER = 0x40000,
  KIF_STATUS_WINDOW_CHANGED = 0x400000,
  KIF_STATUS_PRIMARY_BUSY = 0x800000,
  KIF_STATUS_TIMEOUT = 0x4000000,
  KIF_STATUS_REPLY_TOO_SMALL = 0x9000000,
  ZRV_STATUS_DEVICE_LOST = 0x7FFFFFFF,  // Never sent: what a failed escape decodes to.

  // From the memory services only.
  KIF_STATUS_NO_LOCAL_MEMORY = 10,
  KIF_STATUS_NO_AGP_MEMORY = 11,
  KIF_STATUS_NO_COMPRESSED_AREA = 14,
  KIF_STATUS_NO_HIERARCHICAL_AREA = 15,
  KIF_STATUS_NO_TILED_VIEW = 17,
  KIF_STATUS_UNKNOWN_BLOCK = 200,
  KIF_STATUS_NOT_RESIDENT = 202,  // From an allocation: the heap is busy.
  KIF_STATUS_BAD_TILING = 203,
  KIF_STATUS_BLOCK_LOST = 205,
};

constexpr int EncodeQbxResult(QbxStatus status) { return static_cast<int>(status ^ ZRV_QBX_RESULT_XOR); }

constexpr QbxStatus DecodeQbxResult(int escapeResult) {
  if (escapeResult <= 0) return ZRV_STATUS_DEVICE_LOST;
  return static_cast<QbxStatus>(static_cast<uint32_t>(escapeResult) ^ ZRV_QBX_RESULT_XOR);
}

// Numbers the submissions of an adapter from 1; 0 is "none".
using Timestamp = uint64_t;

// A timestamp inside a record, where only dword alignment can be counted on.
struct WireTimestamp {
  uint32_t low = 0;
  uint32_t high = 0;

  constexpr WireTimestamp() = default;
  constexpr WireTimestamp(Timestamp value)  // NOLINT(google-explicit-constructor)
      : low(static_cast<uint32_t>(value)), high(static_cast<uint32_t>(value >> 32)) {}
  constexpr operator Timestamp() const { return Timestamp{high} << 32 | low; }  // NOLINT(google-explicit-constructor)
};

struct QbxCapsRecord {
  // flags
  static constexpr uint32_t kNoRetryPause = 1u << 1;
  static constexpr uint32_t kSeparateDataPool = 1u << 8;
  static constexpr uint32_t kExtendedInterface = 1u << 17;
  static constexpr uint32_t kGuardsPrimarySurface = 1u << 19;
  static constexpr uint32_t kMemoryServices = 1u << 21;
  static constexpr uint32_t kClipsToWindow = 1u << 24;
  // With kExtendedInterface: a fresh window buffer is submitted with SubmissionRecord::kFreshUnderCapability25 or 27.
  static constexpr uint32_t kFreshBufferMark25 = 1u << 25;
  static constexpr uint32_t kFreshBufferMark27 = 1u << 27;
  static constexpr uint32_t kDataPoolNeedsRing = 1u << 28;
  // heapFlags
  static constexpr uint32_t kHeapAvailable = 1u << 2;
  static constexpr uint32_t kHeapIsShared = 1u << 3;
  // memoryWord: the boards on which contexts use the direct ring unless told otherwise.
  static constexpr uint32_t kDirectRingMemory128 = 0x98000128;
  static constexpr uint32_t kDirectRingMemory256 = 0x98000256;

  uint32_t size = sizeof(QbxCapsRecord);
  uint32_t flags = 0;
  std::array<uint32_t, 3> reserved2{};
  uint32_t deviceValue = 0;
  std::array<uint32_t, 2> reserved6{};
  uint32_t heapFlags = 0;
  uint32_t memoryWord = 0;
  std::array<uint32_t, 2> reserved10{};
};
static_assert(sizeof(QbxCapsRecord) == 48);

// Acquires, submits or releases one command buffer.
struct SubmissionRecord {
  static constexpr uint32_t kKeepBuffer = 0x1;          // Submit: the buffer stays the client's.
  static constexpr uint32_t kFreeAfterTimestamp = 0x8;  // Release: once the engine has passed `timestamp`.
  static constexpr uint32_t kDeferredFreeBits = 0xC;
  static constexpr uint32_t kStampWhenCompleted = 0x800;  // Submit: write the second progress timestamp.
  static constexpr uint32_t kStampWhenRead = 0x1000;      // Submit: write the first progress timestamp.
  static constexpr uint32_t kAlternativePool = 0x2000;    // Acquire: a vertex-data buffer from the second pool.
  static constexpr uint32_t kDataBuffer = 0x4000;         // Acquire: a vertex-data buffer, never submitted.
  static constexpr uint32_t kMayWait = 0x10000;           // Acquire: the driver may wait for space.
  static constexpr uint32_t kWritesPrimary = 0x40000;
  static constexpr uint32_t kClipToWindow = 0x200000;
  static constexpr uint32_t kResubmission = 0x400000;  // After KIF_STATUS_SURFACE_LOST.
  // Submit: a fresh command buffer of a client with a bound window, on a driver with capability bit 25 or 27.
  static constexpr uint32_t kFreshUnderCapability25 = 0x1000000;
  static constexpr uint32_t kFreshUnderCapability27 = 0x2000000;
  static constexpr uint32_t kWaitForRetrace = 0x4000000;
  static constexpr uint32_t kReportWindowMoves = 0x10000000;

  uint32_t size = sizeof(SubmissionRecord);
  uint32_t flags = 0;
  uint32_t client = 0;
  uint32_t handle = 0;         // In, for submit and release.
  uint32_t grantedHandle = 0;  // Out, from acquire.
  uint32_t bytes = 0;          // Acquire: requested, then granted. Submit: used; 0 retires the buffer unexecuted.
  WireTimestamp timestamp{};   // Acquire: the engine's progress. Submit: this submission's.
  Address32<uint32_t> cpuAddress{};
  uint32_t gpuAddress = 0;
  int32_t originX = 0;  // Direct submission only.
  int32_t originY = 0;
  std::array<uint32_t, 4> reserved{};
};
static_assert(sizeof(SubmissionRecord) == 64);

inline constexpr uint32_t kCommandBufferGranularity = 4096;
inline constexpr uint32_t kMaxBuffersPerClient = 50;

struct WindowBindRecord {
  static constexpr uint32_t kSetByClient = 0x100000;
  static constexpr uint32_t kOverlay = 0x8000000;

  uint32_t size = sizeof(WindowBindRecord);
  uint32_t flags = 0;
  uint32_t client = 0;
  uint32_t window = 0;
  std::array<uint32_t, 4> reserved{};
};
static_assert(sizeof(WindowBindRecord) == 32);

struct Ring0WaitRecord {
  uint32_t client = 0;
  WireTimestamp timestamp{};
};
static_assert(sizeof(Ring0WaitRecord) == 12);

struct TimestampWaitRecord {
  static constexpr uint32_t kRing0 = 0x200;  // Also meant when no ring is named.
  static constexpr uint32_t kRing1 = 0x400;
  static constexpr uint32_t kBlock = 0x10000;  // Without it the driver checks once.

  uint32_t client = 0;
  uint32_t flags = 0;
  WireTimestamp timestamp{};
};
static_assert(sizeof(TimestampWaitRecord) == 16);

struct TimestampQueryRecord {
  static constexpr uint32_t kWantWindow = 0x8000;

  uint32_t size = sizeof(TimestampQueryRecord);
  uint32_t flags = 0;
  uint32_t client = 0;
  uint32_t reserved3 = 0;
  WireTimestamp progress{};  // Out.
  uint32_t window = 0;       // Out, with kWantWindow: the window bound to the client.
  uint32_t reserved7 = 0;
};
static_assert(sizeof(TimestampQueryRecord) == 32);

}  // namespace zrv
