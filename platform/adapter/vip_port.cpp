/*
 * Connects the chip's VIP registers to the devices in two ways. Single cycles go through the
 * address and data registers, and reach a device's registers or FIFOs at once. Streams are only
 * armed by register writes: a channel needs a list address and a length, and Run later moves its
 * bytes, frees the channel and raises its interrupt. Both ways share the FIFOs, so a byte taken by
 * one is gone for the other.
 */
#include "platform/adapter/vip_port.h"

#include <bit>
#include <vector>

#include "platform/adapter/capture_dma.h"
#include "platform/adapter/word_fields.h"

namespace sim {
namespace {

// Registers are given by byte offset and divided by 4, because the chip counts them in dwords:
// 0x84 is index 33.
constexpr uint32_t kAddress = 0x80 / 4;
using AddressDevice = CardField<15, 14>;
using AddressIsFifo = CardBit<12>;
using AddressRegister = CardField<11, 0>;
constexpr uint32_t kData = 0x84 / 4;
constexpr uint32_t kStatus = 0xC50 / 4;
constexpr uint32_t kTimedOut = 0x10, kReadsHeld = 0x1000000;

constexpr uint32_t kListStart = 0xA20 / 4, kListStartStep = 4;
constexpr uint32_t kTarget = 0xC10 / 4;
using TargetFifo = CardField<3, 0>;
using TargetIsRead = CardBit<5>;
using TargetDevice = CardField<7, 6>;
constexpr uint32_t kLength = 0xC20 / 4;
constexpr uint32_t kRemaining = 0xC30 / 4;
constexpr uint32_t kDmaStatus = 644;
constexpr uint32_t kFirstIdleBits = 0x3, kFirstBusyBit = 1u << 24;
constexpr uint32_t kDmaReset = 674, kFirstResetBit = 0x8;
constexpr uint32_t kFirstInterrupt = 0x1000;

using ByteCount = CardField<20, 0>;
constexpr uint32_t kReadDescriptor = 1u << 26, kWriteDescriptor = 1u << 27, kLastDescriptor = 1u << 31;
constexpr int kMaxDescriptors = 1000;

}  // namespace

// The handlers keep this object's address and references to its channels, so it must stay in place
// while the chip can call them.
VipPort::VipPort(Chip& chip) : chip_(chip) {
  chip.OnRead(kData, [this] { return ReadData(); });
  chip.OnWrite(kData, [this](const RegisterWrite& write) { WriteData(write); });
  chip.OnWrite(kStatus, [&chip](const RegisterWrite& write) {
    // Writing 1 to the time-out bit clears it and writing 0 leaves it, so software cannot set it.
    // The other bits are stored as written.
    chip.Stored(kStatus) = (write.value & ~kTimedOut) | (write.previous & ~write.value & kTimedOut);
  });
  chip.OnRead(kDmaStatus, [this] { return DmaStatus(); });
  chip.OnWrite(kDmaReset, [this](const RegisterWrite& write) {
    for (uint32_t number = 0; number < channels_.size(); ++number) {
      // Channel 0 is reset by bit 3 and channel 3 by bit 6. A reset drops the stream without
      // raising its interrupt.
      if ((write.value & kFirstResetBit << number) != 0) channels_[number] = {};
    }
  });
  for (uint32_t number = 0; number < channels_.size(); ++number) {
    Channel& channel = channels_[number];
    chip.OnWrite(kListStart + number * kListStartStep, [&](const RegisterWrite& write) {
      if (channel.list) chip.Fault("a VIP stream was started while another ran on its channel");
      channel.list = write.value;
    });
    chip.OnWrite(kLength + number, [&channel](const RegisterWrite& write) { channel.length = write.value; });
    // The count does not fall gradually: it reads as the full length until the stream has run, and
    // then as 0.
    chip.OnRead(kRemaining + number, [&channel] { return channel.length; });
  }
}

// The two-bit device field cannot exceed 3, so it is always a valid index. An empty place records
// the time-out here, and callers only have to stop on null.
VipPort::Device* VipPort::Addressed() {
  std::optional<Device>& device = devices[AddressDevice::Get(chip_.Stored(kAddress))];
  if (!device) chip_.Stored(kStatus) |= kTimedOut;
  return device ? &*device : nullptr;
}

// A read answers what the cycle before it fetched.
uint32_t VipPort::ReadData() {
  const uint32_t answer = fetched_;
  const uint32_t address = chip_.Stored(kAddress);
  // While reads are held, the last fetched value can be collected without starting another cycle.
  // From a FIFO holding 5 and 6, the first read returns older data and fetches 5; a held read then
  // returns 5 and leaves 6 queued.
  Device* device = (chip_.Stored(kStatus) & kReadsHeld) == 0 ? Addressed() : nullptr;
  if (device == nullptr) return answer;
  if (!AddressIsFifo::Get(address)) {
    fetched_ = device->registers[AddressRegister::Get(address)];
  } else if (auto& fifo = device->fifos[AddressRegister::Get(address)]; !fifo.empty()) {
    fetched_ = fifo.front();
    fifo.pop_front();
  } else {
    // An empty FIFO leaves fetched_ unchanged, so the next read repeats the old value.
    chip_.Stored(kStatus) |= kTimedOut;
  }
  return answer;
}

void VipPort::WriteData(const RegisterWrite& write) {
  Device* device = Addressed();
  if (device == nullptr) return;
  const uint32_t address = chip_.Stored(kAddress);
  if (AddressIsFifo::Get(address)) {
    // The number of lane bits decides how many bytes are queued, lowest first: lanes 0xFFFF queue
    // two.
    for (int shift = 0; shift < std::popcount(write.lanes); shift += 8) {
      device->fifos[AddressRegister::Get(address)].push_back(static_cast<uint8_t>(write.value >> shift));
    }
  } else {
    uint32_t& target = device->registers[AddressRegister::Get(address)];
    target = (target & ~write.lanes) | (write.value & write.lanes);
  }
}

uint32_t VipPort::DmaStatus() const {
  uint32_t status = 0;
  for (uint32_t number = 0; number < channels_.size(); ++number) {
    // Idle channels show two bits in their own nibble, busy ones a single bit from 24 up. With
    // only channel 1 busy the word is 0x02003303.
    status |= channels_[number].list ? kFirstBusyBit << number : kFirstIdleBits << 4 * number;
  }
  return status;
}

void VipPort::Run() {
  for (uint32_t number = 0; number < channels_.size(); ++number) RunChannel(number);
}

// A channel that lacks its list, length, device or incoming bytes stays armed and is tried again
// on the next Run.
void VipPort::RunChannel(uint32_t number) {
  Channel& channel = channels_[number];
  if (!channel.list || channel.length == 0) return;
  const uint32_t target = chip_.Stored(kTarget + number);
  std::optional<Device>& device = devices[TargetDevice::Get(target)];
  if (!device) return;
  std::deque<uint8_t>& fifo = device->fifos[TargetFifo::Get(target)];
  if (TargetIsRead::Get(target) && fifo.size() < channel.length) return;
  Walk(*channel.list, fifo, TargetIsRead::Get(target));
  // The channel is cleared before the interrupt is raised, so a handler finds it idle and can
  // start the next stream. Both steps also follow when Walk returns early.
  channel = {};
  chip_.RaiseInterrupt(kFirstInterrupt << number);
}

void VipPort::Walk(uint32_t list, std::deque<uint8_t>& fifo, bool reading) {
  CaptureDma::Descriptor descriptor{};
  // The empty descriptor has no last bit, which lets the first pass begin. Descriptors lie one
  // after another in memory, and the limit stops a list that never marks its end.
  for (int walked = 0; (descriptor.command & kLastDescriptor) == 0; ++walked, list += sizeof descriptor) {
    if (walked == kMaxDescriptors) return chip_.Fault("a VIP descriptor list has no end");
    if (!chip_.ReadMemory(list, &descriptor, sizeof descriptor)) return;
    const uint32_t count = ByteCount::Get(descriptor.command);
    if ((descriptor.command & (reading ? kReadDescriptor : kWriteDescriptor)) == 0 ||
        (reading && count > fifo.size())) {
      return chip_.Fault("a VIP descriptor does not match its channel");
    }
    if (reading) {
      // A deque is not contiguous, so the bytes are gathered in a vector before they are written
      // to memory in one piece.
      const std::vector<uint8_t> bytes(fifo.begin(), fifo.begin() + count);
      fifo.erase(fifo.begin(), fifo.begin() + count);
      chip_.WriteMemory(descriptor.memoryAddress, bytes.data(), count);
    } else {
      std::vector<uint8_t> bytes(count);
      chip_.ReadMemory(descriptor.memoryAddress, bytes.data(), count);
      fifo.insert(fifo.end(), bytes.begin(), bytes.end());
    }
  }
}

}  // namespace sim
