/*
 * Models two list-driven transfers that share one pending slot. A write to a start register only
 * records the list, its interrupt bit and a due time; the copying happens in one go when Run finds
 * that time reached. Until then both status registers read as 0, and afterwards as idle.
 */
#include "platform/adapter/capture_dma.h"

#include "platform/adapter/word_fields.h"

namespace sim {
namespace {

constexpr uint32_t kEngineListStart = 0x780 / 4;
constexpr uint32_t kEngineListStatus = 0x790 / 4;
constexpr uint32_t kVideoListStart = 0x7A0 / 4;
constexpr uint32_t kVideoListStatus = 0x7B0 / 4;

constexpr uint32_t kEngineListIdle = 2;
constexpr uint32_t kVideoListIdle = 8;
constexpr uint32_t kEngineListInterrupt = 1u << 30;
constexpr uint32_t kVideoListInterrupt = 1u << 31;

constexpr uint32_t kListAddressMask = ~0xFu;
using ByteCount = CardField<20, 0>;
using IsLast = CardBit<31>;

constexpr size_t kMaxDescriptors = 1000;
// Long enough that a transfer never ends before the driver that started it has waited.
constexpr Duration kTransferTime = std::chrono::microseconds(10);

}  // namespace

CaptureDma::CaptureDma(Chip& chip) : chip_(chip) {
  chip.OnWrite(kEngineListStart, [this](const RegisterWrite& write) { Start(write.value, kEngineListInterrupt); });
  chip.OnWrite(kVideoListStart, [this](const RegisterWrite& write) { Start(write.value, kVideoListInterrupt); });
  chip.OnRead(kEngineListStatus, [this] { return transfer_ ? 0 : kEngineListIdle; });
  chip.OnRead(kVideoListStatus, [this] { return transfer_ ? 0 : kVideoListIdle; });
}

void CaptureDma::Start(uint32_t list, uint32_t interrupt) {
  if (transfer_) chip_.Fault("a capture transfer was started while another ran");
  // The low four address bits are dropped. A second start replaces the pending transfer after the
  // fault is recorded.
  transfer_ = {list & kListAddressMask, interrupt, chip_.Now() + kTransferTime};
}

// The slot is emptied last, since the walk and the interrupt still read from it. The interrupt is
// also raised when the walk stopped early.
void CaptureDma::Run() {
  if (!transfer_ || chip_.Now() < transfer_->due) return;
  Walk(transfer_->list);
  chip_.RaiseInterrupt(transfer_->interrupt);
  transfer_.reset();
}

void CaptureDma::Walk(uint32_t list) {
  lastList_.clear();
  std::vector<uint8_t> bytes;
  for (; lastList_.size() < kMaxDescriptors; list += sizeof(Descriptor)) {
    Descriptor descriptor;
    if (!chip_.ReadMemory(list, &descriptor, sizeof descriptor)) return;
    // Recorded before the copy, so the list includes a descriptor whose memory turned out to be
    // unmapped.
    lastList_.push_back(descriptor);
    const uint32_t count = ByteCount::Get(descriptor.command);
    bytes.resize(count);
    if (!chip_.ReadMemory(descriptor.videoAddress, bytes.data(), count)) return;
    if (!chip_.WriteMemory(descriptor.memoryAddress, bytes.data(), count)) return;
    // The end mark is tested after the copy because the last descriptor carries data too.
    if (IsLast::Get(descriptor.command)) return;
  }
  chip_.Fault("a capture descriptor list has no end");
}

}  // namespace sim
