// The AGP interface of the video port. A range has one address in every process, so a virtual reservation is only a
// claim on its physical one.

#include <video.h>

#include <string_view>

#include "platform/kernel/kernel.h"

using namespace sim;

namespace {

// These names are ledger keys as well as fault text, so entering, checking and removing must use
// the same one.
constexpr std::string_view kPhysicalReservation = "physical AGP reservation";
constexpr std::string_view kVirtualReservation = "virtual AGP reservation";
constexpr ULONGLONG kAllocationLimit = 32 * kMegabyte;

// Null, and a fault, for a reservation that is not held.
const AgpAperture::Range* RangeOf(std::string_view kind, PVOID reservation) {
  Kernel& kernel = Kernel::Current();
  // A virtual reservation is the same pointer as its physical one. The second check matters
  // because ReleasePhysical destroys the Range, after which a virtual entry that is still held
  // would point at nothing.
  if (kernel.ledger.Holds(kind, reservation) && kernel.ledger.Holds(kPhysicalReservation, reservation)) {
    return static_cast<AgpAperture::Range*>(reservation);
  }
  kernel.Fault("use of an unknown " + std::string(kind));
  return nullptr;
}

PHYSICAL_ADDRESS ReservePhysical(PVOID, ULONG pages, VIDEO_PORT_CACHE_TYPE, PVOID* physical) {
  Kernel& kernel = Kernel::Current();
  // A failure asked for by the machine's fault settings looks to the caller just like a full
  // aperture: a null reservation and address 0.
  AgpAperture::Range* range = kernel.ShouldFail(Service::kKernelAllocation) ? nullptr : kernel.agp.Reserve(pages);
  *physical = range;
  if (range == nullptr) return {};
  kernel.ledger.Enter(kPhysicalReservation, range);
  return {.QuadPart = range->busAddress};
}

void ReleasePhysical(PVOID, PVOID physical) {
  Kernel& kernel = Kernel::Current();
  // Remove reports an unknown reservation itself and answers false, so the pointer is dereferenced
  // only while the ledger holds it.
  if (kernel.ledger.Remove(kPhysicalReservation, physical))
    kernel.agp.Release(*static_cast<AgpAperture::Range*>(physical));
}

BOOLEAN CommitPhysical(PVOID, PVOID physical, ULONG pages, ULONG offset) {
  Kernel& kernel = Kernel::Current();
  const AgpAperture::Range* range = RangeOf(kPhysicalReservation, physical);
  // Pages outside the range simply give FALSE here, whereas FreePhysical records a fault for them.
  return range != nullptr && !kernel.ShouldFail(Service::kKernelAllocation) && kernel.agp.Commit(*range, offset, pages);
}

void FreePhysical(PVOID, PVOID physical, ULONG pages, ULONG offset) {
  Kernel& kernel = Kernel::Current();
  const AgpAperture::Range* range = RangeOf(kPhysicalReservation, physical);
  if (range != nullptr && !kernel.agp.Decommit(*range, offset, pages))
    kernel.Fault("AGP pages freed outside their range");
}

PVOID ReserveVirtual(PVOID, HANDLE, PVOID physical, PVOID* reservation) {
  Kernel& kernel = Kernel::Current();
  *reservation = nullptr;
  const AgpAperture::Range* range = RangeOf(kPhysicalReservation, physical);
  if (range == nullptr || kernel.ShouldFail(Service::kKernelMapping)) return nullptr;
  // Entered under the range's own address, so the physical and virtual handles are equal and
  // differ only by ledger kind.
  kernel.ledger.Enter(kVirtualReservation, range);
  *reservation = physical;
  // The address is given out before any page is committed; touching it is allowed only after
  // CommitPhysical.
  return range->memory.data();
}

// Drops the claim alone. The range and its committed pages stay until the physical side is
// released.
void ReleaseVirtual(PVOID, PVOID reservation) { Kernel::Current().ledger.Remove(kVirtualReservation, reservation); }

// Maps nothing, since the memory already has its address. It checks that the physical pages are
// committed and answers where they start: offset 3 gives the range's start plus three pages.
PVOID CommitVirtual(PVOID, PVOID reservation, ULONG pages, ULONG offset) {
  Kernel& kernel = Kernel::Current();
  const AgpAperture::Range* range = RangeOf(kVirtualReservation, reservation);
  if (range == nullptr || kernel.ShouldFail(Service::kKernelMapping)) return nullptr;
  return kernel.agp.IsCommitted(*range, offset, pages) ? range->memory.data() + offset * kPageSize : nullptr;
}

// Changes no mapping and only checks the bounds.
void FreeVirtual(PVOID, PVOID reservation, ULONG pages, ULONG offset) {
  const AgpAperture::Range* range = RangeOf(kVirtualReservation, reservation);
  // The sum is taken in 64 bits: offset 0xFFFFFFFF plus 1 page would wrap to 0 in 32 bits and
  // pass.
  if (range != nullptr && uint64_t{offset} + pages > range->pages) {
    Kernel::Current().Fault("AGP pages unmapped outside their range");
  }
}

// The interface lasts as long as the port.
void KeepReference(PVOID) {}

}  // namespace

VP_STATUS VideoPortQueryServices(PVOID extension, VIDEO_PORT_SERVICES services, PINTERFACE record) {
  Machine& machine = Machine::Current();
  // Version and size must agree, because the size tells how large a record the caller has provided
  // for the writes below.
  const bool first =
      record->Version == VIDEO_PORT_AGP_INTERFACE_VERSION_1 && record->Size == sizeof(VIDEO_PORT_AGP_INTERFACE);
  const bool second = record->Version == VIDEO_PORT_AGP_INTERFACE_VERSION_2 &&
                      record->Size == sizeof(VIDEO_PORT_AGP_INTERFACE_2) &&
                      machine.config().system != SystemVersion::kWindows2000;
  // Both refusals come before the record is written, so a failed query leaves it as the caller
  // filled it in.
  if (services != VideoPortServicesAGP || !(first || second)) return ERROR_INVALID_PARAMETER;
  if (machine.adapter().config().bus != BusKind::kAgp) return ERROR_INVALID_FUNCTION;

  *static_cast<VIDEO_PORT_AGP_INTERFACE*>(record) = {
      {record->Size, record->Version, extension, KeepReference, KeepReference},
      ReservePhysical,
      ReleasePhysical,
      CommitPhysical,
      FreePhysical,
      ReserveVirtual,
      ReleaseVirtual,
      CommitVirtual,
      FreeVirtual,
      kAllocationLimit};
  // This chipset leaves the rate to the miniport.
  if (second)
    static_cast<VIDEO_PORT_AGP_INTERFACE_2*>(record)->AgpSetRate = [](PVOID, ULONG) -> BOOLEAN { return FALSE; };
  return NO_ERROR;
}
