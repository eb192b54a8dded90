// The I2C bus of the board's tuner, decoder and audio chips, lent to one capture driver at a time.
#pragma once

#include <i2cgpio.h>

#include <cstdint>

#include "kernel/miniport/mm/mm.h"
#include "kernel/miniport/support/chip_registers.h"

namespace zrv::mini::mm {

struct I2cWiring {
  uint32_t boardType;
  GpioBank pins;
  uint32_t data;
  uint32_t clock;
};

// Null for a board type whose bus is not on general-purpose pins.
const I2cWiring* FindI2cWiring(uint32_t boardType);

struct I2cBus {
  enum class Mode { kNone, kEngine, kBitBang };

  Mode mode = Mode::kNone;
  const I2cWiring* wiring = nullptr;
  uint32_t clockRate = 1000;
  bool open = false;
  uint32_t cookie = 32;  // The owner's, or the last owner's.
  uint64_t lastAccessMs = 0;
};

void StartI2c(MmInstance& mm);

NTSTATUS i2cOpen(void* deviceObject, ULONG open, I2CControl* control);
NTSTATUS i2cAccess(void* deviceObject, I2CControl* control);

}  // namespace zrv::mini::mm
