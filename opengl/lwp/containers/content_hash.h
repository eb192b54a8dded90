// The 32-bit hash by which the library recognises equal programs, blocks and state: three running values, three
// dwords mixed per round, and the length in bytes mixed in at the end.
#pragma once

#include <cstdint>
#include <span>

namespace zrv::gl {

uint32_t LwpContentHash(std::span<const uint32_t> data, uint32_t initial);

}  // namespace zrv::gl
