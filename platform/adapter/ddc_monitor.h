// A monitor's EDID memory on the two DDC wires, followed edge by edge.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class DdcMonitor {
 public:
  explicit DdcMonitor(std::vector<uint8_t> edid) : edid_(std::move(edid)) {}

  // Told the levels that the chip drives, whenever it changes them.
  void Drive(bool clock, bool data);
  bool PullsDataLow() const { return pullsDataLow_; }

 private:
  enum class Phase { kIdle, kAddress, kOffset, kIgnoredData, kSending };

  void OnClockRise(bool data);
  void OnClockFall();
  // Acts on a byte received; false if it is not acknowledged.
  bool Accept();

  std::vector<uint8_t> edid_;
  bool clock_ = true;
  bool data_ = true;
  bool pullsDataLow_ = false;
  Phase phase_ = Phase::kIdle;
  Phase nextPhase_ = Phase::kIdle;
  int clocksSeen_ = 0;  // Of the nine that a byte takes.
  uint8_t byte_ = 0;
  uint8_t offset_ = 0;
};

}  // namespace sim
