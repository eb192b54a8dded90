// The third generation's command packets beyond the register writes that every generation shares.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/layers/common/packets.h"

namespace zrv::gl::g3 {

inline constexpr Opcode kClipWindow = Opcode{0x1E};           // Two words: the first corner, then the last.
inline constexpr Opcode kWaitForIdle = Opcode{0x26};          // One word, 0.
inline constexpr uint32_t kWaitBeforeLevelCopy = 0x11111111;  // What a copy of texture levels waits on.
// Whole vertices in the packet: normal and position, or position alone, three floats each.
inline constexpr Opcode kDrawNormalPositions = Opcode{0x2B};
inline constexpr Opcode kDrawPositions = Opcode{0x2D};
// A primitive-control word, then vertices in the layout that the vertex-format registers describe.
inline constexpr Opcode kDrawImmediate = Opcode{0x35};
// Of its primitive-control word, beside the primitive's code: the vertices follow in the packet, whose count is in the
// high half.
inline constexpr uint32_t kInlineVertices = 0x30;
inline constexpr uint32_t kVertexCountShift = 16;
// The depth buffer's tile flags: the first flag, the number of 16-tile units, and the flag written to each. Then the
// coarse depth data: its start (in half words), its size in words, and the byte written to it four times.
inline constexpr Opcode kClearTileFlags = Opcode{0x32};
inline constexpr uint32_t kTileFlagsCleared = 0;            // The tile holds the clear value.
inline constexpr uint32_t kTileFlagsAsStored = 0xFFFFFFFF;  // The tile is as in memory.
// The byte written four times to each word of the coarse depth data.
constexpr uint32_t CoarseDepthFill(uint32_t byte) { return byte * 0x01010101u; }
inline constexpr Opcode kClearHierarchicalDepth = Opcode{0x37};
// Fills a sample buffer with the clear colour: the buffer's address, its size, and 0.
inline constexpr Opcode kClearSamples = Opcode{0x38};

// The engine's primitive codes, by GL mode from GL_POINTS to GL_POLYGON.
inline constexpr std::array<uint32_t, GL_POLYGON + 1> kPrimitiveCodes = {0x1, 0x2, 0xC, 0x3, 0x4,
                                                                         0x6, 0x5, 0xD, 0xE, 0xF};

// The clip window that covers everything the engine can address.
inline constexpr uint32_t kWholeScissorWindow = 0x1FFF1FFF;

// Every buffer keeps this much free behind the limit that its writers check: the packets that finish a draw, and a
// write-first entry's packets.
inline constexpr uint32_t kPacketReserveBytes = 120;

}  // namespace zrv::gl::g3
