// VOX on scripted controller and display objects, for the outputs, rules and refusals that the simulated board lacks.
// The fixture stands in for the miniport's services.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "common/vox_escapes.h"
#include "kernel/miniport/vox/vox.h"
#include "platform/adapter/ddc_monitor.h"
#include "tests/support/miniport_fixture.h"

namespace zrv {
void PrintTo(const VoxModeRecord& mode, std::ostream* out);
}

namespace zrv::test {

using namespace mini;

constexpr VoxModeRecord Mode(uint32_t width, uint32_t height, uint32_t depth = 32, uint32_t refresh = 60) {
  return {0, width, height, depth, refresh};
}

// A registry list in decimal digits.
Bytes Bcd(std::initializer_list<VoxModeRecord> modes);

struct ScriptedDisplay {
  DisplayObjectInterface table{};
  bool connected = true;
  VoxModeRecord largest = Mode(1600, 1200, 0, 85);
  std::optional<sim::DdcMonitor> monitor{};
  uint32_t refusedWidth = 0;

  bool on = false;
  uint32_t dpms = 0;
  uint32_t refresh = 0;
  std::vector<uint32_t> reducedRates{50, 40};
  std::optional<bool> onWhenSensed{};
  std::pair<int32_t, int32_t> position{}, size{};
  int32_t brightness = -1, playback = -1;
  bool clock = true, data = true;
};

// Has the usual sizes up to 1600x1200 at 60, 75 and 85 Hz. A mode needs a megabyte a second for each that it scans.
struct ScriptedController {
  ControllerObjectInterface table{};
  std::vector<VoxModeRecord> builtIn;
  size_t cursor = 0;
  std::optional<uint32_t> refusingController{};
  std::vector<uint32_t> levelBandwidth{};

  std::array<VoxModeRecord, 2> running{};
  std::array<uint32_t, 2> offset{};
  std::array<DisplayTimingRecords, 2> timings{};
  GammaRamp16 gamma{};
  uint32_t level = 1;
  bool overlayOwned = false;
  int32_t overlayBrightness = -1;
  int gpioCalls = 0;
};

struct EscapeAnswer {
  VoxStatus status;
  Bytes reply;  // As much as the function said it wrote
};

class VoxTest : public MiniportTest {
 public:
  static VoxTest& Current() { return *current_; }

  std::map<std::string, Bytes> registry;
  std::vector<uint32_t> messages;
  ScriptedController board;
  std::deque<ScriptedDisplay> outputs;
  uint32_t memorySize = 64 << 20;

 protected:
  VoxTest();

  // Displays are numbered in the order in which they are added.
  ScriptedDisplay& Add(uint32_t type, const Bytes& edid = {});
  void Rule(const std::string& name, uint32_t value = 1) { registry["VOXRULE_" + name] = Pack(value); }

  // Each starts a new instance on the registry that the last one left.
  bool Initialize();
  void Enable();
  void Desktop(const VoxModeRecord& mode);  // Sets the default mode first where that is required.

  uint32_t Set(const VoxModeRecord& mode, uint32_t view = 0) {
    return VoxSetViewMode(vox, view, mode, 0, mode.width, true);
  }
  std::vector<VoxModeRecord> Listed(uint32_t view = 0);
  // As user mode sends it; `size` is the header's size word when it is not 0.
  EscapeAnswer Escape(uint32_t function, uint32_t index, const Bytes& payload, uint32_t capacity, uint32_t size = 0);
  VoxModeRecord Running(uint32_t controller = 0) const;  // Without its flags

 private:
  static inline VoxTest* current_;
  LibraryServiceContext service_{};
  std::unique_ptr<VoxInstance> instance_ = std::make_unique<VoxInstance>();
  std::array<Bytes, 9> objectMemory_;

 protected:
  VoxInstance& vox = *instance_;
};

}  // namespace zrv::test
