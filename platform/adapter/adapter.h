// The simulated graphics card, with the chipset that it is plugged into.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/adapter/adapter_config.h"
#include "platform/adapter/board_model.h"
#include "platform/adapter/bus_memory.h"
#include "platform/adapter/chip.h"
#include "platform/adapter/display_controllers.h"
#include "platform/adapter/engine/command_processor.h"
#include "platform/adapter/engine/draw_engine.h"
#include "platform/adapter/outputs.h"
#include "platform/adapter/pci.h"

namespace sim {

class Adapter {
 public:
  static constexpr uint32_t kAgpApertureBase = 0xE000'0000;
  static constexpr uint32_t kAgpApertureSize = 64 * kMegabyte;
  static constexpr uint32_t kIoRangeSize = 0x100;

  Adapter(const AdapterConfig& config, const Clock& clock, Report& report);
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  const AdapterConfig& config() const { return config_; }
  const BoardModel& board() const { return board_; }
  PciBus& pci() { return pci_; }
  BusMemory& systemMemory() { return systemMemory_; }
  std::span<const uint8_t> BiosImage() const { return bios_; }
  // The PCI functions that the installation binds to the miniport. A board's second chip is not among them.
  std::span<const PciAddress> DisplayFunctions() const { return displayFunctions_; }

  int ChipCount() const { return static_cast<int>(chips_.size()); }
  Chip& chip(int index = 0) const { return *chips_.at(index); }

  // Of the first chip, which the connectors are wired to.
  Outputs& outputs() const { return chip().Get<Outputs>(); }
  ClockGenerator& clocks() const { return chip().Get<ClockGenerator>(); }
  DisplayControllers& controllers() const { return chip().Get<DisplayControllers>(); }
  CommandProcessor& commandProcessor() const { return chip().Get<CommandProcessor>(); }
  DrawEngine& drawEngine() const { return chip().Get<DrawEngine>(); }
  DisplayMode Mode(int controller = 0) const { return controllers().Mode(controller); }
  Image ScanOut(int controller = 0) const { return controllers().ScanOut(controller); }

  void Run();
  bool IsInterrupting() const;
  // Every register takes its power-on value, as after a sleep without power. Configuration space stays.
  void LosePower();

 private:
  struct Placement;

  void AddChipset();
  PciFunction& AddFunction(const Placement& placement, uint16_t deviceId, uint32_t classCode, uint32_t command);
  void AddChip(PciFunction& function, const Clock& clock, Report& report);

  const AdapterConfig& config_;
  BoardModel board_;
  std::vector<uint8_t> bios_;
  PciBus pci_;
  BusMemory systemMemory_;
  std::vector<PciAddress> displayFunctions_;
  std::vector<std::unique_ptr<Chip>> chips_;
};

}  // namespace sim
