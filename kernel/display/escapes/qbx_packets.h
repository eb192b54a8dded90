// The packets of the command manager: clients, command buffers, windows, timestamps and the direct ring.
#pragma once

#include "common/qbx.h"
#include "kernel/display/escapes/call.h"

namespace zrv::disp {

// Whether the packet's result is a QbxStatus, and whether the driver has that function.
bool DdIsQbxPacket(uint32_t function);
bool DdServesQbxPacket(uint32_t function);

QbxStatus DdServeQbxPacket(const Call& call, uint32_t function);

}  // namespace zrv::disp
