// The PLL registers, and the pixel clocks that they make.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/chip.h"

namespace sim {

class ClockGenerator : public Unit {
 public:
  explicit ClockGenerator(Chip& chip);

  void Reset() override { registers_.fill(0); }

  uint32_t& Pll(uint32_t index) { return registers_.at(index); }
  // In hertz; 0 while the controller's PLL is not running or not selected.
  double PixelClock(int controller) const;

 private:
  void WriteData(const RegisterWrite& write);

  Chip& chip_;
  std::array<uint32_t, 64> registers_{};
};

}  // namespace sim
