/*
 * Turns a configuration into a board description: it picks a row of the board table, then lets the
 * configuration override the device id, PCI revision and memory per channel.
 */
#include "platform/adapter/board_model.h"

#include <stdexcept>

#include "platform/adapter/boards.h"

namespace sim {
namespace {

const boards::Board& LookUp(const AdapterConfig& config) {
  if (config.topology != Topology::kSingle && config.generation != Generation::kG3) {
    throw std::invalid_argument("only third-generation boards have two functions or two chips");
  }
  if (config.topology == Topology::kTwoChip) return boards::kTwoChip;
  // Generations count from 1, so kG3 reads index 2. A dual-function board uses this ordinary row
  // too.
  return boards::kByGeneration[static_cast<int>(config.generation) - 1];
}

}  // namespace

BoardModel::BoardModel(const AdapterConfig& config) : generation(config.generation) {
  const boards::Board& board = LookUp(config);
  deviceId = config.deviceId.value_or(board.deviceId);
  subsystemId = board.subsystemId;
  pciRevision = config.pciRevision.value_or(board.pciRevision);
  chipRevision = board.chipRevision;
  channels = board.channels;
  // The override is in megabytes, the stored size in bytes.
  channelSize = config.channelMegabytes.value_or(board.channelMegabytes) * kMegabyte;
  memoryFeedback = board.memoryFeedback;
  engineFeedback = board.engineFeedback;
}

}  // namespace sim
