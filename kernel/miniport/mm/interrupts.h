// Decodes the chip's two interrupt status registers and calls whoever has registered for a source.
#pragma once

#include <ntddk.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "kernel/miniport/mm/bounded_list.h"
#include "kernel/miniport/mm/mm.h"
#include "kernel/miniport/mm/spin_lock.h"

namespace zrv::mini::mm {

// The sources that the library's own units listen to.
namespace source {
inline constexpr uint32_t kVerticalBlank = 0x1;
inline constexpr uint32_t kVideoDma = 0x8;
inline constexpr uint32_t kVipHost = 0x80;
inline constexpr uint32_t kVideoBuffer0 = 0x100;
inline constexpr uint32_t kVideoBuffer1 = 0x200;
inline constexpr uint32_t kVideoBuffer2 = 0x400;
inline constexpr uint32_t kVideoBuffer3 = 0x800;
inline constexpr uint32_t kVbiBuffer0 = 0x1000;
inline constexpr uint32_t kVbiBuffer1 = 0x2000;
inline constexpr uint32_t kSingleBuffer = 0x4000;
inline constexpr uint32_t kSeries1 = 1u << kMmSeriesShift;
inline constexpr uint32_t kEngineDma = kSeries1 | 0x200;  // Also the drawing engine's timestamp.
constexpr uint32_t VipDma(uint32_t channel) { return kSeries1 | 1u << channel; }
}  // namespace source

inline constexpr size_t kSourceCount = 49;
inline constexpr size_t kNodesPerList = 3;

struct MmCallbackNode {
  MmInterruptRoutine routine;
  void* context;
  uint32_t handle;
  bool onlyOnce = false;
  bool done = false;
  uint32_t callCount = 1;
};

// Changed only with the lock held and the interrupt held off; the interrupt handler reads it as it is.
struct CallbackList {
  BoundedList<MmCallbackNode, kNodesPerList> nodes;
  SpinLock lock;
};

struct MmSourceRecord {
  uint32_t enableCount = 0;
  // The highest priority comes first.
  std::array<CallbackList, kMmHighestPriority> atInterrupt;
  std::array<CallbackList, kMmHighestPriority> deferred;
  CallbackList simple;
};

struct DeferredCall {
  KDPC dpc{};
  std::atomic<uint32_t> pending{};  // The status bits of all interrupts since it last ran.
};

struct InterruptGroup {
  uint32_t enabled = 0;
  DeferredCall lists;
  DeferredCall simple;
};

struct InterruptDispatch {
  static constexpr uint32_t kHandleBase = 0x544F;

  std::array<InterruptGroup, 2> groups;
  std::array<MmSourceRecord, kSourceCount> sources;
  uint32_t lastHandle = kHandleBase;
  bool delivering = false;  // Clear while the chip may be without power; the handler then leaves it alone.
};

void StartInterruptDispatch(MmInstance& mm);
bool MmInterruptHook(MmInstance* instance);

// The union of the supported codes of a series; 0 while dispatch is off.
uint32_t SupportedSources(const MmInstance& mm, uint32_t series);

// Keeps a simple registration of one of the library's units, whose context is the instance, made or unmade.
class Subscription {
 public:
  // False when the source was wanted but cannot be had.
  bool Set(MmInstance& mm, uint32_t source, MmInterruptRoutine routine, bool wanted);

 private:
  uint32_t handle_ = 0;
};

// Mask all sources in the chip, and unmask those that have registrations.
void MaskInterrupts(MmInstance& mm);
void UnmaskInterrupts(MmInstance& mm);

// Calls the simple routines of a source as if it had interrupted.
void RunSimpleRoutines(MmInstance& mm, uint32_t source);

}  // namespace zrv::mini::mm
