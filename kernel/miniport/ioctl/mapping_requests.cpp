// Mapping the adapter's apertures, for the display driver and for processes.
#include <array>

#include "kernel/miniport/core/apertures.h"
#include "kernel/miniport/core/chip_pair.h"
#include "kernel/miniport/ioctl/request.h"

namespace zrv::mini {
namespace {

// The first is the place of the I/O ports, which the display driver does not get.
using PublicRanges = std::array<VIDEO_PUBLIC_ACCESS_RANGES, 2>;
using PublicAddresses = std::array<VIDEO_MEMORY, 2>;

// One call to the port driver, whose arguments are both input and output. Fill in the process and
// the wanted length, call Map, then read the mapped address and length from the same fields.
struct Mapping {
  void* address;  // Names the process beforehand; null for the kernel.
  ULONG length;

  // The space is taken by value, so a change that the port driver makes to it ends with the call.
  VP_STATUS Map(MiniportDeviceExtension& ext, uint64_t physical, ULONG space) {
    return VideoPortMapMemory(&ext, ToPhysicalAddress(physical), &length, &space, &address);
  }
};

// The address works both ways, as in Mapping: it names the process on entry, null for the kernel,
// and holds the mapped address on return. The length is a copy, so RegisterLength stays as it is.
VP_STATUS MapRegisters(MiniportDeviceExtension& ext, uint32_t chip, void*& address) {
  Mapping mapping{address, ext.RegisterLength};
  const VP_STATUS status = mapping.Map(ext, ext.RegisterPhysical[chip], VIDEO_MEMORY_SPACE_MEMORY);
  address = mapping.address;
  return status;
}

// A null address counts as nothing to unmap and succeeds. Without a process, the mapping is taken
// to be the kernel's.
VP_STATUS Unmap(MiniportDeviceExtension& ext, void* address, HANDLE process = nullptr) {
  return address ? VideoPortUnmapMemory(&ext, address, process) : NO_ERROR;
}

VP_STATUS MapVideoMemory(MiniportDeviceExtension& ext, Request request) {
  Mapping mapping{request.Input<VIDEO_MEMORY>().RequestedVirtualAddress, ext.VisibleMemorySize};
  const VP_STATUS status = mapping.Map(ext, ext.FrameBufferPhysical[0], MpFrameBufferSpace(ext));
  // Video memory and frame buffer start at the same address. The first length is the visible size,
  // the second what the port driver says it mapped.
  request.Reply(VIDEO_MEMORY_INFORMATION{mapping.address, ext.VisibleMemorySize, mapping.address, mapping.length});
  return status;
}

VP_STATUS UnmapVideoMemory(MiniportDeviceExtension& ext, Request request) {
  return Unmap(ext, request.Input<VIDEO_MEMORY>().RequestedVirtualAddress);
}

VP_STATUS ShareVideoMemory(MiniportDeviceExtension& ext, Request request) {
  const auto share = request.Input<VIDEO_SHARE_MEMORY>();
  // The whole view must lie within visible memory. With 16 MB visible, 4 MB at offset 12 MB fits,
  // and 8 MB at the same offset is refused before anything is mapped.
  if (!RangeFits(share.ViewOffset, share.ViewSize, ext.VisibleMemorySize)) return ERROR_INVALID_PARAMETER;
  Mapping mapping{share.ProcessHandle, share.ViewSize};
  // The view is taken from the leading chip's frame buffer, whereas MapVideoMemory maps that of
  // chip 0.
  const uint64_t physical = ext.FrameBufferPhysical[MpLeadingChip(ext)] + share.ViewOffset;
  if (const VP_STATUS status = mapping.Map(ext, physical, MpFrameBufferSpace(ext))) return status;
  return request.Reply(VIDEO_SHARE_MEMORY_INFORMATION{share.ViewOffset, mapping.length, mapping.address});
}

VP_STATUS UnshareVideoMemory(MiniportDeviceExtension& ext, Request request) {
  const auto share = request.Input<VIDEO_SHARE_MEMORY>();
  return VideoPortUnmapMemory(&ext, share.RequestedVirtualAddress, share.ProcessHandle);
}

VP_STATUS ReplyWithRegisters(MiniportDeviceExtension& ext, Request request, uint32_t chip) {
  // Zeroed, so the entry for the I/O ports goes out with a null address, and the null in the last
  // entry asks MapRegisters for a kernel mapping.
  PublicRanges ranges{};
  if (const VP_STATUS status = MapRegisters(ext, chip, ranges.back().VirtualAddress)) return status;
  return request.Reply(ranges);
}

VP_STATUS QueryPublicAccessRanges(MiniportDeviceExtension& ext, Request request) {
  return ReplyWithRegisters(ext, request, MpLeadingChip(ext));
}

VP_STATUS MapOtherChipRegisters(MiniportDeviceExtension& ext, Request request) {
  // The chips are numbered 0 and 1, so the subtraction gives the other one.
  return ext.UsesSecondChip() ? ReplyWithRegisters(ext, request, 1 - MpLeadingChip(ext)) : ERROR_DEV_NOT_EXIST;
}

VP_STATUS FreePublicAccessRanges(MiniportDeviceExtension& ext, Request request) {
  for (const VIDEO_MEMORY& range : request.Input<PublicAddresses>()) {
    // The null address of the I/O ports may come back here as it was handed out, and Unmap passes
    // over it.
    if (const VP_STATUS status = Unmap(ext, range.RequestedVirtualAddress)) return status;
  }
  return NO_ERROR;
}

VP_STATUS MapRegistersIntoProcess(MiniportDeviceExtension& ext, Request request) {
  void* const process = request.Input<void*>();
  // MapRegisters overwrites its argument with the mapped address, so the process is kept apart for
  // the reply.
  void* address = process;
  if (const VP_STATUS status = MapRegisters(ext, MpLeadingChip(ext), address)) return status;
  return request.Reply(ProcessMapping{process, address});
}

VP_STATUS UnmapRegistersFromProcess(MiniportDeviceExtension& ext, Request request) {
  // Takes back the record that MapRegistersIntoProcess replied with. The process is needed because
  // the address has a meaning in that process alone.
  const auto [process, address] = request.Input<ProcessMapping>();
  return Unmap(ext, address, process);
}

constexpr RequestRow kRows[] = {
    {IOCTL_VIDEO_MAP_VIDEO_MEMORY, MapVideoMemory, kAtLeast<VIDEO_MEMORY>, kAtLeast<VIDEO_MEMORY_INFORMATION>},
    {IOCTL_VIDEO_UNMAP_VIDEO_MEMORY, UnmapVideoMemory, kAtLeast<VIDEO_MEMORY>},
    {IOCTL_VIDEO_SHARE_VIDEO_MEMORY, ShareVideoMemory, kAtLeast<VIDEO_SHARE_MEMORY>,
     kAtLeast<VIDEO_SHARE_MEMORY_INFORMATION>},
    {IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY, UnshareVideoMemory, kAtLeast<VIDEO_SHARE_MEMORY>},
    {IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES, QueryPublicAccessRanges, kAnyLength, kAtLeast<PublicRanges>},
    {IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES, FreePublicAccessRanges, kAtLeast<PublicAddresses>},
    // Whatever their names say, these three are about the registers.
    {IOCTL_ZRV_MAP_PEER_FRAME_BUFFER, MapOtherChipRegisters, kAnyLength, kAtLeast<PublicRanges>},
    {IOCTL_ZRV_MAP_FRAME_BUFFER, MapRegistersIntoProcess, kAtLeast<void*>, kAtLeast<ProcessMapping>},
    {IOCTL_ZRV_UNMAP_FRAME_BUFFER, UnmapRegistersFromProcess, kAtLeast<ProcessMapping>},
};

}  // namespace

std::span<const RequestRow> MappingRequests() { return kRows; }

}  // namespace zrv::mini
