/*
 * Emulates the bus at the level of bytes, with two ways in: a write to the engine's control
 * register moves a byte at once, and edges on two wired pins are gathered into bytes bit by bit.
 * Both end in Accept for a byte from the master and Supply for a byte to it, and they share the
 * phase and the addressed device. A start leads to the address phase, the address byte picks the
 * device and the direction, and a stop returns to idle.
 */
#include "platform/adapter/i2c_port.h"

#include <utility>

namespace sim {
namespace {

constexpr uint32_t kEngineControl = 0x90 / 4;
constexpr uint32_t kDone = 0x1, kNotAcknowledged = 0x2, kOutcome = 0x7;
constexpr uint32_t kStart = 0x100, kStop = 0x200, kReceive = 0x400, kAbort = 0x800, kGo = 0x1000;
constexpr uint32_t kEngineCounts = 0x94 / 4;
constexpr uint32_t kDataCount = 0xF, kEnabled = 0x20000;
constexpr uint32_t kEngineData = 0x98 / 4;

// From the first register of a block of pins.
constexpr uint32_t kPinLevel = 1, kPinDriven = 2, kPinInput = 3;

constexpr int kDataClocks = 8;
constexpr uint8_t kFloating = 0xFF;

}  // namespace

I2cPort::I2cPort(Chip& chip) : chip_(chip) {
  chip.OnWrite(kEngineControl, [this](const RegisterWrite& write) { OnEngineWrite(write); });
}

bool I2cPort::Accept(uint8_t byte) {
  switch (phase_) {
    case Phase::kAddress: {
      // Bit 0 of the address byte is the direction, so 0x43 finds the device plugged at 0x42 and
      // reads from it.
      const auto found = devices_.find(byte & ~1);
      addressed_ = found != devices_.end() ? &found->second : nullptr;
      phase_ = addressed_ == nullptr ? Phase::kIdle : (byte & 1) != 0 ? Phase::kReading : Phase::kSelect;
      return addressed_ != nullptr;
    }
    case Phase::kSelect:
      // The selection outlives the transfer: a master writes the register's number, starts again
      // with the reading address, and Supply goes on from there.
      addressed_->selected = byte;
      phase_ = Phase::kWriting;
      return true;
    // `selected` is eight bits wide, so after register 255 comes register 0.
    case Phase::kWriting: addressed_->registers[addressed_->selected++] = byte; return true;
    default: return false;
  }
}

uint8_t I2cPort::Supply() {
  return phase_ == Phase::kReading ? addressed_->registers[addressed_->selected++] : kFloating;
}

void I2cPort::OnEngineWrite(const RegisterWrite& write) {
  const uint32_t written = write.value & write.lanes;
  // Without a go, writing 1 to an outcome bit clears it: 0x3 before and 0x1 written leaves 0x2.
  const uint32_t outcome = (written & kGo) != 0 ? RunEngine(written) : write.previous & kOutcome & ~written;
  chip_.Stored(kEngineControl) = (write.value & ~(kOutcome | kGo | kAbort)) | outcome;
}

uint32_t I2cPort::RunEngine(uint32_t control) {
  uint32_t& counts = chip_.Stored(kEngineCounts);
  // Nothing moves here and the done bit stays clear.
  if ((control & kAbort) != 0 || (counts & kEnabled) == 0) {
    phase_ = Phase::kIdle;
    return 0;
  }
  uint32_t outcome = kDone;
  if ((control & kStart) != 0) phase_ = Phase::kAddress;
  // The count is cleared as it is tested, so one go moves at most one byte; with a count of zero
  // only the start and the stop take effect.
  if ((std::exchange(counts, counts & ~kDataCount) & kDataCount) != 0) {
    if ((control & kReceive) != 0) {
      chip_.Stored(kEngineData) = Supply();
    } else if (!Accept(static_cast<uint8_t>(chip_.Stored(kEngineData)))) {
      outcome |= kNotAcknowledged;
    }
  }
  if ((control & kStop) != 0) phase_ = Phase::kIdle;
  return outcome;
}

void I2cPort::WireToPins(uint32_t block, uint32_t dataPin, uint32_t clockPin) {
  const auto onChange = [=, this](const RegisterWrite&) {
    // A pin that is not driven reads as high, as a pulled-up wire does.
    const uint32_t high = chip_.Stored(block + kPinLevel) | ~chip_.Stored(block + kPinDriven);
    OnLines((high & clockPin) != 0, (high & dataPin) != 0);
  };
  chip_.OnWrite(block + kPinLevel, onChange);
  chip_.OnWrite(block + kPinDriven, onChange);
  chip_.OnRead(block + kPinInput,
               [=, this] { return (clock_ ? clockPin : 0) | (data_ && !pullsDataLow_ ? dataPin : 0); });
}

void I2cPort::OnLines(bool clock, bool data) {
  const bool clockWas = std::exchange(clock_, clock);
  const bool dataWas = std::exchange(data_, data);
  // Data changing while the clock stays high is no bit but a start when it falls and a stop when
  // it rises.
  if (clock && clockWas && data != dataWas) {
    phase_ = data ? Phase::kIdle : Phase::kAddress;
    clocksSeen_ = 0;
    sending_ = pullsDataLow_ = false;
  } else if (clock && !clockWas) {
    // Bits are taken on the rising edge, highest first; the ninth clock carries the
    // acknowledgement and must not shift the byte.
    if (!sending_ && clocksSeen_ < kDataClocks) byte_ = static_cast<uint8_t>(byte_ << 1 | data);
    // A master that does not acknowledge has read enough.
    if (sending_ && clocksSeen_ == kDataClocks && data) phase_ = Phase::kIdle;
    ++clocksSeen_;
  } else if (!clock && clockWas) {
    OnClockFall();
  }
}

void I2cPort::OnClockFall() {
  // The fall after the ninth clock opens the next byte, and only then may the direction change, so
  // that the address byte is acknowledged first.
  if (clocksSeen_ > kDataClocks) {
    clocksSeen_ = 0;
    sending_ = phase_ == Phase::kReading;
    if (sending_) byte_ = Supply();
  }
  // When sending, each fall puts out the next bit, and the line is released after the eighth for
  // the master's answer. When receiving, the fall after the eighth clock is the one point where
  // Accept runs, once for each byte, and its result is the acknowledgement.
  pullsDataLow_ = sending_ ? clocksSeen_ < kDataClocks && (byte_ << clocksSeen_ & 0x80) == 0
                           : clocksSeen_ == kDataClocks && Accept(byte_);
}

}  // namespace sim
