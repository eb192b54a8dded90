// Keeps the multimedia hardware quiet while the chip changes mode or power state.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/mm/mm.h"

namespace zrv::mini::mm {

struct SavedState {
  uint32_t nesting = 0;
  bool deliveryWasOn = false;
  std::optional<uint32_t> pausedPortMode;  // Set while a running capture is paused.
};

void MmNotifyEvent(MmInstance* instance, MmEvent event);

}  // namespace zrv::mini::mm
