/*
 * Turns wire levels into bytes and answers by pulling data low. Drive finds starts, stops and
 * clock edges; bits are sampled on a rising clock and the answer changes on a falling one. A
 * written offset outlives a new start, so a read can follow it.
 */
#include "platform/adapter/ddc_monitor.h"

#include <utility>

namespace sim {
namespace {

constexpr uint8_t kWriteAddress = 0xA0;
constexpr uint8_t kReadAddress = 0xA1;
constexpr int kDataClocks = 8;

}  // namespace

void DdcMonitor::Drive(bool clock, bool data) {
  const bool clockWas = std::exchange(clock_, clock);
  const bool dataWas = std::exchange(data_, data);
  // While the monitor holds data low, the chip's edge does not show on the wire and is neither
  // start nor stop.
  if (clock && clockWas && data != dataWas && !pullsDataLow_) {
    // Data that falls while the clock is high is a start; data that rises is a stop.
    phase_ = data ? Phase::kIdle : Phase::kAddress;
    clocksSeen_ = 0;
  } else if (phase_ != Phase::kIdle && clock != clockWas) {
    clock ? OnClockRise(data) : OnClockFall();
  }
}

void DdcMonitor::OnClockRise(bool data) {
  if (phase_ != Phase::kSending && clocksSeen_ < kDataClocks) byte_ = static_cast<uint8_t>(byte_ << 1 | data);
  // The ninth bit of a sent byte is the chip's answer: low asks for the next byte, high ends the
  // sending.
  if (phase_ == Phase::kSending && clocksSeen_ == kDataClocks) nextPhase_ = data ? Phase::kIdle : Phase::kSending;
  ++clocksSeen_;
}

void DdcMonitor::OnClockFall() {
  if (clocksSeen_ > kDataClocks) {
    clocksSeen_ = 0;
    phase_ = nextPhase_;
    // An empty EDID never gets here, because Accept refuses its address, so the remainder is
    // defined.
    if (phase_ == Phase::kSending) byte_ = edid_[offset_++ % edid_.size()];
  }
  if (phase_ == Phase::kSending) {
    // The highest bit goes first, and only zeros pull: 0x50 pulls low for its first bit and
    // releases the wire for its second.
    pullsDataLow_ = clocksSeen_ < kDataClocks && (byte_ << clocksSeen_ & 0x80) == 0;
  } else {
    pullsDataLow_ = clocksSeen_ == kDataClocks && Accept();
  }
}

bool DdcMonitor::Accept() {
  if (phase_ == Phase::kAddress) {
    const bool ours = !edid_.empty() && (byte_ == kWriteAddress || byte_ == kReadAddress);
    nextPhase_ = !ours ? Phase::kIdle : byte_ == kReadAddress ? Phase::kSending : Phase::kOffset;
    return ours;
  }
  if (phase_ == Phase::kOffset) offset_ = byte_;
  nextPhase_ = Phase::kIgnoredData;
  return true;
}

}  // namespace sim
