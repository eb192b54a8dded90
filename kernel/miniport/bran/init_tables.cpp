/*
 * Interprets three kinds of table in the adapter's BIOS and carries out their register writes and
 * waits. Register tables and the further table have 16-bit leads and are read through a
 * TableCursor, while PLL tables have byte leads and entries of one, four or five bytes. Nothing
 * stores an entry's length, so the lead must be decoded correctly to find the next entry. Entries
 * take effect as they are read, so a failure leaves the earlier ones applied.
 */
#include "kernel/miniport/bran/init_tables.h"

#include <algorithm>

#include "common/bit_field.h"
#include "common/numeric.h"

namespace zrv::mini::bran {
namespace {

// The word that leads an entry of a register table or of the further table.
using EntryRegister = BitField<12, 2>;
constexpr uint32_t kLeadSize = sizeof(uint16_t);

// Matches the BIOS's layout, with the mask first. BranGetInitTableEnd relies on its size to step
// over modify entries.
struct MaskAndValue {
  uint32_t keep;
  uint32_t set;
};

// Reads the operands of entries one after the other.
class TableCursor {
 public:
  TableCursor(const Chip& chip, uint32_t position) : bios_(chip.bran), position_(position) {}

  uint32_t position() const { return position_; }

  template <typename T>
  std::optional<T> Next() {
    // Moves on even when the read fails, so callers must stop at the first empty result.
    return bios_.Get<T>(std::exchange(position_, position_ + sizeof(T)));
  }
  // False when the operand cannot be read.
  template <typename T>
  bool With(auto action) {
    const std::optional<T> operand = Next<T>();
    if (operand) action(*operand);
    return operand.has_value();
  }

 private:
  Bios bios_;
  uint32_t position_;
};

// Register tables.

constexpr uint16_t kMisalignedRegister = 0x3;
// Tested before kDelayEntry here and in BranGetInitTableEnd, so a lead with both bits is a modify
// entry.
constexpr uint16_t kModifyEntry = 1u << 14;
constexpr uint16_t kDelayEntry = 1u << 15;
constexpr uint32_t kLongestRegisterTable = 8191;

// A delay counts the BIOS's timer ticks.
constexpr uint32_t TicksToMicroseconds(uint32_t ticks) { return ticks * 2386 / 2000; }

// The tables know only one display controller; the second gets what the first does.
void ForBothControllers(ChipRegister reg, auto action) {
  action(reg);
  if (reg == first_crtc::kControl) action(second_crtc::kControl);
}

bool RunRegisterEntry(const Chip& chip, uint16_t lead, TableCursor& cursor) {
  // 0x4050 is a modify entry for dword index 0x14; 0x4051 would be refused here.
  if ((lead & kMisalignedRegister) != 0) return false;
  const ChipRegister target = DwordRegister(EntryRegister::Get(lead));
  if ((lead & kModifyEntry) != 0) {
    return cursor.With<MaskAndValue>([&](MaskAndValue operands) {
      ForBothControllers(target, [&](ChipRegister reg) { chip.Change(reg, KeepAndSet(operands.keep, operands.set)); });
    });
  }
  // The bus interface is in use, and is set up separately.
  if (target == bus_control::kRegister) return cursor.Next<uint32_t>().has_value();
  // 1000 ticks become 1193 microseconds.
  if ((lead & kDelayEntry) != 0)
    return cursor.With<uint16_t>([&](uint16_t ticks) { chip.Wait(TicksToMicroseconds(ticks)); });
  return cursor.With<uint32_t>(
      [&](uint32_t value) { ForBothControllers(target, [&](ChipRegister reg) { chip.Write(reg, value); }); });
}

// PLL tables.

enum class PllCommand : uint8_t {
  kShortWait = 0x81,
  kLongWait = 0x82,
  kWaitForMemoryIdle = 0x83,
  kWaitForDllLock = 0x84,
  kLeaveLowPower = 0x85,
};

// These split an entry's first byte: 0x4C is a lane entry for clock register 12.
constexpr uint8_t kPllCommandEntry = 0x80;
constexpr uint8_t kPllLaneEntry = 0x40;
constexpr uint8_t kPllEntryIndex = 0x3F;
constexpr uint8_t kNewestPllTable = 1;
constexpr uint32_t kLongestPllTable = 0x3000;

constexpr uint32_t kMemoryBusy = 1u << 16;
constexpr uint32_t kDllLocked = 1u << 19;
constexpr uint32_t kClocksGatedOff = 1u << 24;

// Gives up in silence, as the BIOS does.
void PollClockPower(const Chip& chip, uint32_t bit, bool wanted) {
  constexpr int kMaxReads = 999;
  for (int reads = 0; reads < kMaxReads && chip.AnySet(clock_power::kRegister, bit) != wanted; ++reads) {
  }
}

void LeaveLowPower(const Chip& chip) {
  using namespace memory_clock;
  constexpr uint32_t kChannelAClocks = Source::Encode(kFromPll) | InterfaceSource::Encode(kFromPll);
  constexpr uint32_t kChannelBClocks = kChannelAClocks << kSecondChannelShift;
  if (!chip.AnySet(clock_power::kRegister, kClocksGatedOff)) return;
  const uint32_t settle = (chip.Has(cap::kMobile) ? 5 : 10) * kMillisecond;
  chip.Write(memory_clock::kRegister, kChannelAClocks);
  chip.Write(memory_clock::kRegister, kChannelBClocks);
  chip.Wait(settle);
  // The memory clocks get their source and time to settle before the gate opens, and more time
  // after it.
  chip.Change(clock_power::kRegister, Clear(kClocksGatedOff));
  chip.Wait(settle);
}

void RunPllCommand(const Chip& chip, PllCommand command) {
  constexpr uint32_t kShortWaitMicroseconds = 150;
  // A code that is not listed does nothing, and its entry still counts as one byte.
  switch (command) {
    case PllCommand::kShortWait: return chip.Wait(kShortWaitMicroseconds);
    case PllCommand::kLongWait: return chip.Wait((chip.Has(cap::kMobile) ? 5 : 15) * kMillisecond);
    case PllCommand::kWaitForMemoryIdle: return PollClockPower(chip, kMemoryBusy, false);
    case PllCommand::kWaitForDllLock: return PollClockPower(chip, kDllLocked, true);
    case PllCommand::kLeaveLowPower: return LeaveLowPower(chip);
  }
}

// The further table.

enum class FurtherCode : uint32_t { kWrite = 0, kModify = 2, kWait = 4, kModifyPll = 5, kSerialWrite = 6 };
using FurtherEntryCode = BitField<15, 13, FurtherCode>;
// Must be compared before decoding, since as an entry it would have code 7, which RunFurtherEntry
// refuses.
constexpr uint16_t kEndOfBlock = 0xFFFF;

struct FurtherTableHeader {
  uint8_t revision;
  uint8_t unused[2];
  uint8_t blockCount;
};

struct FurtherBlockHeader {
  uint8_t unused0[2];
  uint8_t deviceType;
  uint8_t deviceAddress;
  uint8_t unused4;
  uint8_t flags;

  static constexpr uint8_t kApplies = 0x80;  // Of `flags`

  bool Applies() const { return (flags & kApplies) != 0; }
  bool IsOnSerialBus() const { return deviceType == 4 || deviceType == 5; }
};

void WriteSerialDevice(const Chip& chip, const FurtherBlockHeader& block, const std::array<uint8_t, 2>& data) {
  constexpr BitChange kPrepareWrite = KeepAndSet(0xF8D8, 0xFF0327);
  constexpr BitChange kEnableEngine = {0x6F, 0xFF020010};
  using Prescale = BitField<31, 24>;
  constexpr uint32_t kGo = 1u << 12;
  constexpr uint32_t kEngineEnabled = 1u << 17;
  constexpr uint32_t kAcknowledgeStatus = 0x7;
  constexpr uint32_t kTransferMicroseconds = 50;
  if (!block.IsOnSerialBus()) return;

  // An engine clock of 20000 gives 20; one below 1000 would give 0 and is raised to 1.
  // kPrepareWrite clears bits 24 to 31, so no old prescale mixes in.
  const uint32_t prescale = std::max(chip.description.engineClock / 1000u, 1u);
  chip.Change(i2c_engine::kStatus, kPrepareWrite + Set(Prescale::Encode(prescale)));
  // The count is 2, as it leaves out the address byte that is queued first.
  chip.Change(i2c_engine::kDataCount, kEnableEngine + Set(static_cast<uint32_t>(data.size())));
  chip.Write(i2c_engine::kData, block.deviceAddress);
  for (uint8_t byte : data) chip.Write(i2c_engine::kData, byte);
  // Starts the transfer, so the address and both data bytes must be queued by now.
  chip.Change(i2c_engine::kStatus, Set(kGo));
  chip.Wait(kTransferMicroseconds);
  chip.Read(i2c_engine::kStatus);
  chip.Change(i2c_engine::kDataCount, Clear(kEngineEnabled));
  chip.Change(i2c_engine::kStatus, Set(kAcknowledgeStatus));
}

bool RunFurtherEntry(const Chip& chip, const FurtherBlockHeader& block, uint16_t lead, TableCursor& cursor) {
  // Operands are read even in a block that does not apply, which keeps the cursor in step.
  // `action` is copied because the returned lambda outlives this call.
  const auto ifApplied = [&](auto action) {
    return [&block, action](auto operand) {
      if (block.Applies()) action(operand);
    };
  };
  const auto modify = [&](auto reg) {
    return cursor.With<MaskAndValue>(
        ifApplied([&](MaskAndValue operands) { chip.Change(reg, KeepAndSet(operands.keep, operands.set)); }));
  };
  const ChipRegister target = DwordRegister(EntryRegister::Get(lead));
  switch (FurtherEntryCode::Get(lead)) {
    case FurtherCode::kWrite:
      return cursor.With<uint32_t>(ifApplied([&](uint32_t value) { chip.Write(target, value); }));
    case FurtherCode::kModify: return modify(target);
    // Passed on as it stands, without the tick conversion of the register tables.
    case FurtherCode::kWait: return cursor.With<uint16_t>(ifApplied([&](uint16_t time) { chip.Wait(time); }));
    case FurtherCode::kModifyPll: return modify(ClockRegister{lead & uint32_t{kPllEntryIndex}});
    case FurtherCode::kSerialWrite:
      // The lead's low byte is the first data byte: 0xC0A1 with operand 0x05 sends 0xA1, then
      // 0x05.
      return cursor.With<uint8_t>(ifApplied([&](uint8_t second) {
        WriteSerialDevice(chip, block, {static_cast<uint8_t>(lead), second});
      }));
  }
  // Codes 1, 3 and 7 end up here; with no known operand size, the next entry cannot be found.
  return false;
}

bool RunFurtherBlock(const Chip& chip, TableCursor& cursor) {
  const auto block = cursor.Next<FurtherBlockHeader>();
  if (!block) return false;
  for (auto lead = cursor.Next<uint16_t>(); lead; lead = cursor.Next<uint16_t>()) {
    if (*lead == kEndOfBlock) return true;
    if (!RunFurtherEntry(chip, *block, *lead, cursor)) break;
  }
  return false;
}

}  // namespace

BranStatus BranRunRegisterTable(const Chip& chip, uint32_t table, TableMode mode) {
  constexpr Flags<BranOption> kSkipOptions{BranOption::kDisableXRegisterInit, BranOption::kDisableFullAdapterInit};
  if (mode == TableMode::kOptional && chip.bran.options.Any(kSkipOptions)) return BranStatus::kSuccess;
  // An unreadable byte also differs from 0 and fails here.
  if (Bios(chip.bran).ByteBefore(table) != 0) return BranStatus::kFailed;

  for (TableCursor cursor(chip, table); cursor.position() - table <= kLongestRegisterTable;) {
    const auto lead = cursor.Next<uint16_t>();
    // An empty lead does not equal 0, so a failed read goes on to the next check.
    if (lead == 0) return BranStatus::kSuccess;
    if (!lead || !RunRegisterEntry(chip, *lead, cursor)) return BranStatus::kFailed;
  }
  return BranStatus::kInvalid;
}

// Measures a table without running it. From 0x100, a modify entry (10 bytes) and a delay (4) put
// the end mark at 0x10E, and the result is 0x110. When no mark is found before `limit`, the result
// is at least `limit` + 2.
uint32_t BranGetInitTableEnd(const Bios& bios, uint32_t start, uint32_t limit) {
  uint32_t position = start;
  while (position < limit) {
    const auto lead = bios.Get<uint16_t>(position);
    if (!lead) return limit + kLeadSize;
    if (*lead == 0) break;
    position += kLeadSize + ((*lead & kModifyEntry) != 0  ? sizeof(MaskAndValue)
                             : (*lead & kDelayEntry) != 0 ? sizeof(uint16_t)
                                                          : sizeof(uint32_t));
  }
  return position + kLeadSize;
}

// Returns the bytes used: 0 for the end mark, 1 for a command, 5 for a full value, 4 for a lane
// entry, whose fifth byte belongs to the next one. Empty means a lane beyond 3.
std::optional<uint32_t> BranRunPllTableEntry(const Chip& chip, const std::array<uint8_t, 5>& entry,
                                             std::span<const PllOverride> overrides) {
  const uint8_t lead = entry[0];
  if (lead == 0) return 0;
  if ((lead & kPllCommandEntry) != 0) {
    RunPllCommand(chip, PllCommand{lead});
    return 1;
  }

  const ClockRegister target{lead & uint32_t{kPllEntryIndex}};
  BitChange replaced;
  // Merges the overrides of one register, such as the engine's and the memory's feedback, into a
  // single write.
  for (const PllOverride& each : overrides) replaced = replaced + each.change.If(each.reg.index == target.index);

  if ((lead & kPllLaneEntry) == 0) {
    chip.Write(target, replaced.Apply(LoadUnaligned<uint32_t>(&entry[1])));
    return entry.size();
  }
  const auto [unused, lane, keep, value, next] = entry;
  if (lane >= sizeof(uint32_t)) return std::nullopt;
  // Lane 2 with keep 0x0F and value 0x50 clears 0xF00000 and sets 0x500000. Overrides apply whole,
  // even to lanes that the entry leaves alone.
  chip.Change(target, BitChange{(0xFFu ^ keep) << 8 * lane, uint32_t{value} << 8 * lane} + replaced);
  return entry.size() - 1;
}

bool RunPllTable(const Chip& chip, uint32_t table, std::span<const PllOverride> overrides) {
  const Bios bios(chip.bran);
  const auto revision = bios.ByteBefore(table);
  if (!revision || *revision > kNewestPllTable) return false;

  for (uint32_t offset = 0; offset < kLongestPllTable;) {
    const auto entry = bios.Get<std::array<uint8_t, 5>>(table + offset);
    const auto size = entry ? BranRunPllTableEntry(chip, *entry, overrides) : std::nullopt;
    if (!size) break;
    if (*size == 0) return true;
    offset += *size;
  }
  return false;
}

void RunFurtherInitTable(const Chip& chip, const BiosHeader& header) {
  // A shorter header does not reach the field, so the size is checked before the offset is used.
  constexpr uint32_t kHeaderSizeWithTable = offsetof(BiosHeader, furtherInitTable) + sizeof(uint16_t);
  if (header.size < kHeaderSizeWithTable || header.furtherInitTable == 0) return;
  TableCursor cursor(chip, header.furtherInitTable);
  const auto table = cursor.Next<FurtherTableHeader>();
  if (!table || table->revision <= 1) return;
  // The next block is found by reading up to the end mark of this one, so the first failure ends
  // the table.
  for (uint32_t block = 0; block < table->blockCount && RunFurtherBlock(chip, cursor); ++block) {
  }
}

}  // namespace zrv::mini::bran
