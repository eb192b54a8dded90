// The way in from user mode.
#pragma once

#include <winddi.h>

namespace zrv::disp {

// Answers 0 for an escape that the driver does not know, and a negative value for one that fails.
ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output);

}  // namespace zrv::disp
