// The host and AGP bridges, and what their faults forbid.
#pragma once

#include "kernel/miniport/bran/instance.h"

namespace zrv::mini::bran {

void FindBridges(BranInstance& bran);
// Needs the bridges, the chip's capabilities and the options.
void ApplyChipsetRules(BranInstance& bran);

}  // namespace zrv::mini::bran
