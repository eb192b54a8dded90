#include "tests/support/failure_sweep.h"

namespace zrv::test {

const char* NameOf(sim::Service service) {
  switch (service) {
    case sim::Service::kKernelAllocation: return "kernel allocation";
    case sim::Service::kKernelMapping: return "kernel mapping";
    case sim::Service::kUserAllocation: return "user allocation";
    case sim::Service::kUserObject: return "user object";
    case sim::Service::kRegistryWrite: return "registry write";
    case sim::Service::kIoControl: return "I/O control request";
    case sim::Service::kEscape: return "escape";
    case sim::Service::kFileWrite: return "file write";
  }
  return "service";
}

}  // namespace zrv::test
