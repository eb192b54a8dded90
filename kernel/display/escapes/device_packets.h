// The packets about the adapter and the desktop that the display driver answers itself.
#pragma once

#include "common/escape.h"
#include "kernel/display/escapes/call.h"

namespace zrv::disp {

PacketStatus DdServeDevicePacket(const Call& call, uint32_t function);

}  // namespace zrv::disp
