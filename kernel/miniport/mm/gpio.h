// The one general-purpose pin that capture drivers may borrow.
#pragma once

#include <i2cgpio.h>

#include <cstdint>

#include "kernel/miniport/mm/bounded_list.h"

namespace zrv::mini::mm {

struct GpioPins {
  static constexpr uint8_t kOfferedPin = 1 << 3;

  struct Holder {
    uint32_t cookie;
    uint8_t pins;
  };

  uint8_t free = kOfferedPin;
  uint32_t lastCookie = 64;
  BoundedList<Holder, 3> holders;
};

NTSTATUS gpioOpen(void* deviceObject, ULONG unused, GPIOControl* control);
NTSTATUS gpioAccess(void* deviceObject, GPIOControl* control);

}  // namespace zrv::mini::mm
