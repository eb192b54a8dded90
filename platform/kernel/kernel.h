// The parts of the operating system that kernel-mode drivers call.
#pragma once

#include <string>
#include <string_view>

#include "platform/kernel/agp_aperture.h"
#include "platform/kernel/device_space.h"
#include "platform/kernel/ledger.h"
#include "platform/kernel/memory_manager.h"
#include "platform/kernel/processor.h"
#include "platform/kernel/video_port.h"
#include "platform/machine/machine.h"

namespace sim {

struct Kernel {
  explicit Kernel(Machine& owner);

  static Kernel& Current() { return Machine::Current().kernel(); }

  bool ShouldFail(Service service) const { return machine.faults().ShouldFail(service); }
  void Fault(std::string_view text) const { machine.report().AddFault(text); }

  // Memory that is entered in the ledger as `kind`. Null when the allocation is made to fail.
  void* Allocate(std::string_view kind, size_t size, std::string detail = {});
  void Free(std::string_view kind, void* block);

  Machine& machine;
  Ledger ledger;
  Processor processor;
  MemoryManager memory;
  DeviceSpace devices;
  AgpAperture agp;
  VideoPort videoPort;
};

}  // namespace sim
