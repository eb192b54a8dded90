// The memory that the library works in: two pools from the miniport, and whatever the display driver grants later.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/mm/bounded_list.h"
#include "kernel/miniport/mm/mm.h"

namespace zrv::mini::mm {

// The chip takes descriptor lists only at such addresses, so every pool has this much slack.
inline constexpr uint32_t kPoolAlignment = 16;

// A span is empty until it is granted.
struct Memory {
  std::span<uint8_t> systemDescriptors;
  std::span<uint8_t> systemPhysicalLists;
  std::span<uint8_t> agpDescriptors;
  std::span<uint8_t> agpPhysicalLists;
  std::span<uint8_t> loopBuffer;
  std::span<uint8_t> streamCopies;
  std::span<uint8_t> captureCopies;
  BoundedList<MmMemoryRequest, 5> requests;
};

// What is left of a block from its first aligned address on.
std::span<uint8_t> AlignPool(void* address, uint32_t size);

// Piece number `index` of a pool that is cut into pieces of one size; empty if the pool does not hold all of it.
std::span<uint8_t> PieceOf(std::span<uint8_t> pool, size_t index, size_t size);

}  // namespace zrv::mini::mm
