#include "kernel/miniport/mm/interrupts.h"

#include <bit>
#include <optional>

#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/registers.h"

namespace zrv::mini {
namespace mm {
namespace {

using Status = MmInterruptStatus;
using Operation = MmInterruptOperation;

// ---- The chip's side ----

struct GroupRegisters {
  ChipRegister enable;
  ChipRegister status;  // Writing 1 clears a bit.
};

constexpr GroupRegisters kGroupRegisters[] = {{interrupt_group::kEnable, interrupt_group::kStatus},
                                              {interrupt_group::kSecondEnable, interrupt_group::kSecondStatus}};
constexpr uint32_t kGroupCount = std::size(kGroupRegisters);
constexpr uint32_t kStatusClearedAtStart = interrupt_bits::kBit4;
using first_crtc::kHTotalDisplay;

struct Wire {
  uint32_t group;
  uint32_t bit;  // 0 for a source that this chip does not have.
};

// By source index.
namespace wiring {
using namespace interrupt_bits;
namespace second = second_interrupt_bits;
// clang-format off
constexpr std::array<Wire, kSourceCount> kWires{{
    {0, kVerticalBlank}, {0, kBit1}, {0, kBit3}, {0, kVideoDma}, {0, kBit17}, {}, {0, kBit19}, {0, kVipHost},
    {1, second::kVideoBuffer0}, {1, second::kVideoBuffer1}, {1, second::kVideoBuffer2}, {1, second::kVideoBuffer3},
    {1, second::kVbiBuffer0}, {1, second::kVbiBuffer1}, {1, second::kSingleBuffer}, {1, second::kBit7},
    {1, second::kBit8},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {0, kBit2}, {0, kBit4},
    // The second series.
    {0, kVipDma0}, {0, kVipDma1}, {0, kVipDma2}, {0, kVipDma3},
    {1, second::kBit9}, {1, second::kBit10}, {1, second::kBit11}, {1, second::kBit12},
    {0, kBit8}, {0, kTimestamp}, {0, kSoftware},
    {0, kBit5}, {0, kBit6}, {0, kBit7}, {0, kBit9}, {0, kBit10}, {0, kBit11},
    {0, kBit27}, {0, kBit28}, {0, kBit29},
}};
// clang-format on
}  // namespace wiring
using wiring::kWires;

constexpr uint32_t CodeOf(uint32_t index) {
  return index / kMmSeriesShift << kMmSeriesShift | 1u << index % kMmSeriesShift;
}

constexpr std::optional<uint32_t> IndexOf(uint32_t code) {
  const uint32_t position = code & (source::kSeries1 - 1);
  const uint32_t index = std::countr_zero(position) + kMmSeriesShift * (code >> kMmSeriesShift);
  return std::has_single_bit(position) && index < kSourceCount ? std::optional(index) : std::nullopt;
}

// What was pending from before a source was switched on is not news, and after it is switched off nobody wants it.
void WriteEnable(const MmInstance& mm, uint32_t group, uint32_t clear, uint32_t set) {
  const GroupRegisters& at = kGroupRegisters[group];
  const uint32_t before = mm.registers.Read(at.enable);
  const uint32_t after = (before & ~clear) | set;
  if (const uint32_t stale = mm.registers.Read(at.status) & (before ^ after)) mm.registers.Write(at.status, stale);
  mm.registers.Write(at.enable, after);
}

void EnableSource(MmInstance& mm, uint32_t index) {
  const auto [group, bit] = kWires[index];
  mm.interrupts.delivering = true;
  if (mm.interrupts.sources[index].enableCount++ != 0) return;
  mm.interrupts.groups[group].enabled |= bit;
  WriteEnable(mm, group, 0, bit);
}

void DisableSource(MmInstance& mm, uint32_t index) {
  const auto [group, bit] = kWires[index];
  if (--mm.interrupts.sources[index].enableCount != 0) return;
  mm.interrupts.groups[group].enabled &= ~bit;
  WriteEnable(mm, group, bit, 0);
}

uint32_t AcknowledgePending(const MmInstance& mm, uint32_t group) {
  const uint32_t enabled = mm.interrupts.groups[group].enabled;
  if (enabled == 0) return 0;
  const uint32_t status = mm.registers.Read(kGroupRegisters[group].status);
  if (status == ~0u && mm.registers.Read(first_crtc::kHTotalDisplay) == ~0u) return 0;
  const uint32_t pending = status & enabled;
  if (pending != 0) mm.registers.Write(kGroupRegisters[group].status, pending);
  return pending;
}

// ---- Calling ----

template <typename Visit>
void ForEachPendingSource(MmInstance& mm, uint32_t group, uint32_t pending, Visit visit) {
  for (uint32_t index = 0; index < kSourceCount; ++index) {
    if (kWires[index].group == group && (kWires[index].bit & pending)) {
      visit(mm.interrupts.sources[index], CodeOf(index));
    }
  }
}

void CallNodes(BoundedList<MmCallbackNode, kNodesPerList>& nodes, uint32_t code) {
  for (MmCallbackNode& node : nodes) {
    if (node.done) continue;
    const MmInterruptInfo info{code, node.callCount++, node.handle};
    node.done = node.onlyOnce;
    node.routine(node.context, &info);
  }
}

void CallInterruptLists(MmSourceRecord& record, uint32_t code) {
  for (CallbackList& list : record.atInterrupt) CallNodes(list.nodes, code);
}

void CallDeferredLists(MmSourceRecord& record, uint32_t code) {
  for (CallbackList& list : record.deferred) {
    const std::lock_guard guard(list.lock);
    CallNodes(list.nodes, code);
  }
}

// Simple routines lead into clients that may register or unregister, so a copy of the list is called, unlocked.
void CallSimpleList(MmSourceRecord& record, uint32_t code) {
  std::unique_lock guard(record.simple.lock);
  auto nodes = record.simple.nodes;
  for (MmCallbackNode& node : record.simple.nodes) ++node.callCount;
  guard.unlock();
  CallNodes(nodes, code);
}

template <DeferredCall InterruptGroup::*Call, auto CallSource>
void RunDeferredCall(KDPC* dpc, void* instance, void*, void*) {
  MmInstance& mm = InstanceAt(instance);
  for (uint32_t group = 0; group < kGroupCount; ++group) {
    DeferredCall& call = mm.interrupts.groups[group].*Call;
    if (&call.dpc == dpc) ForEachPendingSource(mm, group, call.pending.exchange(0), CallSource);
  }
}

void Queue(DeferredCall& call, uint32_t pending) {
  call.pending |= pending;
  KeInsertQueueDpc(&call.dpc, nullptr, nullptr);
}

// The timestamp is by far the most frequent interrupt, and seldom has a simple routine.
bool NeedsSimpleCall(const MmInstance& mm, uint32_t group, uint32_t pending) {
  constexpr uint32_t kTimestamp = *IndexOf(source::kEngineDma);
  const bool onlyTimestamp = group == kWires[kTimestamp].group && pending == interrupt_bits::kTimestamp;
  return !onlyTimestamp || !mm.interrupts.sources[kTimestamp].simple.nodes.Empty();
}

bool MmDispatchInterrupt(MmInstance& mm) {
  if (!mm.interrupts.delivering) return false;
  const std::array<uint32_t, kGroupCount> pending{AcknowledgePending(mm, 0), AcknowledgePending(mm, 1)};
  for (uint32_t group = 0; group < kGroupCount; ++group) {
    if (pending[group] == 0) continue;
    ForEachPendingSource(mm, group, pending[group], CallInterruptLists);
    Queue(mm.interrupts.groups[group].lists, pending[group]);
    if (NeedsSimpleCall(mm, group, pending[group])) Queue(mm.interrupts.groups[group].simple, pending[group]);
  }
  return (pending[0] | pending[1]) != 0;
}

// ---- Registration ----

template <typename Action>
void WithInterruptHeldOff(const MmInstance& mm, Action action) {
  const auto run = [](void* argument) -> BOOLEAN {
    (*static_cast<Action*>(argument))();
    return TRUE;
  };
  VideoPortSynchronizeExecution(mm.extension, VpMediumPriority, run, &action);
}

// The lists' locks cannot be taken any higher.
bool MayChangeLists(const MmInstance& mm) {
  return (mm.osLevel == OsLevel::kWindows2000 ? KeGetCurrentIrql() : VideoPortGetCurrentIrql()) <= DISPATCH_LEVEL;
}

uint32_t NextHandle(InterruptDispatch& dispatch) {
  if (++dispatch.lastHandle == ~0u) dispatch.lastHandle = InterruptDispatch::kHandleBase;
  return dispatch.lastHandle;
}

enum class Placed { kNew, kAlreadyThere, kNoRoom };

// A node without a handle is given one: a new one, or that of the routine's earlier registration.
Placed AddNode(MmInstance& mm, uint32_t index, CallbackList& list, MmCallbackNode& node) {
  const std::lock_guard guard(list.lock);
  if (const MmCallbackNode* earlier = list.nodes.Find(&MmCallbackNode::routine, node.routine)) {
    node.handle = earlier->handle;
    return Placed::kAlreadyThere;
  }
  if (list.nodes.Full()) return Placed::kNoRoom;
  WithInterruptHeldOff(mm, [&] {
    if (node.handle == 0) node.handle = NextHandle(mm.interrupts);
    list.nodes.Append(node);
    EnableSource(mm, index);
  });
  return Placed::kNew;
}

bool RemoveNode(MmInstance& mm, uint32_t index, CallbackList& list, uint32_t handle) {
  const std::lock_guard guard(list.lock);
  MmCallbackNode* node = list.nodes.Find(&MmCallbackNode::handle, handle);
  if (!node) return false;
  WithInterruptHeldOff(mm, [&] {
    list.nodes.Remove(node);
    DisableSource(mm, index);
  });
  return true;
}

uint32_t HandleOfRoutine(CallbackList& list, MmInterruptRoutine routine) {
  const std::lock_guard guard(list.lock);
  const MmCallbackNode* node = list.nodes.Find(&MmCallbackNode::routine, routine);
  return node ? node->handle : 0;
}

Status Validate(const MmInterruptRequest& request, uint32_t index) {
  using enum MmInterruptLevel;
  constexpr uint32_t kLastClientClass = 128;
  if (request.size != sizeof request) return Status::kBadRequest;
  if (!std::has_single_bit(request.clientClass) || request.clientClass > kLastClientClass) return Status::kBadAttribute;
  if (kWires[index].bit == 0) return Status::kSourceNotSupported;
  if (!request.levels.Any({kInterrupt, kDeferred}) || (request.levels.Has(kInterrupt) && !request.interruptRoutine) ||
      (request.levels.Has(kDeferred) && !request.deferredRoutine)) {
    return Status::kRoutineMissing;
  }
  const bool knownMode = request.mode >= MmInterruptMode::kEveryTime && request.mode <= MmInterruptMode::kOnceAlternate;
  return knownMode && request.priority >= 1 && request.priority <= kMmHighestPriority ? Status::kDone
                                                                                      : Status::kBadAttribute;
}

// Null for a level that the request does not ask for.
struct RequestedLists {
  CallbackList* atInterrupt;
  CallbackList* deferred;

  RequestedLists(MmSourceRecord& record, const MmInterruptRequest& request) {
    const uint32_t rank = kMmHighestPriority - request.priority;
    atInterrupt = request.levels.Has(MmInterruptLevel::kInterrupt) ? &record.atInterrupt[rank] : nullptr;
    deferred = request.levels.Has(MmInterruptLevel::kDeferred) ? &record.deferred[rank] : nullptr;
  }
};

// A registration for both levels has one handle, and is made whole or not at all.
Status Register(MmInstance& mm, uint32_t index, MmInterruptRequest& request) {
  const RequestedLists lists(mm.interrupts.sources[index], request);
  MmCallbackNode node{.routine = request.interruptRoutine,
                      .context = request.context,
                      .handle = lists.deferred ? HandleOfRoutine(*lists.deferred, request.deferredRoutine) : 0,
                      .onlyOnce = request.mode != MmInterruptMode::kEveryTime};
  const Placed first = lists.atInterrupt ? AddNode(mm, index, *lists.atInterrupt, node) : Placed::kAlreadyThere;
  if (first == Placed::kNoRoom) return Status::kNoFreeNode;

  node.routine = request.deferredRoutine;
  if (lists.deferred && AddNode(mm, index, *lists.deferred, node) == Placed::kNoRoom) {
    if (first == Placed::kNew) RemoveNode(mm, index, *lists.atInterrupt, node.handle);
    return Status::kNoFreeNode;
  }
  request.handle = node.handle;
  return Status::kDone;
}

bool Unregister(MmInstance& mm, uint32_t index, const MmInterruptRequest& request) {
  const RequestedLists lists(mm.interrupts.sources[index], request);
  bool found = false;
  for (CallbackList* list : {lists.atInterrupt, lists.deferred}) {
    found |= list && RemoveNode(mm, index, *list, request.handle);
  }
  return found;
}

Status Validate(const MmSimpleInterruptRequest& request, uint32_t index) {
  if (kWires[index].bit == 0) return Status::kSourceNotSupported;
  if (request.operation == Operation::kUnregister) return Status::kDone;
  if (!request.routine || request.level == MmInterruptLevel{}) return Status::kRoutineMissing;
  return request.level <= MmInterruptLevel::kDeferred ? Status::kDone : Status::kNoFreeNode;
}

Status Register(MmInstance& mm, uint32_t index, MmSimpleInterruptRequest& request) {
  MmCallbackNode node{.routine = request.routine, .context = request.context};
  if (AddNode(mm, index, mm.interrupts.sources[index].simple, node) == Placed::kNoRoom) return Status::kNoFreeNode;
  request.handle = node.handle;
  return Status::kDone;
}

bool Unregister(MmInstance& mm, uint32_t index, const MmSimpleInterruptRequest& request) {
  return RemoveNode(mm, index, mm.interrupts.sources[index].simple, request.handle);
}

template <typename Request>
NTSTATUS Serve(MmInstance* instance, Request* request) {
  if (!instance || !request) return STATUS_ADAPTER_HARDWARE_ERROR;
  MmInstance& mm = *instance;
  const auto answer = [&](Status status, NTSTATUS result = STATUS_SUCCESS) {
    request->status = status;
    return result;
  };
  if (mm.Has(MM_FLAG_NO_INTERRUPTS)) return answer(Status::kDispatchOff);

  const Operation operation = request->operation;
  if (operation == Operation::kQuerySeries0 || operation == Operation::kQuerySeries1) {
    request->source = SupportedSources(mm, operation == Operation::kQuerySeries0 ? 0 : 1);
    return answer(Status::kDone);
  }
  if ((operation != Operation::kRegister && operation != Operation::kUnregister) || !MayChangeLists(mm)) {
    return answer(Status::kBadRequest, STATUS_INVALID_PARAMETER);
  }

  const std::optional<uint32_t> index = IndexOf(request->source);
  if (const Status status = index ? Validate(*request, *index) : Status::kBadSource; status != Status::kDone) {
    return answer(status);
  }
  if (operation == Operation::kRegister) return answer(Register(mm, *index, *request));
  return Unregister(mm, *index, *request) ? answer(Status::kDone) : answer(Status::kBadRequest, STATUS_INVALID_HANDLE);
}

}  // namespace

void StartInterruptDispatch(MmInstance& mm) {
  for (InterruptGroup& group : mm.interrupts.groups) {
    KeInitializeDpc(&group.lists.dpc, RunDeferredCall<&InterruptGroup::lists, CallDeferredLists>, &mm);
    KeInitializeDpc(&group.simple.dpc, RunDeferredCall<&InterruptGroup::simple, CallSimpleList>, &mm);
  }
  mm.registers.Write(kGroupRegisters[0].status, kStatusClearedAtStart);
}

bool MmInterruptHook(MmInstance* instance) {
  return !instance->Has(MM_FLAG_NO_INTERRUPTS) && MmDispatchInterrupt(*instance);
}

uint32_t SupportedSources(const MmInstance& mm, uint32_t series) {
  if (mm.Has(MM_FLAG_NO_INTERRUPTS)) return 0;
  uint32_t codes = 0;
  for (uint32_t index = 0; index < kSourceCount; ++index) {
    if (kWires[index].bit != 0 && index / kMmSeriesShift == series) codes |= CodeOf(index);
  }
  return codes;
}

bool Subscription::Set(MmInstance& mm, uint32_t source, MmInterruptRoutine routine, bool wanted) {
  if (wanted == (handle_ != 0)) return true;
  MmSimpleInterruptRequest request{.operation = wanted ? Operation::kRegister : Operation::kUnregister,
                                   .handle = handle_,
                                   .source = source,
                                   .level = MmInterruptLevel::kDeferred,
                                   .routine = routine,
                                   .context = &mm};
  if (!NT_SUCCESS(Serve(&mm, &request)) || request.status != Status::kDone) return false;
  handle_ = wanted ? request.handle : 0;
  return true;
}

void MaskInterrupts(MmInstance& mm) {
  WithInterruptHeldOff(mm, [&] {
    for (uint32_t group = 0; group < kGroupCount; ++group) WriteEnable(mm, group, ~0u, 0);
  });
}

void UnmaskInterrupts(MmInstance& mm) {
  WithInterruptHeldOff(mm, [&] {
    for (uint32_t group = 0; group < kGroupCount; ++group) {
      const uint32_t enabled = mm.interrupts.groups[group].enabled;
      mm.interrupts.delivering |= enabled != 0;
      WriteEnable(mm, group, ~0u, enabled);
    }
  });
}

void RunSimpleRoutines(MmInstance& mm, uint32_t source) {
  if (const std::optional<uint32_t> index = IndexOf(source)) CallSimpleList(mm.interrupts.sources[*index], source);
}

}  // namespace mm

NTSTATUS MmRegisterInterruptCallback(MmInstance* instance, MmInterruptRequest* request) {
  return mm::Serve(instance, request);
}

NTSTATUS MmRegisterSimpleInterrupt(MmInstance* instance, MmSimpleInterruptRequest* request) {
  return mm::Serve(instance, request);
}

}  // namespace zrv::mini
