// Memory that crosses between a process and the kernel: user buffers locked for the chip, and our pool mapped out.
#pragma once

#include <cstdint>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// Null when the calling process may not access the buffer that way.
MDL* MpLockUserBuffer(MiniportDeviceExtension& ext, void* address, uint32_t length, VP_LOCK_OPERATION access);
void MpUnlockUserBuffer(MiniportDeviceExtension& ext, MDL* lock);

// Makes a locked buffer reachable for the chip, and fills the reply's address, run length and next position.
// As physical runs it gives the run at the request's position, and ERROR_MORE_DATA while others follow.
VP_STATUS MpMapBufferPages(MiniportDeviceExtension& ext, MDL& lock, const BufferLockRequest& request,
                           BufferLockReply& reply);

// Maps into the calling process. Null unless the range lies in nonpaged memory that the miniport has given out.
void* MpMapPoolIntoProcess(MiniportDeviceExtension& ext, void* address, uint32_t length);
void MpUnmapPoolFromProcess(MiniportDeviceExtension& ext, void* userAddress);

[[nodiscard]] bool MpLockPagesGetPhysical(MiniportDeviceExtension& ext, const PageLockRequest& request);
void MpUnlockPages(MiniportDeviceExtension& ext, const PageLockRequest& request);

}  // namespace zrv::mini
