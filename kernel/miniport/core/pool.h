// System memory for the miniport and its clients, from whichever services the port driver has. All give null on
// failure.
#pragma once

#include <cstdint>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

constexpr uint32_t MakePoolTag(const char (&letters)[5]) {
  return uint32_t(letters[0]) | uint32_t(letters[1]) << 8 | uint32_t(letters[2]) << 16 | uint32_t(letters[3]) << 24;
}

// Nonpaged.
void* MpAllocatePool(MiniportDeviceExtension& ext, uint32_t size);
void MpFreePool(MiniportDeviceExtension& ext, void* block);

// These two carry the adapter's tag, and MpFreeAdapterPool frees both.
void* MpAllocatePagedPool(MiniportDeviceExtension& ext, uint32_t size);
void* MpAllocateAlignedPool(MiniportDeviceExtension& ext, uint32_t size);
void MpFreeAdapterPool(MiniportDeviceExtension& ext, void* block);

// Physically contiguous memory below 4 GB.
void* MpAllocateCommonBuffer(MiniportDeviceExtension& ext, uint32_t size, PHYSICAL_ADDRESS& busAddress, bool cached);
void MpFreeCommonBuffer(MiniportDeviceExtension& ext, uint32_t size, PHYSICAL_ADDRESS busAddress, void* buffer,
                        bool cached);

// A common buffer that remembers its own size and bus address.
void* MpAllocateHeaderBuffer(MiniportDeviceExtension& ext, uint32_t size, PHYSICAL_ADDRESS& busAddress);
void MpFreeHeaderBuffer(MiniportDeviceExtension& ext, void* buffer);

// The list of what the display driver holds. Tracking fails only for lack of pool.
[[nodiscard]] bool MpTrackRange(MiniportDeviceExtension& ext, const TrackedRange& range);
// Takes out the range of that kind at that address and gives what it said.
std::optional<TrackedRange> MpUntrackRange(MiniportDeviceExtension& ext, TrackedRange::Kind kind, void* address,
                                           HANDLE processId = nullptr);

}  // namespace zrv::mini
