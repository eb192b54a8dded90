// The boards that a target of the miniport's requests or of the display driver's escapes may run on: each generation's
// board, and the third generation's two double boards, whose requests and escapes reach their second device.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "platform/adapter/adapter_config.h"

namespace zrv::fuzz {

struct BoardChoice {
  sim::Generation generation;
  sim::Topology topology;
};

inline constexpr BoardChoice kBoards[] = {
    {sim::Generation::kG1, sim::Topology::kSingle},       {sim::Generation::kG2, sim::Topology::kSingle},
    {sim::Generation::kG3, sim::Topology::kSingle},       {sim::Generation::kG4, sim::Topology::kSingle},
    {sim::Generation::kG3, sim::Topology::kDualFunction}, {sim::Generation::kG3, sim::Topology::kTwoChip},
};
inline constexpr size_t kBoardCount = std::size(kBoards);

// The index into kBoards of the board that an input runs on: the one that ZRV_FUZZ_BOARD, 1 to kBoardCount, names,
// for every input alike, so that each board has the whole of a run's inputs and time; without it, the one that the
// input's first byte names.
inline size_t BoardOf(uint8_t byte) {
  static const char* const named = std::getenv("ZRV_FUZZ_BOARD");
  if (named != nullptr) return static_cast<size_t>(std::atoi(named) + kBoardCount - 1) % kBoardCount;
  return byte % kBoardCount;
}

inline sim::AdapterConfig AdapterOf(size_t board) {
  sim::AdapterConfig adapter;
  adapter.generation = kBoards[board].generation;
  adapter.topology = kBoards[board].topology;
  return adapter;
}

}  // namespace zrv::fuzz
