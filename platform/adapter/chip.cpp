/*
 * Routes register accesses through optional hooks, resolves card addresses to host memory and
 * combines interrupt status with its enable bits. A bus access is checked, turned into a dword
 * index and a lane mask, stored, and then shown to the register's write hook. Memory transfers go
 * through Reach, which tries video memory, then the GART window, then the bus. The mutex is
 * recursive, so a hook may call back into functions that lock again.
 */
#include "platform/adapter/chip.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "platform/adapter/registers.h"
#include "platform/adapter/word_fields.h"

namespace sim {
namespace {

constexpr uint32_t kGartControl = 116;
constexpr uint32_t kGartTable = 118;
constexpr uint32_t kGartWindowFirst = 119;
constexpr uint32_t kGartWindowLast = 120;
constexpr uint32_t kGartEnable = 0x1;

// Gives 0xFF for size 1, 0xFFFF for size 2 and all ones for size 4. The size must not be 0, since
// a shift by 32 is undefined.
uint32_t LaneMask(uint32_t size) { return ~0u >> (32 - 8 * size); }

}  // namespace

Chip::Chip(const ChipSurroundings& surroundings)
    : surroundings_(surroundings), videoMemory_(surroundings.board.MemorySize()) {
  for (uint32_t status : reg::kInterruptStatus) MakeWriteOneToClear(status);
}

void Chip::Fault(std::string_view text) const { surroundings_.report.AddFault("adapter: " + std::string(text)); }

void Chip::Run() {
  const auto lock = Lock();
  if (!answering_) return;
  for (const auto& unit : units_) unit->Run();
}

void Chip::Reset() {
  const auto lock = Lock();
  registers_.fill(0);
  for (const auto& unit : units_) unit->Reset();
}

// Slots count from one so that the zero-filled array means no hooks. The first claim on an empty
// list appends a pair and stores slot 1, which refers to hooks_[0].
Chip::Hooks& Chip::HooksOf(uint32_t index) {
  uint16_t& slot = hookSlots_.at(index);
  if (slot == 0) {
    hooks_.emplace_back();
    slot = static_cast<uint16_t>(hooks_.size());
  }
  return hooks_[slot - 1];
}

void Chip::OnRead(uint32_t index, ReadHook hook) {
  const auto lock = Lock();
  HooksOf(index).read = std::move(hook);
}

void Chip::OnWrite(uint32_t index, WriteHook hook) {
  const auto lock = Lock();
  HooksOf(index).write = std::move(hook);
}

// Write has stored the merged value before the hook runs, so the hook rebuilds the register from
// the previous one. With 0x6 pending, writing 0x2 leaves 0x4; bits outside the written lanes stay
// as they were.
void Chip::MakeWriteOneToClear(uint32_t index) {
  OnWrite(index,
          [this](const RegisterWrite& write) { Stored(write.index) = write.previous & ~(write.value & write.lanes); });
}

uint32_t Chip::Read(uint32_t index) {
  const auto lock = Lock();
  const uint16_t slot = hookSlots_.at(index);
  return slot != 0 && hooks_[slot - 1].read ? hooks_[slot - 1].read() : Stored(index);
}

void Chip::Write(uint32_t index, uint32_t value, uint32_t lanes) { Write(Lock(), index, value, lanes); }

void Chip::Write([[maybe_unused]] const Held& held, uint32_t index, uint32_t value, uint32_t lanes) {
  assert(held.owns_lock() && held.mutex() == &mutex_);
  const uint32_t previous = Stored(index);
  Stored(index) = (previous & ~lanes) | (value & lanes);
  const uint16_t slot = hookSlots_[index];
  if (slot != 0 && hooks_[slot - 1].write) hooks_[slot - 1].write({index, Stored(index), previous, lanes});
}

// A misplaced access is refused with a fault; a chip that does not answer or does not decode
// memory refuses quietly.
bool Chip::AcceptsBusAccess(uint32_t byteOffset, uint32_t size) const {
  if (byteOffset % size != 0 || byteOffset >= kApertureSize) {
    Fault("misplaced register access at " + Hex(byteOffset));
    return false;
  }
  return answering_ && (function().Dword(pci::kCommand) & pci::kDecodesMemory) != 0;
}

uint32_t Chip::ReadFromBus(uint32_t byteOffset, uint32_t size) {
  const uint32_t value = AcceptsBusAccess(byteOffset, size) ? Read(byteOffset / 4) : ~0u;
  // A byte at offset 6 is bits 16 to 23 of register 1. A refused read is trimmed as well, so a
  // byte then reads as 0xFF.
  return value >> 8 * (byteOffset % 4) & LaneMask(size);
}

void Chip::WriteFromBus(uint32_t byteOffset, uint32_t size, uint32_t value) {
  const uint32_t shift = 8 * (byteOffset % 4);
  // The byte 0xAB at offset 6 becomes 0x00AB0000 with lanes 0x00FF0000 on register 1, which keeps
  // the other three bytes.
  if (AcceptsBusAccess(byteOffset, size)) Write(byteOffset / 4, value << shift, LaneMask(size) << shift);
}

// The location register holds the upper half of the first address in its low word and that of the
// last address in its high word: 0x07FF0000 spans 0 to 0x07FFFFFF.
uint32_t Chip::VideoMemoryBase() const { return Stored(reg::kVideoMemoryLocation) << 16; }

std::span<uint8_t> Chip::Reach(uint32_t cardAddress, uint32_t length) const {
  const uint32_t videoMemoryLast = Stored(reg::kVideoMemoryLocation) | 0xFFFF;
  if (cardAddress >= VideoMemoryBase() && cardAddress <= videoMemoryLast) {
    const size_t offset = cardAddress - VideoMemoryBase();
    // The smaller of window and memory limits the run. An address inside the window but past the
    // memory is unmapped and does not fall through to the bus.
    const size_t size = std::min(videoMemory_.size(), size_t{videoMemoryLast} - VideoMemoryBase() + 1);
    return offset < size ? VideoMemory().subspan(offset, std::min<size_t>(length, size - offset))
                         : std::span<uint8_t>();
  }
  // Both remaining routes leave the card, so they need the bus-master bit.
  if ((function().Dword(pci::kCommand) & pci::kBusMaster) == 0) return {};
  if ((Stored(kGartControl) & kGartEnable) != 0 && cardAddress >= Stored(kGartWindowFirst) &&
      cardAddress <= Stored(kGartWindowLast)) {
    return ReachThroughGart(cardAddress - Stored(kGartWindowFirst), length);
  }
  return surroundings_.systemMemory.Reach(cardAddress, length);
}

// Reads one four-byte table entry for each page, itself over the bus, and joins pages that adjoin
// on the host. With 4096-byte pages, window offset 0x3010 uses the entry 12 bytes into the table
// and then byte 0x10 of its page.
std::span<uint8_t> Chip::ReachThroughGart(uint32_t windowOffset, uint32_t length) const {
  const BusMemory& memory = surroundings_.systemMemory;
  const auto pageAt = [&](uint64_t offset) -> uint8_t* {
    // The offset has 64 bits, so a run that grows past the window's end is caught here instead of
    // wrapping.
    if (offset > Stored(kGartWindowLast) - Stored(kGartWindowFirst)) return nullptr;
    const auto entry = memory.Reach(Stored(kGartTable) + static_cast<uint32_t>(offset / kPageSize * 4), 4);
    if (entry.size() < 4) return nullptr;
    return memory.Reach(RoundDown(ReadBytes<uint32_t>(entry.data()), kPageSize), 1).data();
  };
  uint8_t* page = pageAt(windowOffset);
  if (page == nullptr) return {};
  uint8_t* first = page + windowOffset % kPageSize;
  uint64_t run = kPageSize - windowOffset % kPageSize;
  while (run < length && pageAt(windowOffset + run) == first + run) run += kPageSize;
  return {first, std::min<uint64_t>(run, length)};
}

template <typename Move>
bool Chip::Transfer(uint32_t cardAddress, uint32_t length, Move move) const {
  // Each turn moves the run that Reach finds and goes on behind it. A hole further on ends the
  // transfer with a fault, but the bytes before it have already been moved; a length of 0 succeeds
  // without touching memory.
  for (uint32_t done = 0; done < length;) {
    const std::span<uint8_t> run = Reach(cardAddress + done, length - done);
    if (run.empty()) {
      Fault("access to unmapped card address " + Hex(cardAddress + done));
      return false;
    }
    move(run, done);
    done += static_cast<uint32_t>(run.size());
  }
  return true;
}

bool Chip::ReadMemory(uint32_t cardAddress, void* out, uint32_t length) const {
  return Transfer(cardAddress, length, [&](std::span<uint8_t> run, uint32_t done) {
    std::memmove(static_cast<uint8_t*>(out) + done, run.data(), run.size());
  });
}

bool Chip::WriteMemory(uint32_t cardAddress, const void* in, uint32_t length) const {
  return Transfer(cardAddress, length, [&](std::span<uint8_t> run, uint32_t done) {
    std::memmove(run.data(), static_cast<const uint8_t*>(in) + done, run.size());
  });
}

// The status bit is set whether or not it is enabled. The enable mask counts only in
// IsInterrupting, so enabling a bit that is already pending interrupts at once.
void Chip::RaiseInterrupt(uint32_t bits, int group) {
  const auto lock = Lock();
  Stored(reg::kInterruptStatus[group]) |= bits;
}

uint32_t Chip::EnabledInterrupts(int group) const { return Stored(reg::kInterruptEnable[group]); }

bool Chip::IsInterrupting() const {
  const auto lock = Lock();
  const auto pending = [&](int group) {
    return (Stored(reg::kInterruptStatus[group]) & EnabledInterrupts(group)) != 0;
  };
  return answering_ && (pending(0) || pending(1));
}

}  // namespace sim
