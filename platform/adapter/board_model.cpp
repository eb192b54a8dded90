#include "platform/adapter/board_model.h"

#include <stdexcept>

#include "common/boards.h"

namespace sim {
namespace {

struct Catalogue {
  uint16_t deviceId;
  uint16_t subsystemId;
  uint8_t pciRevision;
  uint8_t chipRevision;
  uint32_t channels;
  uint32_t channelMegabytes;
  uint32_t memoryFeedback;
  uint32_t engineFeedback;
};

constexpr uint16_t kRetailSubsystemId = 0x0001;

constexpr Catalogue kByGeneration[] = {
    {zrv::device_id::kVireo5200, kRetailSubsystemId, 0x00, 3, 2, 32, 40, 40},
    {zrv::device_id::kTessel6600, kRetailSubsystemId, 0x80, 2, 2, 32, 60, 56},
    {zrv::device_id::kQvl4500, zrv::subsystem_id::kTesselQ7, 0x80, 0, 4, 32, 68, 72},
    {zrv::device_id::kQvl5800, zrv::subsystem_id::kTesselQ9, 0x80, 0, 4, 32, 80, 88},
};
constexpr Catalogue kTwoChipBoard{zrv::device_id::kQvl4700B, zrv::subsystem_id::kTesselQ9, 0x00, 2, 4, 32, 68, 72};

const Catalogue& LookUp(const AdapterConfig& config) {
  if (config.topology != Topology::kSingle && config.generation != Generation::kG3) {
    throw std::invalid_argument("only third-generation boards have two functions or two chips");
  }
  if (config.topology == Topology::kTwoChip) return kTwoChipBoard;
  return kByGeneration[static_cast<int>(config.generation) - 1];
}

}  // namespace

BoardModel::BoardModel(const AdapterConfig& config) : generation(config.generation) {
  const Catalogue& board = LookUp(config);
  deviceId = config.deviceId.value_or(board.deviceId);
  subsystemId = board.subsystemId;
  pciRevision = config.pciRevision.value_or(board.pciRevision);
  chipRevision = board.chipRevision;
  channels = board.channels;
  channelSize = config.channelMegabytes.value_or(board.channelMegabytes) * kMegabyte;
  memoryFeedback = board.memoryFeedback;
  engineFeedback = board.engineFeedback;
}

}  // namespace sim
