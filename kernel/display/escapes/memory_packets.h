// The memory services of the command manager.
#pragma once

#include <optional>

#include "common/qbx_memory.h"
#include "kernel/display/escapes/call.h"

namespace zrv::disp {

const Function<QbxStatus>* DdFindMemoryPacket(uint32_t function);

// Of a block that has memory. Nothing when that memory cannot be mapped into the process.
std::optional<BlockReply> DdDescribeBlock(const Block& block, ClientProcess& process);

}  // namespace zrv::disp
