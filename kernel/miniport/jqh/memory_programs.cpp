#include "kernel/miniport/jqh/memory_programs.h"

#include <limits>
#include <tuple>

#include "kernel/miniport/jqh/bandwidth.h"
#include "kernel/miniport/jqh/registers.h"

namespace zrv::mini {
namespace {

#pragma pack(push, 1)
struct BandImage {
  uint8_t kind;
  uint16_t minimum;
  uint16_t maximum;
};

struct TaggedWord {
  uint8_t tag;
  uint16_t value;
};

// A program ends at an address of all ones.
template <typename Address>
struct ProgramStep {
  Address address;
  uint32_t keep;
  uint32_t set;
};
#pragma pack(pop)

constexpr uint8_t kBandKind = 1;
constexpr uint8_t kEndTag = 0xFF;
constexpr uint8_t kTagWithoutValue = 15;

// The memory type whose delay loop must not be reset.
constexpr uint32_t kMemoryTypeDgn1 = 0x314E4744;

bool IsProgramKind(uint8_t kind) {
  return kind >= ToUnderlying(MemoryProgramKind::kModesBeforeChange) &&
         kind <= ToUnderlying(MemoryProgramKind::kMemoryRegisters);
}

// ---- The memory controller's indexed registers ----

uint32_t ReadIndexed(const JqhObjectData& jqh, uint32_t index) {
  jqh.Modify(memory_window::kIndex, jqh.memoryIndexMask | memory_window::kWriteEnable, index & jqh.memoryIndexMask);
  return jqh.Read(memory_window::kData);
}

void ModifyIndexed(const JqhObjectData& jqh, uint32_t index, uint32_t clear, uint32_t set) {
  if (jqh.memoryIndexMask == 0) return;
  const uint32_t old = ReadIndexed(jqh, index);
  const ScopedBits writable(jqh, memory_window::kIndex, 0, memory_window::kWriteEnable);
  jqh.Write(memory_window::kData, (old & ~clear) | set);
}

// ---- Programs ----

template <typename Address, typename Modify>
void RunSteps(BiosReader program, Modify modify) {
  using Step = ProgramStep<Address>;
  for (; const auto step = program.Get<Step>(0); program = program.At(sizeof(Step))) {
    if (step->address == std::numeric_limits<Address>::max()) return;
    modify(step->address, ~step->keep, step->set);
  }
}

void WaitForChannel(const JqhObjectData& jqh, uint32_t ready) {
  constexpr PollLimit kLimit{.stepMicroseconds = 10, .steps = 6};
  std::ignore = PollUntil([&] { return jqh.AnySet(memory_status::kRegister, ready); }, kLimit);
}

void IssueModeCommands(const JqhObjectData& jqh, const MemoryModeSequence& sequence) {
  using namespace memory_mode;
  if (sequence.empty()) return;
  jqh.ClearBits(kRegister, kNormalOperation);
  for (uint16_t command : sequence) {
    jqh.WriteField<Command>(kRegister, command);
    for (bool issue : {true, false}) {
      StallMilliseconds(1);
      jqh.AssignBits(kRegister, kIssueCommand, issue);
    }
    StallMilliseconds(1);
    WaitForChannel(jqh, memory_status::kFirstChannelReady);
    if (jqh.Has(JqhChipFlag::kTwoMemoryChannels)) WaitForChannel(jqh, memory_status::kSecondChannelReady);
  }
  jqh.SetBits(kRegister, kNormalOperation);
}

MemoryModeSequence FallbackModeSequence(const JqhObjectData& jqh) {
  constexpr uint16_t kSingleRateMode = 0x31;
  constexpr uint16_t kDoubleRateMode = 0x32;
  constexpr uint16_t kResetDelayLoop = 0x100;
  constexpr uint16_t kEnableDelayLoop = 0x2000;

  MemoryModeSequence sequence;
  for (uint16_t command : jqh.clocks.fallbackModeSequence) sequence.Append(command);
  if (!sequence.empty()) return sequence;
  if (!JqhHasDoubleRateMemory(jqh)) return {kSingleRateMode};
  if (jqh.adapter.MemoryTypeCode == kMemoryTypeDgn1) return {kDoubleRateMode};
  return {kEnableDelayLoop, kDoubleRateMode | kResetDelayLoop, kDoubleRateMode};
}

}  // namespace

std::optional<MemoryClockBand> MemoryClockBand::At(BiosReader position) {
  const auto image = position.Get<BandImage>(0);
  if (!image || image->kind != kBandKind) return std::nullopt;
  return MemoryClockBand{{image->minimum, image->maximum}, position.At(sizeof(BandImage))};
}

std::optional<MemoryClockBand> MemoryClockBand::Holding(BiosReader table, uint32_t clock) {
  auto band = At(table);
  while (band && !band->range.Contains(clock)) band = band->Next();
  return band;
}

std::optional<MemoryClockBand> MemoryClockBand::Next() const {
  BiosReader position = programs;
  while (IsProgramKind(position.Byte(0).value_or(kEndTag))) position = position.At(sizeof(TaggedWord));
  return At(position);
}

BiosReader MemoryClockBand::Program(MemoryProgramKind kind) const {
  for (BiosReader position = programs; const auto link = position.Get<TaggedWord>(0);
       position = position.At(sizeof(TaggedWord))) {
    if (!IsProgramKind(link->tag)) break;
    if (link->tag == ToUnderlying(kind)) return programs.Table(link->value);
  }
  return {};
}

MemoryModeSequence JqhReadModeSequence(BiosReader list, uint32_t maxLength) {
  MemoryModeSequence sequence;
  for (uint32_t offset = 0; !sequence.full() && offset + sizeof(TaggedWord) <= maxLength;) {
    const auto entry = list.Get<TaggedWord>(offset);
    if (!entry || entry->tag == kEndTag) break;
    if (entry->tag == kTagWithoutValue) {
      ++offset;
      continue;
    }
    const uint16_t value = entry->value;
    if (sequence.empty() || sequence.back() != value) sequence.Append(value);
    offset += sizeof(TaggedWord);
  }
  return sequence;
}

void JqhRunMemoryProgram(const JqhObjectData& jqh, uint32_t memoryClock, MemoryProgramKind kind) {
  const auto band = MemoryClockBand::Holding(jqh.clocks.biosTable, memoryClock);
  const BiosReader program = band ? band->Program(kind) : BiosReader{};
  switch (kind) {
    case MemoryProgramKind::kModesBeforeChange: IssueModeCommands(jqh, JqhReadModeSequence(program)); break;
    case MemoryProgramKind::kModesAfterChange:
      IssueModeCommands(jqh, program ? JqhReadModeSequence(program) : FallbackModeSequence(jqh));
      break;
    case MemoryProgramKind::kClockRegisters:
      RunSteps<uint8_t>(
          program, [&](uint32_t index, uint32_t clear, uint32_t set) { jqh.Modify(ClockRegister{index}, clear, set); });
      break;
    case MemoryProgramKind::kMappedRegisters:
      RunSteps<uint16_t>(program, [&](uint32_t offset, uint32_t clear, uint32_t set) {
        if (const auto reg = jqh.CheckedRegister(offset / sizeof(uint32_t))) jqh.Modify(*reg, clear, set);
      });
      break;
    case MemoryProgramKind::kMemoryRegisters:
      RunSteps<uint8_t>(program,
                        [&](uint32_t index, uint32_t clear, uint32_t set) { ModifyIndexed(jqh, index, clear, set); });
      break;
  }
}

void JqhRearmMemoryController(const JqhObjectData& jqh) {
  constexpr uint32_t kFirstChannel = memory_channel_control::kFirst.index;
  constexpr uint32_t kSecondChannel = memory_channel_control::kSecond.index;
  constexpr uint32_t kSettleMicroseconds = 2;
  using Phase = memory_channel_control::ClockSelector;

  const auto write = [&jqh](uint32_t index, uint32_t mask, uint32_t value) {
    ModifyIndexed(jqh, index, mask, value & mask);
    Stall(kSettleMicroseconds);
  };
  const uint32_t first = ReadIndexed(jqh, kFirstChannel);
  const uint32_t second = ReadIndexed(jqh, kSecondChannel);
  for (uint32_t phase : {0, 1}) {
    write(kFirstChannel, Phase::kMask, Phase::Encode(phase));
    write(kSecondChannel, Phase::kMask, Phase::Encode(phase));
  }
  write(kFirstChannel, Phase::kMask, first);
  write(kSecondChannel, ~0u, second);
}

}  // namespace zrv::mini
