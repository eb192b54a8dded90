// The polygon stipple's rows, which the first two generations take through one port: the alignment is written just
// before the rows, and starts them again from the top.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/pixel_registers.h"

namespace sim {

class StipplePort {
 public:
  // Claims the alignment and the pattern's port.
  explicit StipplePort(Chip& chip) {
    chip.OnWrite(pixel_regs::reg::kStippleAlignment, [this](const RegisterWrite&) { next_ = 0; });
    chip.OnWrite(pixel_regs::reg::kStipplePattern,
                 [this](const RegisterWrite& write) { rows_[next_++ % rows_.size()] = write.value; });
  }
  StipplePort(const StipplePort&) = delete;
  StipplePort& operator=(const StipplePort&) = delete;

  const std::array<uint32_t, 32>& Rows() const { return rows_; }
  void Reset() {
    next_ = 0;
    rows_ = {};
  }

 private:
  std::array<uint32_t, 32> rows_{};
  uint32_t next_ = 0;
};

}  // namespace sim
