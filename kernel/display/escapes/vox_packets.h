// The packets that the miniport's display abstraction answers.
#pragma once

#include "common/escape.h"
#include "kernel/display/escapes/call.h"

namespace zrv::disp {

bool DdRegisterEscapeBuffer(Miniport miniport);

bool DdIsVoxPacket(uint32_t function);

// Answers the VOX status, as far as the miniport's own status tells it.
int DdPassVoxPacket(const Call& call, EscapePacketHeader header);

}  // namespace zrv::disp
