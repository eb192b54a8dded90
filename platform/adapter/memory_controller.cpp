/*
 * Answers the registers through which memory is sized and set up. An index register and a data
 * register form a window whose top index bit chooses between video memory and the chip's own
 * registers, and a second such pair reaches the indirect registers. The index is looked up when
 * the data register is accessed, so it must be written first. Memory accesses also depend on the
 * channels that the memory control register selects at that moment.
 */
#include "platform/adapter/memory_controller.h"

#include <bit>

#include "platform/adapter/registers.h"
#include "platform/adapter/word_fields.h"

namespace sim {
namespace {

constexpr uint32_t kWindowIndex = 0;
constexpr uint32_t kWindowData = 1;
constexpr uint32_t kStatus = 84;
constexpr uint32_t kIndirectIndex = 126;
constexpr uint32_t kIndirectData = 127;

constexpr uint32_t kWindowSelectsMemory = 1u << 31;
constexpr uint32_t kAllIdle = 0x1F;
constexpr uint32_t kIndirectIndexMask = 0x3F;
constexpr uint32_t kIndirectWriteEnable = 0x100;

// Bit n of an entry stands for channel n; the low bits of the memory control register choose the entry.
constexpr uint32_t kTwoChannelModes[] = {0b01, 0b11, 0b10, 0b11};
// Mode 5, for example, selects 0b1100, channels 2 and 3.
constexpr uint32_t kFourChannelModes[] = {0b0001, 0b0011, 0b1111, 0b1111, 0b0100, 0b1100, 0b1111, 0b1111};

}  // namespace

MemoryController::MemoryController(Chip& chip, uint32_t deadChannels) : chip_(chip), deadChannels_(deadChannels) {
  chip.OnRead(kStatus, [] { return kAllIdle; });
  chip.OnRead(kWindowData, [this] { return ReadWindow(); });
  chip.OnWrite(kWindowData, [this](const RegisterWrite& write) { WriteWindow(write); });
  chip.OnRead(kIndirectData, [this] { return Indirect(chip_.Stored(kIndirectIndex) & kIndirectIndexMask); });
  chip.OnWrite(kIndirectData, [this](const RegisterWrite& write) {
    // An index of 0x105 lets the write reach register 5, while 0x005 only allows reading it. The
    // mask keeps the index within the 64 entries.
    const uint32_t index = chip_.Stored(kIndirectIndex);
    if ((index & kIndirectWriteEnable) != 0) Indirect(index & kIndirectIndexMask) = write.value;
  });
}

uint32_t MemoryController::SelectedChannels() const {
  const uint32_t mode = chip_.Stored(reg::kMemoryControl);
  return chip_.board().IsModern() ? kFourChannelModes[mode % std::size(kFourChannelModes)]
                                  : kTwoChannelModes[mode % std::size(kTwoChannelModes)];
}

uint8_t* MemoryController::WindowTarget(uint32_t address) const {
  // One dead channel among those selected fails the whole access: reads then give all ones and
  // writes are dropped.
  if ((SelectedChannels() & deadChannels_) != 0) return nullptr;
  // Address lines that the memory lacks are ignored, which is what a sizing probe sees.
  const uint32_t size = std::popcount(SelectedChannels()) * chip_.board().channelSize;
  // With two channels of 16 MB selected, address 0x2000004 wraps to byte 4.
  return &chip_.VideoMemory()[RoundDown(address & ~kWindowSelectsMemory, 4) % size];
}

uint32_t MemoryController::ReadWindow() const {
  const uint32_t address = chip_.Stored(kWindowIndex);
  if ((address & kWindowSelectsMemory) != 0) {
    const uint8_t* target = WindowTarget(address);
    return target != nullptr ? ReadBytes<uint32_t>(target) : ~0u;
  }
  const uint32_t index = address % Chip::kApertureSize / 4;
  // The window must not open onto its own data register, as that read would come back here without
  // end; it gives 0, and WriteWindow ignores such a write.
  return index == kWindowData ? 0 : chip_.Read(index);
}

void MemoryController::WriteWindow(const RegisterWrite& write) const {
  const uint32_t address = chip_.Stored(kWindowIndex);
  if ((address & kWindowSelectsMemory) == 0) {
    const uint32_t index = address % Chip::kApertureSize / 4;
    if (index != kWindowData) chip_.Write(index, write.value, write.lanes);
  } else if (uint8_t* target = WindowTarget(address)) {
    // Only the bits set in `lanes` change: 0xFF00 replaces the second byte and keeps the other
    // three.
    WriteBytes(target, (ReadBytes<uint32_t>(target) & ~write.lanes) | (write.value & write.lanes));
  }
}

}  // namespace sim
