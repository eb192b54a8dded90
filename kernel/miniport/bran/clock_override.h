// Runs the BIOS's PLL table with the memory and engine clocks that the registry asks for.
#pragma once

#include "kernel/miniport/bran/bios.h"
#include "kernel/miniport/bran/chip.h"

namespace zrv::mini::bran {

// False when the options forbid it, a table is unusable, or the PLLs cannot make a clock.
[[nodiscard]] bool OverrideClocks(const Chip& chip, const BiosHeader& header);

}  // namespace zrv::mini::bran
