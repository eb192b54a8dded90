/*
 * Carries out QBX client operations by passing each to its KifEscape counterpart with a window DC
 * and the driver's handle. Callers name a client by pointer or, inside a record, by a small number
 * that one shared registry turns back into the pointer. Creating a client enters it in the
 * registry and destroying it takes it out, so a number is good only between the two.
 */
#include "opengl/kernel/device/window_dc_interface.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/escape_interface.h"

namespace zrv::gl {
namespace {

// The clients by number: slot i holds number i + 1.
class ClientNumbers {
 public:
  // Reuses the first empty slot, so the number of a destroyed client comes back: with slots {A,
  // null, C}, the next client gets 2.
  uint32_t Add(WindowDcClient& client) {
    const std::scoped_lock lock(mutex_);
    auto free = std::ranges::find(slots_, nullptr);
    // Growing the vector can move its storage, so the iterator is taken anew from insert.
    if (free == slots_.end()) free = slots_.insert(slots_.end(), nullptr);
    *free = &client;
    return NumberAt(free);
  }

  // Empties the slot instead of erasing it: erasing would shift the later clients and so change
  // numbers already handed out.
  void Remove(const WindowDcClient& client) {
    const std::scoped_lock lock(mutex_);
    if (const auto slot = std::ranges::find(slots_, &client); slot != slots_.end()) *slot = nullptr;
  }

  uint32_t NumberOf(const WindowDcClient& client) {
    const std::scoped_lock lock(mutex_);
    const auto slot = std::ranges::find(slots_, &client);
    return slot != slots_.end() ? NumberAt(slot) : 0;
  }

  // Null for 0, for a number past the last slot and for an emptied slot. The lock covers the
  // lookup only, so the caller must keep the client from being destroyed while it uses the
  // pointer.
  WindowDcClient* Find(uint32_t number) {
    const std::scoped_lock lock(mutex_);
    return number != 0 && number <= slots_.size() ? slots_[number - 1] : nullptr;
  }

 private:
  // Reads slots_ without locking: the caller holds the mutex.
  uint32_t NumberAt(std::vector<WindowDcClient*>::const_iterator slot) const {
    return static_cast<uint32_t>(slot - slots_.begin()) + 1;
  }

  std::mutex mutex_;
  std::vector<WindowDcClient*> slots_;
};

ClientNumbers& Numbers() {
  static ClientNumbers numbers;
  return numbers;
}

// Runs `call` on the client's window DC with the driver's handle in the record's client dword, which it gets back
// afterwards.
template <typename Record, typename Call>
QbxStatus WithDriverClient(Record* record, Call call) {
  if (record == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  const WindowDcClient* client = Numbers().Find(record->client);
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  // Saved before the dword is overwritten and put back whatever the status, so the caller can use
  // the record again. During the call the record holds the driver's handle, so no other thread may
  // use it then.
  const uint32_t number = record->client;
  record->client = client->client;
  const QbxStatus status = call(client->windowDc, record);
  record->client = number;
  return status;
}

// The members not named here keep their defaults, so an installed table still carries the right
// size.
constexpr QbxClientInterfaceV1 kWindowDcInterface{
    .AcquireBuffer = KifWindowDcAcquireBuffer,
    .ReleaseBuffer = KifWindowDcReleaseBuffer,
    .Close = zrvPS,
    .QueryCaps = KifWindowDcQueryCaps,
    .CreateClient = KifWindowDcCreateClient,
    .BindWindow = KifWindowDcBindWindow,
    .SubmitBuffer = KifWindowDcSubmitBuffer,
    .FlushRings = KifWindowDcFlushRings,
    .WaitTimestamp = KifWindowDcWaitTimestamp,
    .DestroyClient = KifWindowDcDestroyClient,
    .UnbindWindow = KifWindowDcUnbindWindow,
    .WaitTimestampFlagged = KifWindowDcWaitTimestampFlagged,
    .WaitTimestampEx = KifWindowDcWaitTimestampEx,
    .QueryTimestamps = KifWindowDcQueryTimestamps,
};

}  // namespace

QbxStatus KifInstallWindowDcInterface(QbxClientInterfaceV1& table, uint32_t version) {
  // The caller sets the size beforehand. A wrong size or version leaves the table as it was, while
  // a failed support check resets its entries to null.
  if (table.size != sizeof table) return KIF_STATUS_BAD_ARGUMENT;
  if (const QbxStatus status = KifCheckInterfaceVersion(version)) return status;

  const QbxStatus status = KifEscapeCheckSupportOnActiveWindow(version);
  table = status == KIF_STATUS_OK ? kWindowDcInterface : QbxClientInterfaceV1{};
  return status;
}

QbxStatus KifEscapeCheckSupportOnActiveWindow(uint32_t version) {
  // Null when the calling thread has no active window; GetWindowDC then gives the DC of the whole
  // screen.
  const HWND window = GetActiveWindow();
  const HDC dc = GetWindowDC(window);
  const QbxStatus status = KifEscapeCheckSupport(dc, version);
  if (dc != nullptr) ReleaseDC(window, dc);
  return status;
}

uint32_t KifWindowDcClientNumber(const WindowDcClient& client) { return Numbers().NumberOf(client); }

QbxStatus KifWindowDcQueryCaps(HDC dc, QbxCapsRecord* record) { return KifEscapeQueryCaps(dc, record); }

QbxStatus KifWindowDcFlushRings(HDC dc) { return KifEscapeFlushRings(dc); }

QbxStatus KifWindowDcCreateClient(HDC dc, WindowDcClient** out) {
  if (out == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  uint32_t handle = 0;
  if (const QbxStatus status = KifEscapeCreateClient(dc, &handle)) return status;

  // For fixed memory LocalLock returns the address itself, and null for a null handle, so the one
  // test below covers both calls.
  const HLOCAL memory = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(WindowDcClient));
  auto* client = static_cast<WindowDcClient*>(LocalLock(memory));
  if (client == nullptr) {
    if (memory != nullptr) LocalFree(memory);
    KifEscapeDestroyClient(dc, handle);
    return KIF_STATUS_FAILED;
  }
  *client = {.windowDc = GetDC(WindowFromDC(dc)), .memory = memory, .client = handle};
  // Registered only when its fields are filled, so a lookup by number cannot find a half-made
  // client.
  Numbers().Add(*client);
  *out = client;
  return KIF_STATUS_OK;
}

QbxStatus KifWindowDcDestroyClient(WindowDcClient* client) {
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  // If the driver refuses, the client stays registered and whole, and the call can be repeated.
  if (const QbxStatus status = KifEscapeDestroyClient(client->windowDc, client->client)) return status;

  // Must come before the memory is freed, or Find could hand out a dangling pointer.
  Numbers().Remove(*client);
  // Both steps run even if the first fails. From here on the client is out of the registry, so it
  // must not be destroyed again, whatever the answer.
  const bool released = ReleaseDC(WindowFromDC(client->windowDc), client->windowDc) == 1;
  const bool freed = LocalFree(client->memory) == nullptr;
  return released && freed ? KIF_STATUS_OK : KIF_STATUS_UNSUPPORTED;
}

QbxStatus KifWindowDcAcquireBuffer(SubmissionRecord* record) {
  return WithDriverClient(record, KifEscapeAcquireBuffer);
}

QbxStatus KifWindowDcReleaseBuffer(SubmissionRecord* record) {
  return WithDriverClient(record, KifEscapeReleaseBuffer);
}

QbxStatus KifWindowDcSubmitBuffer(SubmissionRecord* record) { return WithDriverClient(record, KifEscapeSubmitBuffer); }

QbxStatus KifWindowDcBindWindow(WindowBindRecord* record) { return WithDriverClient(record, KifEscapeBindWindow); }

QbxStatus KifWindowDcQueryTimestamps(TimestampQueryRecord* record) {
  return WithDriverClient(record, KifEscapeQueryTimestamps);
}

// Operations that take a pointer bypass the registry and check for null only: the client must come
// from KifWindowDcCreateClient and not be destroyed yet.
QbxStatus KifWindowDcWaitTimestamp(WindowDcClient* client, Timestamp timestamp) {
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  return KifEscapeWaitTimestamp(client->windowDc, client->client, timestamp);
}

QbxStatus KifWindowDcUnbindWindow(WindowDcClient* client) {
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  return KifEscapeUnbindWindow(client->windowDc, client->client);
}

QbxStatus KifWindowDcWaitTimestampFlagged(WindowDcClient* client, uint32_t flags, Timestamp timestamp) {
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  return KifEscapeWaitTimestampFlagged(client->windowDc, client->client, flags, timestamp);
}

QbxStatus KifWindowDcWaitTimestampEx(WindowDcClient* client, uint32_t flags, Timestamp timestamp) {
  if (client == nullptr) return KIF_STATUS_BAD_ARGUMENT;
  return KifEscapeWaitTimestampEx(client->windowDc, client->client, flags, timestamp);
}

}  // namespace zrv::gl
