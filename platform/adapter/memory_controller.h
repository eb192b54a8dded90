// The memory controller: its channels, its indirect registers, and the window through which memory is sized.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/chip.h"

namespace sim {

class MemoryController : public Unit {
 public:
  MemoryController(Chip& chip, uint32_t deadChannels);

  void Reset() override { indirect_.fill(0); }

  uint32_t& Indirect(uint32_t index) { return indirect_.at(index); }

 private:
  uint32_t SelectedChannels() const;
  // Null while a selected channel has no working memory.
  uint8_t* WindowTarget(uint32_t address) const;
  uint32_t ReadWindow() const;
  void WriteWindow(const RegisterWrite& write) const;

  Chip& chip_;
  uint32_t deadChannels_;
  std::array<uint32_t, 64> indirect_{};
};

}  // namespace sim
