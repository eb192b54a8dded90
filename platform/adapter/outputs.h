// The board's connectors and what is plugged into them: load sensing, hot-plug, the DDC wires and the TV encoder.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "platform/adapter/adapter_config.h"
#include "platform/adapter/chip.h"
#include "platform/adapter/ddc_monitor.h"

namespace sim {

// The numbers by which the video BIOS's connector table names the two DDC buses.
inline constexpr uint32_t kDviLineSet = 2;
inline constexpr uint32_t kVgaLineSet = 3;

class Outputs : public Unit {
 public:
  explicit Outputs(Chip& chip);

  // Plugging or unplugging the panel raises the hot-plug interrupt.
  void Plug(const MonitorConfig& monitor);
  void Unplug(Output output);
  void ConnectTv(TvInput input);

  bool IsPlugged(Output output) const { return monitors_.contains(output); }
  bool HasTv() const { return tv_ != TvInput::kNone; }

 private:
  void ClaimSensing();
  void ClaimDdc(uint32_t index);
  void ClaimTvProgramMemory();
  // Null when nothing listens on that register's wires.
  DdcMonitor* MonitorOn(uint32_t index);

  Chip& chip_;
  std::map<Output, DdcMonitor> monitors_;
  TvInput tv_ = TvInput::kNone;
  std::array<uint32_t, 512> tvProgram_{};
};

}  // namespace sim
