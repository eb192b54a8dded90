#include "kernel/miniport/core/interrupts.h"

#include <algorithm>
#include <span>

#include "kernel/miniport/core/callbacks.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/events.h"
#include "kernel/miniport/core/registers.h"

namespace zrv::mini {
namespace {

using namespace core_reg;

// ---- The timestamp interrupt ----

bool IsServedByMultimedia(const MiniportDeviceExtension& ext, uint32_t source) {
  return !ext.Disabled(feature::DisableMMLIB) && source == interrupt_source::kTimestamp;
}

bool ServesTimestampItself(const MiniportDeviceExtension& ext) {
  return ext.Has(kAdapterTimestampInterrupt) && !IsServedByMultimedia(ext, ext.TimestampInterruptSource);
}

// 0 for a source that our own handler does not know.
uint32_t InterruptBitOf(uint32_t source) {
  if (source == interrupt_source::kTimestamp) return interrupt_bits::kTimestamp;
  return source == interrupt_source::kSoftware ? interrupt_bits::kSoftware : 0;
}

void SignalTimestamp(void* extension, void*) {
  const MiniportDeviceExtension& ext = ExtensionOf(extension);
  if (void* event = ext.InterruptEvent ? *ext.InterruptEvent : nullptr) {
    KeSetEvent(static_cast<PKEVENT>(event), ext.InterruptIncrement, FALSE);
  }
}

void OnTimestampFromMultimedia(void* extension, const MmInterruptInfo*) { SignalTimestamp(extension, nullptr); }

bool AskMultimediaAboutTimestamp(MiniportDeviceExtension& ext, MmInterruptOperation operation) {
  MmInterruptRequest request{.clientClass = kMmMiniportClientClass,
                             .operation = operation,
                             .source = interrupt_source::kTimestamp,
                             .mode = MmInterruptMode::kEveryTime,
                             .priority = kMmHighestPriority,
                             .levels = MmInterruptLevel::kDeferred,
                             .deferredRoutine = OnTimestampFromMultimedia,
                             .context = &ext,
                             .handle = ext.TimestampRegistration};
  if (!NT_SUCCESS(MmRegisterInterruptCallback(ext.MmInstance, &request)) ||
      request.status != MmInterruptStatus::kDone) {
    return false;
  }
  ext.TimestampRegistration = operation == MmInterruptOperation::kRegister ? request.handle : 0;
  return true;
}

// The line stays raised until it is acknowledged, so that happens whether or not anybody waits.
bool ServeTimestamp(MiniportDeviceExtension& ext) {
  const RegisterAperture registers = ext.Registers[0];
  if (!ServesTimestampItself(ext)) return false;
  const uint32_t pending = registers.Read(interrupt_group::kStatus) & InterruptBitOf(ext.TimestampInterruptSource);
  if (pending == 0) return false;
  registers.Write(interrupt_group::kStatus, pending);
  VideoPortQueueDpc(&ext, SignalTimestamp, nullptr);
  return true;
}

// ---- Registered events ----

std::span<InterruptEventEntry> EntriesInUse(InterruptEvents& table) {
  return std::span(table.entries).first(table.count);
}

InterruptEventEntry* FindEntry(InterruptEvents& table, uint32_t source) {
  if (source == interrupt_source::kSoftware) return &table.software;
  const std::span entries = EntriesInUse(table);
  const auto entry = std::ranges::find(entries, source, &InterruptEventEntry::source);
  return entry != entries.end() ? &*entry : nullptr;
}

// The chip interrupts on one edge only, so it must be told to watch for the other after each.
void ArmHotPlug(const MiniportDeviceExtension& ext, InterruptEventEntry& entry, bool readPlugState) {
  const uint32_t control = ext.Registers[0].Read(transmitter::kInternal);
  entry.plugged = readPlugState ? (control & transmitter::kPanelSensed) != 0 : !entry.plugged;
  ext.Registers[0].Write(transmitter::kInternal, entry.plugged ? control & ~transmitter::kPlugInterrupt
                                                               : control | transmitter::kPlugInterrupt);
}

void MpInterruptEventCallback(void* extension, const MmInterruptInfo* info) {
  MiniportDeviceExtension& ext = ExtensionOf(extension);
  InterruptEventEntry* entry = FindEntry(ext.InterruptEventTable, info->source);
  if (!entry) return;
  if (info->source == interrupt_source::kSoftware)
    ext.Registers[0].Write(interrupt_group::kStatus, interrupt_bits::kSoftware);
  if (info->source == interrupt_source::kHotPlug) ArmHotPlug(ext, *entry, kPanelAwareFamilies.Contains(ext.ChipFamily));
  MpSetEvent(ext, entry->event);
}

bool AskMultimedia(const MiniportDeviceExtension& ext, MmSimpleInterruptRequest& request) {
  return NT_SUCCESS(MmRegisterSimpleInterrupt(ext.MmInstance, &request)) && request.status == MmInterruptStatus::kDone;
}

bool MultimediaSupports(const MiniportDeviceExtension& ext, uint32_t source) {
  const uint32_t series = source >> kMmSeriesShift;
  if (series > 1) return false;
  MmSimpleInterruptRequest query{.operation = series == 0 ? MmInterruptOperation::kQuerySeries0
                                                          : MmInterruptOperation::kQuerySeries1};
  return AskMultimedia(ext, query) && HasAllBits(query.source, source);
}

// Returns the registration's handle, or 0.
uint32_t Register(MiniportDeviceExtension& ext, uint32_t source) {
  MmSimpleInterruptRequest request{.operation = MmInterruptOperation::kRegister,
                                   .source = source,
                                   .level = MmInterruptLevel::kInterrupt,
                                   .routine = MpInterruptEventCallback,
                                   .context = &ext};
  return MultimediaSupports(ext, source) && AskMultimedia(ext, request) ? request.handle : 0;
}

void ReleaseEntry(const MiniportDeviceExtension& ext, InterruptEventEntry& entry) {
  MmSimpleInterruptRequest request{
      .operation = MmInterruptOperation::kUnregister, .handle = entry.registration, .source = entry.source};
  if (entry.registration != 0) AskMultimedia(ext, request);
  MpReleaseEvent(entry.event);
  entry = {};
}

bool MayRegister(const MiniportDeviceExtension& ext, uint32_t source) {
  if (ext.Disabled(feature::DisableMMLIB)) return false;
  return source == interrupt_source::kSoftware ? !ext.Disabled(feature::DisableSwInterrupt) : MpWantsHotPlug(ext);
}

}  // namespace

BOOLEAN HwInterrupt(void* extension) {
  MiniportDeviceExtension& ext = ExtensionOf(extension);
  if (ext.Has(MP_FLAG_SECONDARY_FUNCTION)) return TRUE;
  const bool ours = ext.Registers[0] && ServeTimestamp(ext);
  const bool multimedia = ext.Has(MP_FLAG_MM_RUNNING) && ext.MmState.interrupt(ext.MmInstance);
  return ours || multimedia;
}

bool MpEnableInterruptSource(MiniportDeviceExtension& ext, uint32_t source) {
  if (IsServedByMultimedia(ext, source)) return AskMultimediaAboutTimestamp(ext, MmInterruptOperation::kRegister);
  if (!ext.Registers[0]) return false;
  VideoPortEnableInterrupt(&ext);
  ext.Registers[0].SetBits(interrupt_group::kEnable, InterruptBitOf(source));
  return true;
}

bool MpDisableInterruptSource(MiniportDeviceExtension& ext, uint32_t source) {
  if (IsServedByMultimedia(ext, source)) return AskMultimediaAboutTimestamp(ext, MmInterruptOperation::kUnregister);
  if (!ext.Registers[0]) return false;
  ext.Registers[0].ClearBits(interrupt_group::kEnable, InterruptBitOf(source));
  VideoPortDisableInterrupt(&ext);
  return true;
}

void MpRestoreOwnInterrupt(const MiniportDeviceExtension& ext) {
  if (ServesTimestampItself(ext)) {
    ext.Registers[0].SetBits(interrupt_group::kEnable, InterruptBitOf(ext.TimestampInterruptSource));
  }
}

bool MpRegisterInterruptEvent(MiniportDeviceExtension& view, void* handle, uint32_t source) {
  // The library calls a routine once for each source, so both views must share one table.
  MiniportDeviceExtension& ext = view.Primary();
  if (!MayRegister(ext, source)) return false;

  InterruptEvents& table = ext.InterruptEventTable;
  InterruptEventEntry* entry = FindEntry(table, source);
  const bool isNew = entry == nullptr;
  if (isNew && table.count == table.entries.size()) return false;
  if (isNew) entry = &table.entries[table.count];

  if (!MpReferenceEvent(handle, entry->event)) return false;
  entry->source = source;
  if (entry->registration == 0) entry->registration = Register(ext, source);
  if (entry->registration == 0) {
    ReleaseEntry(ext, *entry);
    return false;
  }
  table.count += isNew;
  if (source == interrupt_source::kHotPlug) ArmHotPlug(ext, *entry, true);
  return true;
}

void MpReleaseInterrupts(MiniportDeviceExtension& ext) {
  if (ext.Has(kAdapterTimestampInterrupt)) MpDisableInterruptSource(ext, ext.TimestampInterruptSource);
  ext.AdapterFlags.Clear(kAdapterTimestampInterrupt);
  InterruptEvents& table = ext.InterruptEventTable;
  ReleaseEntry(ext, table.software);
  for (InterruptEventEntry& entry : EntriesInUse(table)) ReleaseEntry(ext, entry);
  table.count = 0;
}

bool MpSynchronizeExecution(LibraryServiceContext& context, SynchronizedRoutine routine, void* argument,
                            SyncPriority priority) {
  if (!routine || priority < SyncPriority::kLow || priority > SyncPriority::kHigh) return false;
  const auto level = static_cast<VIDEO_SYNCHRONIZE_PRIORITY>(ToUnderlying(priority) - ToUnderlying(SyncPriority::kLow));
  return VideoPortSynchronizeExecution(context.extension, level, routine, argument);
}

}  // namespace zrv::mini
