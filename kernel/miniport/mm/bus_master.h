// The bus-master engine. Channel 0 moves frames out of video memory, and channels 1 to 4 carry the VIP streams. Each
// channel runs one descriptor list at a time, and has a queue behind it.
#pragma once

#include <ntddk.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "kernel/miniport/mm/bounded_list.h"
#include "kernel/miniport/mm/client_interfaces.h"
#include "kernel/miniport/mm/descriptor_list.h"
#include "kernel/miniport/mm/interrupts.h"
#include "kernel/miniport/mm/spin_lock.h"

namespace zrv::mini::mm {

inline constexpr uint32_t kVipChannelCount = 4;
inline constexpr uint32_t kDescriptorBlockCount = 10;
inline constexpr uint32_t kDescriptorPoolSize = kDescriptorBlockCount * kMaxDescriptors * sizeof(Descriptor);
inline constexpr uint32_t kPhysicalListPoolSize = kDescriptorBlockCount * kMaxDescriptors * sizeof(PhysicalRun);

// One bit each.
namespace channel_type {
inline constexpr uint32_t kMemoryToVideo = 0x1;
inline constexpr uint32_t kVideoToMemory = 0x2;
constexpr uint32_t VipRead(uint32_t channel) { return 0x80u << channel; }
constexpr uint32_t VipWrite(uint32_t channel) { return 0x800u << channel; }
inline constexpr uint32_t kVideo = kMemoryToVideo | kVideoToMemory;
inline constexpr uint32_t kVipReads = 0x780;
inline constexpr uint32_t kVipWrites = 0x7800;
}  // namespace channel_type

enum class TransferFlag : uint32_t {
  kScattered = 0x1,
  kContiguous = 0x2,
  kInterruptDriven = 0x10,
  kNotify = 0x10000,
  kNotifyAlternate = 0x20000,
  // Puts the start routine off until the transfer before has finished, which one transfer at a time always does.
  kLateStart = 0x10000000,
  kSourcePitch = 0x20000000,
  kDestinationPitch = 0x40000000,
};

inline constexpr Flags<TransferFlag> kUsualTransfer{TransferFlag::kScattered, TransferFlag::kInterruptDriven,
                                                    TransferFlag::kNotify};

struct MmBusMasterRequest {
  Flags<TransferFlag> flags = kUsualTransfer;
  uint32_t channelType = channel_type::kVideoToMemory;
  // The start routine runs with the engine locked, so it must not call the engine. The completion routine may.
  MmTransferRoutine start{};
  MmTransferRoutine completion{};
  void* context{};
  // Video memory is named by offset or address. System memory is named by address or by `list`, never both.
  uintptr_t source{};
  uintptr_t destination{};
  const MDL* list{};
  uint32_t byteCount{};
  // For a transfer line by line.
  uint32_t sourcePitch{};
  uint32_t destinationPitch{};
  uint32_t lineWidth{};
};

enum class BusMasterStatus : uint32_t {
  kDone = 0,
  kBadRequest = 1,
  kNoInterrupt = 2,
  kQueueFull = 3,
  kBadAddresses = 4,
  kTypeNotOffered = 6,
  kOff = 7,
};

enum class TransferState { kUnknown, kQueued, kRunning, kDone, kCancelRequested };

struct QueuedTransfer {
  uint32_t id;
  TransferShape shape;
  MmTransferRoutine start;
  MmTransferRoutine completion;
  void* context;
};

struct DescriptorBlock {
  uint8_t* descriptors = nullptr;
  uint32_t descriptorsPhysical = 0;
  uint8_t* physicalList = nullptr;
  TransferState state = TransferState::kUnknown;  // That is, free.
  QueuedTransfer transfer{};
};

struct BusMasterChannel {
  BoundedList<QueuedTransfer, 10> queue;
  DescriptorBlock* running = nullptr;
  Subscription interrupt;
};

struct BusMaster {
  static constexpr uint32_t kCounterBase = 0x544F;

  SpinLock lock;
  uint32_t counter = kCounterBase;
  std::array<BusMasterChannel, 1 + kVipChannelCount> channels;
  std::array<DescriptorBlock, kDescriptorBlockCount> blocks;
};

void StartBusMaster(MmInstance& mm);
void PlaceDescriptorBlocks(MmInstance& mm);

// 0 when the engine is off or cannot interrupt.
uint32_t OfferedChannelTypes(const MmInstance& mm);

// What QueueTransfer would answer, given room in the queue.
BusMasterStatus CheckTransfer(const MmInstance& mm, const MmBusMasterRequest& request);
BusMasterStatus QueueTransfer(MmInstance& mm, const MmBusMasterRequest& request, uint32_t& id);
// A transfer that is running goes on in the chip, but its completion routine is not called. Answers the state before.
TransferState CancelTransfer(MmInstance& mm, uint32_t id);
// Moves on from a running transfer whose channel has been reset, and which will therefore never interrupt.
void AbandonTransfer(MmInstance& mm, uint32_t id);

// False when the engine does not come to rest.
bool WaitForBusMaster(const MmInstance& mm);
bool HasRunningTransfers(const MmInstance& mm);
// Finishes the transfers that ended while their interrupts were masked.
void CollectMissedCompletions(MmInstance& mm);

}  // namespace zrv::mini::mm
