// Finding out how much video memory a board has and how wide its bus is, and placing that memory in the chip's
// address space.
#pragma once

#include <cstdint>

#include "kernel/miniport/bran/bios.h"
#include "kernel/miniport/bran/chip.h"

namespace zrv::mini::bran {

enum class SizingMethod { kTwoChannel, kDoubleRate, kWideBus, kNarrow, kSystemBios };

SizingMethod ChooseSizingMethod(const Chip& chip);

// Leaves the sizes and the width in the chip's description; the size is 0 when no memory works.
void SizeMemory(const Chip& chip, SizingMethod method, const BiosHeader& header, uint32_t& location);

}  // namespace zrv::mini::bran
