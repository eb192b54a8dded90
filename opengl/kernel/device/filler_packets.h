// The packets that do nothing, with which buffers are closed and the ring is padded.
#pragma once

#include <cstdint>

namespace zrv::gl {

inline constexpr uint32_t kFillerWord = 0x80000000;
inline constexpr uint32_t kLongestPacketDwords = 0x4001;

// The header of a packet of that many dwords in all, from 2 to kLongestPacketDwords.
constexpr uint32_t NopHeader(uint32_t dwords) { return 0xC0001000 | (dwords - 2) << 16; }

}  // namespace zrv::gl
