/*
 * Finds a memory configuration table in the BIOS and walks its two-byte entries up to a zero units
 * byte. The entries stay in the BIOS and are read anew on each lookup, but the record behind the
 * terminator is copied, and the timing sequence runs from that copy. A record that is refused does
 * not spoil the table: sizes can still be looked up, while RunTimingSequence returns false.
 */
#include "kernel/miniport/bran/memory_table.h"

#include <algorithm>

#include "common/bit_field.h"
#include "common/numeric.h"

namespace zrv::mini::bran {
namespace {

struct Entry {
  uint8_t units;
  uint8_t id;
};

constexpr uint32_t kLongestTable = 0x3000;
constexpr uint32_t kLargestChannelMegabytes = 256;
constexpr uint32_t kUnitDistance = 2;
constexpr uint32_t kSequenceOffsetDistance = 3;

constexpr uint8_t kWaitForIdle = 0x0F;
constexpr uint8_t kEndOfSequence = 0xFF;
constexpr int kSequenceAttempts = 3;
constexpr PollLimit kIdleWait{.stepMicroseconds = 10, .steps = 0x8000};

using ModeData = BitField<15, 0>;
using ModeCommand = BitField<31, 24>;
constexpr uint32_t kModeStrobe = 1u << 31;
constexpr uint32_t kModeComplete = 1u << 28;

bool WaitForChannelsIdle(const Chip& chip) {
  const uint32_t idle = chip.Has(cap::kWideBus) && chip.Has(cap::kFourChannels) ? 0b1111 : 0b11;
  return chip.WaitUntil([&] { return HasAllBits(chip.Read(memory_status::kRegister), idle); }, kIdleWait);
}

// The data goes out first with the strobe low, and the second write puts the command into bits 31
// to 24. That field contains the strobe and, at bit 28, the completion bit, so the command byte
// itself decides their new level.
void IssueModeCommand(const Chip& chip, uint8_t command, uint16_t data) {
  const BitChange idle = Clear(kModeStrobe) + Clear(kModeComplete).If(!chip.Has(cap::kWideBus));
  const uint32_t mode = idle.Apply(ModeData::With(chip.Read(memory_mode::kRegister), data));
  chip.Write(memory_mode::kRegister, mode);
  chip.Write(memory_mode::kRegister, ModeCommand::With(mode, command));
}

}  // namespace

std::optional<MemoryTable> MemoryTable::Find(const BranInstance& bran, uint32_t offset) {
  const Bios bios(bran);
  const auto unit = bios.ByteBefore(offset, kUnitDistance);
  if (!unit) return std::nullopt;

  MemoryTable table(bios, offset);
  table.unitMegabytes_ = std::max<uint32_t>(*unit, 1);
  for (uint32_t position = offset; position - offset < kLongestTable; position += sizeof(Entry), ++table.count_) {
    const auto units = bios.Get<uint8_t>(position);
    if (!units) break;
    if (*units != 0) continue;
    // The terminator is one byte, not a whole Entry, so the record starts directly after it.
    table.ReadRecord(position + 1);
    return table;
  }
  return std::nullopt;
}

// A record whose first byte is not 0 starts with two version bytes.
void MemoryTable::ReadRecord(uint32_t position) {
  constexpr uint8_t kNewestVersion = 1;
  constexpr uint32_t kVersionSize = 2;
  const auto record = bios_.Get<Record>(position);
  // A byte that cannot be read compares unequal to 0, so it rejects the record too.
  if (!record || bios_.ByteBefore(offset_) != 0) return;
  const bool versioned = (*record)[0] != 0;
  if (versioned && (*record)[1] > kNewestVersion) return;

  record_ = *record;
  const uint32_t statedStart = bios_.ByteBefore(offset_, kSequenceOffsetDistance).value_or(0);
  sequenceStart_ = statedStart != 0 ? statedStart : versioned ? kVersionSize : 0;
}

MemoryTable::Configuration MemoryTable::At(uint32_t index) const {
  const Entry entry = bios_.Get<Entry>(offset_ + index * sizeof(Entry)).value_or(Entry{});
  // With units of 32 megabytes, an entry of 8 gives 256 and is kept, while 9 gives 288 and becomes
  // size 0.
  const uint32_t megabytes = entry.units * unitMegabytes_;
  return {megabytes <= kLargestChannelMegabytes ? megabytes * kMegabyte : 0, entry.id};
}

uint32_t MemoryTable::SizeOf(uint32_t id) const {
  for (uint32_t index = 0; index < count_; ++index) {
    if (const Configuration configuration = At(index); configuration.id == id) return configuration.size;
  }
  return 0;
}

bool MemoryTable::RunTimingSequence(const Chip& chip) const {
  for (int attempt = 0; HasTimingSequence() && attempt < kSequenceAttempts; ++attempt) {
    if (RunSequenceOnce(chip)) return true;
  }
  return false;
}

bool MemoryTable::RunSequenceOnce(const Chip& chip) const {
  for (size_t at = *sequenceStart_; at < record_.size() && record_[at] != kEndOfSequence;) {
    const uint8_t command = record_[at++];
    if (command == kWaitForIdle) {
      if (!WaitForChannelsIdle(chip)) return false;
      continue;
    }
    // A command cut off by the end of the record ends the sequence, which still counts as run.
    if (at + sizeof(uint16_t) > record_.size()) break;
    IssueModeCommand(chip, command, LoadUnaligned<uint16_t>(&record_[at]));
    at += sizeof(uint16_t);
  }
  return true;
}

}  // namespace zrv::mini::bran
