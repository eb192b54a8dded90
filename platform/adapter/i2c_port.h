// The I2C bus of the board's capture chips, which the chip masters with its I2C engine or with two general-purpose
// pins.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "platform/adapter/chip.h"

namespace sim {

class I2cPort : public Unit {
 public:
  // The first byte written after its address selects a register; each byte after that moves on by one.
  struct Device {
    std::array<uint8_t, 256> registers{};
    uint8_t selected = 0;
  };

  explicit I2cPort(Chip& chip);

  // By the address for writing, which is even.
  Device& Plug(uint8_t address) { return devices_[address]; }
  // Connects the bus to two pins of the block whose first register is `block`.
  void WireToPins(uint32_t block, uint32_t dataPin, uint32_t clockPin);

 private:
  enum class Phase { kIdle, kAddress, kSelect, kWriting, kReading };

  bool Accept(uint8_t byte);
  uint8_t Supply();

  void OnEngineWrite(const RegisterWrite& write);
  uint32_t RunEngine(uint32_t control);
  void OnLines(bool clock, bool data);
  void OnClockFall();

  Chip& chip_;
  std::map<uint8_t, Device> devices_;
  Device* addressed_ = nullptr;
  Phase phase_ = Phase::kIdle;

  bool clock_ = true;
  bool data_ = true;
  bool pullsDataLow_ = false;
  bool sending_ = false;
  int clocksSeen_ = 0;
  uint8_t byte_ = 0;
};

}  // namespace sim
