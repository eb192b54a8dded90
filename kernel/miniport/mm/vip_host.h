// The host port of the VIP bus, which reaches the registers and FIFOs of up to four devices.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini::mm {

struct VipAddress {
  uint32_t device;
  uint32_t reg;
  bool fifo = false;
};

// A cheap handle, like the aperture that it wraps. Widths are 1, 2 or 4 bytes; every failure is a bus timeout.
class VipHost {
 public:
  explicit VipHost(RegisterAperture registers) : registers_(registers) {}

  // The divider that keeps the bus within its speed limit; the core clock is 0 when it is not known.
  static uint32_t DividerFor(uint32_t coreClockKhz);

  void Initialize(uint32_t divider) const;
  // Clears a timeout as it reports it.
  bool WaitUntilReady() const;

  std::optional<uint32_t> Read(VipAddress address, uint32_t width) const;
  bool Write(VipAddress address, uint32_t width, uint32_t value) const;

 private:
  bool Select(VipAddress address, bool forReading) const;
  uint32_t ReadData(uint32_t width) const;
  void HoldData(bool hold) const;

  RegisterAperture registers_;
};

}  // namespace zrv::mini::mm
