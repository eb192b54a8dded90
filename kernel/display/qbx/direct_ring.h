// Lets a client write the ring itself, and reuse command buffers without an escape.
#pragma once

#include <cstddef>
#include <span>

#include "common/qbx_ring.h"
#include "kernel/display/client_process.h"

namespace zrv::disp {

QbxStatus QbxRegisterRingLock(ClientProcess& process, Client& client, RingLockRecord& record);

// Gives the client the ring lock and writes its clip list, unless its commands no longer fit their targets: then the
// client submits through the driver, which tells it why.
QbxStatus QbxUpdateContext(Client& client, ContextUpdateRecord& record, std::span<std::byte> clipList);

// Null unless the handle names a region that the client has claimed.
const Heap::Range* QbxFindOwnedRegion(const Client& client, uint32_t handle);

}  // namespace zrv::disp
