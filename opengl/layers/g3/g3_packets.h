// The third generation's command packets beyond the register writes that every generation shares.
#pragma once

#include <cstdint>

#include "opengl/layers/common/packets.h"

namespace zrv::gl::g3 {

inline constexpr Opcode kClipWindow = Opcode{0x1E};   // Two words: the first corner, then the last.
inline constexpr Opcode kWaitForIdle = Opcode{0x26};  // One word, 0.

// The clip window that covers everything the engine can address.
inline constexpr uint32_t kWholeScissorWindow = 0x1FFF1FFF;

// Every buffer keeps this much free behind the limit that its writers check: the packets that finish a draw, and a
// write-first entry's packets.
inline constexpr uint32_t kPacketReserveBytes = 120;

}  // namespace zrv::gl::g3
