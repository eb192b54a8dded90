/*
 * Runs single reads and writes on the VIP bus through the host port's registers. An access first
 * selects device, register and direction, then moves the data, and waits for the port after each
 * step; those waits are where a bus timeout comes to light. Initialize has to run first, as it
 * sets the bus divider and turns on the hold that Read lifts only briefly.
 */
#include "kernel/miniport/mm/vip_host.h"

#include "common/scope_guard.h"
#include "kernel/miniport/mm/registers.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini::mm {

// The clock is divided by the divider plus one. At 200,000 kHz, 3 gives 50,000 and 5 gives 33,333,
// both too fast; 7 gives 25,000 and is chosen.
uint32_t VipHost::DividerFor(uint32_t coreClockKhz) {
  constexpr uint32_t kBusLimitKhz = 33'000, kSmallest = 3, kLargest = 255, kSafe = 9;
  if (coreClockKhz == 0) return kSafe;
  uint32_t divider = kSmallest;
  while (divider < kLargest && coreClockKhz / (divider + 1) > kBusLimitKhz) divider += 2;
  return divider;
}

void VipHost::Initialize(uint32_t divider) const {
  registers_.Write(vip_host::kControl, divider | vip_host_control::kSettings);
  HoldData(true);
  registers_.Write(vip_host::kLatency, vip_host_latency::kSettings);
}

bool VipHost::WaitUntilReady() const {
  bool timedOut = false;
  const auto isIdle = [&] {
    if (const uint32_t status = registers_.Read(vip_host::kStatus); status & vip_host_status::kTimedOut) {
      // The other acknowledge bits are written as 0, so that only the timeout is acknowledged.
      registers_.Write(vip_host::kStatus, (status & ~vip_host_status::kAcknowledgeBits) | vip_host_status::kTimedOut);
      timedOut = true;
    }
    return !registers_.AnySet(vip_host::kControl, vip_host_control::kBusy);
  };
  // A port that went idle after a timeout still counts as failed.
  return PollUntil(isIdle, kBriefWait) && !timedOut;
}

std::optional<uint32_t> VipHost::Read(VipAddress address, uint32_t width) const {
  // The result is ignored on purpose: this clears a timeout left by an earlier access, which would
  // otherwise be blamed on this one.
  WaitUntilReady();
  if (!Select(address, true)) return std::nullopt;
  {
    // With the hold lifted, the first read of the data register only sets off the bus cycle, and
    // its value is dropped. The value is fetched by the second read, after the guard has restored
    // the hold; the guard does so on a timeout too.
    HoldData(false);
    const ScopeGuard hold([&] { HoldData(true); });
    ReadData(width);
    if (!WaitUntilReady()) return std::nullopt;
  }
  const uint32_t value = ReadData(width);
  return WaitUntilReady() ? std::optional(value) : std::nullopt;
}

bool VipHost::Write(VipAddress address, uint32_t width, uint32_t value) const {
  if (!Select(address, false)) return false;
  switch (width) {
    case sizeof(uint8_t): registers_.WriteByte(vip_host::kData, value); break;
    case sizeof(uint16_t): registers_.WriteWord(vip_host::kData, value); break;
    default: registers_.Write(vip_host::kData, value);
  }
  return WaitUntilReady();
}

bool VipHost::Select(VipAddress address, bool forReading) const {
  registers_.Write(vip_host::kAddress, vip_host_address::Device::Encode(address.device) |
                                           vip_host_address::IsRead::Encode(forReading) |
                                           vip_host_address::IsFifo::Encode(address.fifo) |
                                           vip_host_address::RegisterNumber::Encode(address.reg));
  return WaitUntilReady();
}

uint32_t VipHost::ReadData(uint32_t width) const {
  switch (width) {
    case sizeof(uint8_t): return registers_.ReadByte(vip_host::kData);
    case sizeof(uint16_t): return registers_.ReadWord(vip_host::kData);
    default: return registers_.Read(vip_host::kData);
  }
}

void VipHost::HoldData(bool hold) const {
  // The acknowledge bits are masked out, so that pending ones are not written back and
  // acknowledged by accident.
  registers_.Modify(vip_host::kStatus, vip_host_status::kAcknowledgeBits | vip_host_status::kHoldData,
                    hold ? vip_host_status::kHoldData : 0);
}

}  // namespace zrv::mini::mm
