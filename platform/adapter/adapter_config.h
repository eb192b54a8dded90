// The description from which an adapter is built: the board, how it sits in the machine, and what is plugged into it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/adapter/edid.h"

namespace sim {

// One board for each hardware layer of the OpenGL driver.
enum class Generation { kG1 = 1, kG2, kG3, kG4 };

// Both kinds of double board are third-generation boards.
enum class Topology { kSingle, kDualFunction, kTwoChip };

enum class BusKind { kAgp, kPci };

// The VGA connector has the primary DAC; the DVI connector has the second DAC and the flat-panel transmitter.
enum class Output { kCrt, kCrt2, kPanel };
enum class TvInput { kNone, kComposite, kSVideo };

struct MonitorConfig {
  Output output = Output::kCrt;
  // Empty for a monitor that does not answer on the DDC wires.
  std::vector<uint8_t> edid = output == Output::kPanel ? PanelEdid() : CrtEdid();
};

struct AdapterConfig {
  Generation generation = Generation::kG3;
  Topology topology = Topology::kSingle;
  BusKind bus = BusKind::kAgp;
  // Whether the system BIOS started this adapter, so that it decodes the VGA ranges and its video BIOS has run.
  bool bootDevice = true;

  std::vector<MonitorConfig> monitors{MonitorConfig{}};
  TvInput tv = TvInput::kNone;

  // Left out, each is what the board has.
  std::optional<uint16_t> deviceId{};
  std::optional<uint8_t> pciRevision{};
  std::optional<uint32_t> channelMegabytes{};
  uint32_t deadChannels = 0;  // Bit n: memory channel n has no working memory.
  // Whether the 3D engine draws what it decodes. A bench turns it off, so that the card's own work does not push the
  // driver's data out of the host's caches; draws are still decoded, checked and shown to watchers.
  bool rasterises = true;
  // Whether the 3D engine keeps a record of every vertex of a draw that it neither draws nor shows to a watcher. A
  // bench turns it off, since records of some hundred bytes a vertex would sweep the host's caches between the
  // driver's writes: each draw is still fetched, checked and counted, vertex by vertex.
  bool recordsVertices = true;

  uint32_t hostBridgeId = 0x0100'6D42;  // Device << 16 | vendor.
  uint8_t hostBridgeRevision = 2;

  // The data of the video BIOS's two tables for capture drivers; an empty multimedia table is left out.
  std::vector<uint8_t> hardwareTable{0x0F, 0, 0, 0};
  std::vector<uint8_t> multimediaTable{};
  std::string biosMarker{};  // Such as ".PH1". A two-chip board has ".QPX" anyway.
  // Changes the generated image before anything reads it.
  std::function<void(std::vector<uint8_t>& image)> editBios{};
};

}  // namespace sim
