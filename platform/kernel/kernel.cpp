/*
 * Builds the kernel's parts around one machine and pairs its memory allocations with ledger
 * entries.
 */
#include "platform/kernel/kernel.h"

namespace sim {

Kernel::Kernel(Machine& owner)
    : machine(owner),
      ledger(owner.report()),
      processor(owner.clock(), owner.adapter()),
      memory(owner.adapter().systemMemory()),
      devices(owner.adapter()),
      agp(owner.adapter().systemMemory()),
      videoPort(*this) {}

void* Kernel::Allocate(std::string_view kind, size_t size, std::string detail) {
  if (Processor::CurrentLevel() > DISPATCH_LEVEL) Fault("memory was allocated at interrupt level");
  // A null block is never entered, so a failed allocation cannot show up as a leak.
  void* block = ShouldFail(Service::kKernelAllocation) ? nullptr : memory.Allocate(size);
  if (block != nullptr) ledger.Enter(kind, block, std::to_string(size) + " bytes" + detail);
  return block;
}

void Kernel::Free(std::string_view kind, void* block) {
  // Only a block the ledger held under this kind reaches the memory manager.
  if (ledger.Remove(kind, block)) memory.Free(block);
}

}  // namespace sim
