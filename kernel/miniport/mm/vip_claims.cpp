// Claims on VIP devices, and the lock by which the claimants take turns.

#include "kernel/miniport/mm/instance.h"

namespace zrv::mini::mm {
namespace {

using Status = MmClaimStatus;
using Operation = MmClaimOperation;

NTSTATUS Answer(MmClaimRecord& record, Status status, NTSTATUS result = STATUS_SUCCESS) {
  record.status = status;
  return result;
}

NTSTATUS NoDevice(MmClaimRecord& record) { return Answer(record, Status::kFailed, STATUS_NO_SUCH_DEVICE); }

// A claimant starts here: the index that this fills in is what Claim expects along with the id.
// Absent devices never match, and of two with the same id the first is taken.
NTSTATUS Find(const VipPort& vip, MmClaimRecord& record) {
  const auto device = std::ranges::find_if(vip.devices, [&](auto& each) { return each.Is(record.deviceId); });
  if (device == vip.devices.end()) return NoDevice(record);
  record.secondId = device->secondId;
  record.deviceIndex = device - vip.devices.begin();
  return Answer(record, Status::kDone);
}

NTSTATUS Claim(VipPort& vip, MmClaimRecord& record) {
  // The index comes from the caller and is used on the device table in the next step, so the range
  // is checked first.
  if (record.deviceIndex >= kVipDeviceCount) return Answer(record, Status::kRefused, STATUS_INVALID_PARAMETER);
  if (!vip.devices[record.deviceIndex].Is(record.deviceId)) return NoDevice(record);
  // Only the number of claims is limited. One device may be claimed more than once, which is how
  // claimants come to share it.
  if (vip.claims.Full()) return Answer(record, Status::kNoFreeSlot, STATUS_DEVICE_BUSY);
  record.handle = HandleAfter(record.handle, vip.claims);
  record.previousState = MmLockState::kFree;
  vip.claims.Append({record.handle, record.deviceIndex});
  return Answer(record, Status::kDone);
}

NTSTATUS Release(VipPort& vip, MmClaimRecord& record) {
  VipHold* claim = vip.claims.Find(&VipHold::handle, record.handle);
  // Both the handle and the device id have to fit, as when a connection is closed.
  if (!claim || vip.devices[claim->device].id != record.deviceId) return NoDevice(record);
  vip.claims.Remove(claim);
  return Answer(record, Status::kDone);
}

// A lock that is handed over can only be taken over, and any other can only be taken.
Status Acquire(VipDeviceLock& lock, uint32_t handle, bool takingOver) {
  using enum MmLockState;
  // Winning the word comes before looking at the state, so two callers cannot both find the lock
  // free and take it.
  if (lock.word.exchange(true)) return Status::kBusy;
  if (takingOver ? lock.state != kHandedOver : lock.state != kFree && lock.state != kFinished) {
    // The word was set just above and has to be given back, or this failed attempt would leave the
    // lock held.
    lock.word = false;
    return Status::kBusy;
  }
  lock.owner = handle;
  // After a takeover the state stays kHandedOver. The new owner can therefore use kReleaseLock,
  // which expects that state, but neither kFinishLock nor kHandOverLock, which expect kTaken.
  if (!takingOver) lock.state = kTaken;
  return Status::kDone;
}

// The owner is not cleared on the way out; the test of the word is what refuses a second release
// by the same handle.
Status LetGo(VipDeviceLock& lock, uint32_t handle, MmLockState from, MmLockState to) {
  if (!lock.word || lock.state != from || lock.owner != handle) return Status::kRefused;
  // The state is set before the word is cleared, so whoever takes the word next sees the new
  // state.
  lock.state = to;
  lock.word = false;
  return Status::kDone;
}

// This is the way back from kHandedOver to a lock that can be taken normally. It is refused while
// the lock is held.
Status Reset(VipDeviceLock& lock) {
  if (lock.word) return Status::kRefused;
  lock.state = MmLockState::kFree;
  return Status::kDone;
}

}  // namespace

NTSTATUS MmClaimDevice(void* instance, MmClaimRecord* record) {
  if (!instance || !record) return STATUS_INVALID_PARAMETER;
  MmInstance& mm = InstanceAt(instance);
  if (!IsVipUsable(mm)) return Answer(*record, Status::kFailed, STATUS_INVALID_PARAMETER);
  switch (record->operation) {
    case Operation::kFind: return Find(mm.vip, *record);
    case Operation::kClaim: return Claim(mm.vip, *record);
    case Operation::kRelease: return Release(mm.vip, *record);
    default: return Answer(*record, Status::kRefused, STATUS_INVALID_PARAMETER);
  }
}

NTSTATUS MmDeviceLock(void* instance, MmClaimRecord* record) {
  using enum MmLockState;
  if (!instance || !record) return STATUS_INVALID_PARAMETER;
  VipPort& vip = InstanceAt(instance).vip;
  const uint32_t handle = record->handle;
  // A handle of a current claim is required, whichever device it is for: the port has a single
  // lock.
  if (!vip.claims.Find(&VipHold::handle, handle)) return Answer(*record, Status::kFailed, STATUS_INVALID_PARAMETER);

  VipDeviceLock& lock = vip.deviceLock;
  // This is read before the operation, so the caller learns the state it found even if the
  // operation is refused.
  record->previousState = lock.state;
  switch (record->operation) {
    case Operation::kTakeLock: return Answer(*record, Acquire(lock, handle, false));
    case Operation::kTakeOverLock: return Answer(*record, Acquire(lock, handle, true));
    case Operation::kFinishLock: return Answer(*record, LetGo(lock, handle, kTaken, kFinished));
    case Operation::kHandOverLock: return Answer(*record, LetGo(lock, handle, kTaken, kHandedOver));
    case Operation::kReleaseLock: return Answer(*record, LetGo(lock, handle, kHandedOver, kHandedOver));
    case Operation::kResetLock: return Answer(*record, Reset(lock));
    case Operation::kQueryLock: record->lockWord = lock.word; return Answer(*record, Status::kDone);
    default: return Answer(*record, Status::kRefused, STATUS_INVALID_PARAMETER);
  }
}

}  // namespace zrv::mini::mm
