// The devices on the VIP bus: connections to them, streams to and from their FIFOs, and the claims by which two
// capture drivers share one.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "kernel/miniport/mm/bounded_list.h"
#include "kernel/miniport/mm/bus_master.h"
#include "kernel/miniport/mm/client_interfaces.h"

namespace zrv::mini::mm {

inline constexpr uint32_t kVipDeviceCount = 4;
inline constexpr uint32_t kStreamsPerDevice = 3;
inline constexpr uint32_t kStreamCopySize = 51200;
inline constexpr uint32_t kLastFifo = 16;

struct VipIdentity {
  uint32_t id = 0;
  uint32_t secondId = 0;

  bool IsPresent() const { return static_cast<uint16_t>(id) != 0; }
  bool Is(uint32_t deviceId) const { return IsPresent() && id == deviceId; }
};

// A connection or a claim.
struct VipHold {
  uint32_t handle;
  uint32_t device;
  bool wantsInterrupt = false;
};

struct VipStream {
  enum class State { kFree, kRunning, kFinished, kStopped };

  State state = State::kFree;
  MmInstance* instance = nullptr;
  uint32_t handle = 0;  // That of its bus-master transfer.
  uint32_t channel = 0;
  uint32_t byteCount = 0;
  MmStreamRoutine completion = nullptr;
  void* context = nullptr;
  std::span<uint8_t> copy;
};

struct VipDeviceLock {
  std::atomic<bool> word;
  uint32_t owner = 0;
  MmLockState state = MmLockState::kFree;
};

struct VipPort {
  uint32_t capabilities = 0;
  uint32_t divider = 0;
  std::atomic<bool> inUse;
  std::array<VipIdentity, kVipDeviceCount> devices;
  BoundedList<VipHold, 6> connections;
  Subscription interrupt;

  SpinLock streamLock;
  std::array<VipStream, kVipDeviceCount * kStreamsPerDevice> streams;
  std::array<uint32_t, kVipChannelCount> streamsOnChannel{};

  BoundedList<VipHold, 4> claims;
  VipDeviceLock deviceLock;
};

// Switches the unit off when the board has no usable port.
void StartVipPort(MmInstance& mm);
bool IsVipUsable(const MmInstance& mm);

NTSTATUS MmDeviceQuery(void* instance, MmDeviceRecord* record);
NTSTATUS MmDeviceTransfer(void* instance, MmDeviceRecord* record);
NTSTATUS MmClaimDevice(void* instance, MmClaimRecord* record);
NTSTATUS MmDeviceLock(void* instance, MmClaimRecord* record);

// ---- Among the unit's own files ----

inline NTSTATUS Answer(MmDeviceRecord& record, MmDeviceStatus status, NTSTATUS result = STATUS_SUCCESS) {
  record.status = status;
  return result;
}

inline NTSTATUS Refuse(MmDeviceRecord& record) {
  return Answer(record, MmDeviceStatus::kRefused, STATUS_INVALID_PARAMETER);
}

// A new handle follows the one that its caller passes in.
template <size_t Capacity>
uint32_t HandleAfter(uint32_t previous, BoundedList<VipHold, Capacity>& inUse) {
  constexpr uint32_t kFirstHandle = 105;
  uint32_t handle = previous;
  do {
    handle = handle == 0 || handle == UINT32_MAX ? kFirstHandle : handle + 1;
  } while (inUse.Find(&VipHold::handle, handle));
  return handle;
}

// The caller's memory for a block transfer or stream; empty unless it is mapped and as long as the count says.
std::span<uint8_t> DataOf(const MmDeviceRecord& record);

void PlaceStreamCopies(MmInstance& mm);
NTSTATUS StartStream(MmInstance& mm, uint32_t device, MmDeviceRecord& record);
NTSTATUS StopStream(MmInstance& mm, uint32_t device, MmDeviceRecord& record);
NTSTATUS QueryStream(MmInstance& mm, uint32_t device, MmDeviceRecord& record);

}  // namespace zrv::mini::mm
