// User-mode memory: local blocks, virtual memory and views of sections. The first two work without a machine.
#pragma once

#include <cstddef>

#include "platform/machine/process.h"

namespace sim {

void ReleaseProcessMemory(const Process& process);
// The bytes of local memory that the process holds now.
size_t LocalBytesHeld(const Process& process);

// Whether the calling process may write the whole range as its own: memory that it allocated or mapped, the data of
// its program and modules, or the stack of one of its threads. The host's heap belongs to no process.
bool IsOwnWritableMemory(const void* address, size_t size);

}  // namespace sim
