// User-mode memory: local blocks, virtual memory and views of sections. The first two work without a machine.
#pragma once

#include "platform/machine/process.h"

namespace sim {

void ReleaseProcessMemory(const Process& process);

}  // namespace sim
