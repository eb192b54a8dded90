/*
 * Answers drivers that use devices on the VIP bus, through one entry point for queries and one for
 * transfers. Both run CheckAvailable first and then dispatch on the record's type; the outcome
 * goes back as a status in the record and as an NTSTATUS. StartVipPort has to come before them,
 * since it sets the divider and fills the device table that they rely on. Opening a device yields
 * a connection handle, and a transfer finds its device through that handle, not through the
 * address in the record. Single transfers that time out cause the devices to be identified again,
 * which can move a connection to a new bus address.
 */
#include "kernel/miniport/mm/vip.h"

#include <bit>

#include "common/boards.h"
#include "common/scope_guard.h"
#include "kernel/miniport/mm/instance.h"
#include "kernel/miniport/mm/registers.h"
#include "kernel/miniport/mm/vip_host.h"

namespace zrv::mini::mm {
namespace {

using Status = MmDeviceStatus;
using Operation = MmDeviceOperation;

constexpr uint32_t kFullHostPortClass = 2;
using namespace reg;

constexpr uint32_t kIdRegister = 0;
constexpr uint32_t kSecondIdRegister = 4;

constexpr uint32_t kCanStream = 0x1;
constexpr uint32_t kCanStreamIn = 0x2;
constexpr uint32_t kInterruptDriven = 0x10;

void InitializeHost(const MmInstance& mm) { VipHost(mm.registers).Initialize(mm.vip.divider); }

// The halves of each word are swapped: a register that reads 0x12345678 is stored as 0x56781234,
// and IsPresent then tests 0x1234. Callers have to pass ids in this swapped form.
void IdentifyDevices(MmInstance& mm) {
  constexpr int kHalf = 16;
  const VipHost host(mm.registers);
  for (uint32_t device = 0; device < kVipDeviceCount; ++device) {
    const auto id = host.Read({device, kIdRegister}, sizeof(uint32_t));
    // A device counts only if both reads succeed. Otherwise its entry is cleared, so that an
    // identity from an earlier pass does not linger.
    const auto secondId = id ? host.Read({device, kSecondIdRegister}, sizeof(uint32_t)) : std::nullopt;
    mm.vip.devices[device] = secondId ? VipIdentity{std::rotl(*id, kHalf), std::rotl(*secondId, kHalf)} : VipIdentity{};
  }
}

// Devices take their addresses anew after a reset, so one that stopped answering may only have moved.
void RedetectDevices(MmInstance& mm) {
  // This has to be a copy, since IdentifyDevices overwrites the table and the old ids are needed
  // to recognize devices that moved.
  const auto before = mm.vip.devices;
  IdentifyDevices(mm);
  const auto& now = mm.vip.devices;
  for (VipHold& connection : mm.vip.connections) {
    const uint32_t id = before[connection.device].id;
    if (now[connection.device].Is(id)) continue;
    const auto moved = std::ranges::find_if(now, [&](const VipIdentity& device) { return device.Is(id); });
    // If no address shows the old id, the connection keeps the address it had and can still be
    // matched by a later pass only if the id there is the same.
    if (moved != now.end()) connection.device = moved - now.begin();
  }
}

// The interrupt is only enabled and acknowledged; the devices' drivers poll.
bool UpdateInterrupt(MmInstance& mm) {
  // All connections share one interrupt, which stays on as long as at least one of them wants it.
  const bool wanted = std::ranges::any_of(mm.vip.connections, &VipHold::wantsInterrupt);
  return mm.vip.interrupt.Set(
      mm, source::kVipHost, [](void*, const MmInterruptInfo*) {}, wanted);
}

// ---- Queries ----

NTSTATUS NoDevice(MmDeviceRecord& record) { return Answer(record, Status::kNoDevice, STATUS_NO_SUCH_DEVICE); }

NTSTATUS Identify(const MmInstance& mm, MmDeviceRecord& record) {
  if (record.address >= kVipDeviceCount) return Refuse(record);
  const VipIdentity& device = mm.vip.devices[record.address];
  if (!device.IsPresent()) return NoDevice(record);
  record.deviceId = device.id;
  record.value = device.secondId;
  return Answer(record, Status::kDone);
}

// The caller names both an address and the id it expects there, so a device that has changed
// places is not opened by mistake.
NTSTATUS Open(MmInstance& mm, MmDeviceRecord& record) {
  VipPort& vip = mm.vip;
  if (record.address >= kVipDeviceCount) return Refuse(record);
  if (!vip.devices[record.address].Is(record.deviceId)) return NoDevice(record);
  if (vip.connections.Full()) return Answer(record, Status::kBusy, STATUS_DEVICE_BUSY);
  // Passing 0 gives handle 105, or 106 if 105 is already held by another connection.
  record.connection = HandleAfter(record.connection, vip.connections);
  record.capabilities = vip.capabilities;
  InitializeHost(mm);
  vip.connections.Append({record.connection, record.address});
  return Answer(record, Status::kDone);
}

// The handle alone is not enough: the id must also match the device that the connection now points
// to.
NTSTATUS Close(MmInstance& mm, MmDeviceRecord& record) {
  VipHold* connection = mm.vip.connections.Find(&VipHold::handle, record.connection);
  if (!connection || mm.vip.devices[connection->device].id != record.deviceId) return NoDevice(record);
  mm.vip.connections.Remove(connection);
  // This comes after the removal, so that the closed connection no longer counts towards keeping
  // the interrupt on.
  UpdateInterrupt(mm);
  return Answer(record, Status::kDone);
}

// ---- Transfers ----

bool Exchange(const MmInstance& mm, uint32_t device, const MmDeviceRecord& record, uint32_t width, auto& value) {
  // For a write `value` is the input; for a read it is the output, and a failed read leaves 0 in
  // it.
  const VipHost host(mm.registers);
  const VipAddress address{device, record.address, record.flags.Has(MmDeviceFlag::kFifo)};
  if (record.type == Operation::kWrite) return host.Write(address, width, value);
  const std::optional<uint32_t> read = host.Read(address, width);
  value = read.value_or(0);
  return read.has_value();
}

NTSTATUS TransferSingle(MmInstance& mm, uint32_t device, MmDeviceRecord& record) {
  using enum MmDeviceFlag;
  // The width flags double as byte counts, so the masked word is the width itself. No flag gives 0
  // and two flags give a sum such as 3; both fail the single-bit test.
  const uint32_t width = (record.flags & Flags(kByte, kWord, kDword)).ToWord();
  if (!std::has_single_bit(width)) return Refuse(record);
  if (Exchange(mm, device, record, width, record.value)) return Answer(record, Status::kFinished);
  // The transfer is not tried again here. The caller gets the timeout, and its next request uses
  // the address that the connection has by then.
  RedetectDevices(mm);
  return Answer(record, Status::kTimeout, STATUS_DEVICE_BUSY);
}

// `record.count` is the length on entry and the progress on return, so the span is taken before
// the loop resets it. If the third byte of 8 times out, the count comes back as 2. The bus address
// stays the same for each byte.
NTSTATUS TransferBlock(const MmInstance& mm, uint32_t device, MmDeviceRecord& record) {
  const std::span<uint8_t> data = DataOf(record);
  if (data.empty()) return Refuse(record);
  for (record.count = 0; record.count < data.size(); ++record.count) {
    if (!Exchange(mm, device, record, sizeof(uint8_t), data[record.count])) {
      return Answer(record, Status::kTimeout, STATUS_DEVICE_BUSY);
    }
  }
  return Answer(record, Status::kFinished);
}

NTSTATUS NotCapable(MmDeviceRecord& record) { return Answer(record, Status::kNotCapable, STATUS_INVALID_PARAMETER); }

NTSTATUS MoveData(MmInstance& mm, uint32_t device, MmDeviceRecord& record) {
  VipPort& vip = mm.vip;
  if (record.flags.Has(MmDeviceFlag::kFifo) && record.address > kLastFifo) return Refuse(record);
  // The exchange tests and sets the flag in one step. A second caller is turned away as busy
  // instead of waiting.
  if (vip.inUse.exchange(true)) return Answer(record, Status::kBusy, STATUS_DEVICE_BUSY);
  // The guard is made only after the flag was won, so a caller that was turned away cannot clear
  // it. A stream that asks to wait keeps the port in use for the whole wait.
  const ScopeGuard release([&] { vip.inUse = false; });

  if (record.type == Operation::kRead || record.type == Operation::kWrite) {
    return record.flags.Has(MmDeviceFlag::kBlock) ? TransferBlock(mm, device, record)
                                                  : TransferSingle(mm, device, record);
  }
  // A stream to the device needs only the first bit, a stream from it needs both.
  const uint32_t needed = kCanStream | (record.type == Operation::kStreamRead ? kCanStreamIn : 0);
  return HasAllBits(vip.capabilities, needed) ? StartStream(mm, device, record) : NotCapable(record);
}

NTSTATUS SetInterruptRoutine(MmInstance& mm, VipHold& connection, MmDeviceRecord& record) {
  // Only whether there is a routine matters; the pointer itself is not kept.
  connection.wantsInterrupt = record.interruptRoutine != nullptr;
  if (UpdateInterrupt(mm)) return Answer(record, Status::kDone);
  // Left set, the wish would still count in the next UpdateInterrupt made for another connection.
  connection.wantsInterrupt = false;
  return Refuse(record);
}

// The chip is probed only if the option is set and a save is in progress. A vendor id that does
// not read back means that its registers do not answer.
bool IsChipAway(const MmInstance& mm) {
  return mm.options.EnableNoVIPDuringModeChange && mm.saved.nesting != 0 &&
         mm.registers.ReadWord(pci_mirror::kIdentifiers) != kPciVendorId;
}

// InitializeHost rewrites the port's control and latency settings, so it should not run under a
// transfer or a stream that still has a channel.
bool IsPortQuiet(const VipPort& vip) {
  return !vip.inUse && std::ranges::all_of(vip.streamsOnChannel, [](uint32_t count) { return count == 0; });
}

// STATUS_SUCCESS is 0, which lets callers treat a nonzero result as the refusal to return. Without
// a record there is nowhere to put a status.
NTSTATUS CheckAvailable(void* instance, MmDeviceRecord* record) {
  if (!record) return STATUS_INVALID_PARAMETER;
  if (!instance) return Refuse(*record);
  return IsVipUsable(InstanceAt(instance)) ? STATUS_SUCCESS
                                           : Answer(*record, Status::kNoDevice, STATUS_INVALID_PARAMETER);
}

}  // namespace

void StartVipPort(MmInstance& mm) {
  if (mm.board.VipClass() != kFullHostPortClass || !mm.registers.AnySet(straps::kRegister, straps::kVipHost)) {
    return mm.flags.Set(MM_FLAG_NO_VIP);
  }
  // Streaming is offered in both directions or not at all, depending on whether the bus master
  // offers channel types.
  mm.vip.capabilities = OfferedChannelTypes(mm) != 0 ? kCanStream | kCanStreamIn | kInterruptDriven : 0;
  mm.vip.divider = VipHost::DividerFor(mm.board.coreClockKhz);
  // Identifying devices reads over the bus, so the divider has to be known and written first.
  InitializeHost(mm);
  IdentifyDevices(mm);
}

bool IsVipUsable(const MmInstance& mm) { return !mm.Has(MM_FLAG_NO_VIP); }

std::span<uint8_t> DataOf(const MmDeviceRecord& record) {
  // A count of 0 also ends in an empty span, so callers that test for emptiness refuse it too.
  uint8_t* bytes = record.data && record.data->ByteCount >= record.count ? SystemAddressOf(*record.data) : nullptr;
  return {bytes, bytes ? record.count : 0};
}

NTSTATUS MmDeviceQuery(void* instance, MmDeviceRecord* record) {
  if (const NTSTATUS refusal = CheckAvailable(instance, record)) return refusal;
  switch (record->type) {
    case Operation::kIdentify: return Identify(InstanceAt(instance), *record);
    case Operation::kOpen: return Open(InstanceAt(instance), *record);
    case Operation::kClose: return Close(InstanceAt(instance), *record);
    default: return Refuse(*record);
  }
}

NTSTATUS MmDeviceTransfer(void* instance, MmDeviceRecord* record) {
  if (const NTSTATUS refusal = CheckAvailable(instance, record)) return refusal;
  MmInstance& mm = InstanceAt(instance);
  VipHold* connection = mm.vip.connections.Find(&VipHold::handle, record->connection);
  // This test precedes InitializeHost, so nothing is written to a chip that does not answer.
  if (!connection || IsChipAway(mm)) return Refuse(*record);
  // A mode set or a sleep may have reset the port since it was last used.
  if (IsPortQuiet(mm.vip)) InitializeHost(mm);

  // Stopping and asking about streams is checked here, while MoveData makes its own, stricter
  // check for starting them.
  const bool hasStreams = (mm.vip.capabilities & (kCanStream | kCanStreamIn)) != 0;
  switch (record->type) {
    case Operation::kRead:
    case Operation::kWrite:
    case Operation::kStreamRead:
    case Operation::kStreamWrite: return MoveData(mm, connection->device, *record);
    case Operation::kSetInterruptRoutine: return SetInterruptRoutine(mm, *connection, *record);
    case Operation::kStopStream: return hasStreams ? StopStream(mm, connection->device, *record) : NotCapable(*record);
    case Operation::kStreamStatus:
      return hasStreams ? QueryStream(mm, connection->device, *record) : NotCapable(*record);
    default: return Refuse(*record);
  }
}

}  // namespace zrv::mini::mm
