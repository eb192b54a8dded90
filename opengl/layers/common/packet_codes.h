// The kinds of the command processor's packets and the codes of its commands, which the layers' register headers name
// beside their own registers.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum class PacketKind : uint32_t { kRegisters = 0, kRegisterPair = 1, kFiller = 2, kCommand = 3 };

enum class Opcode : uint32_t {
  kNop = 0x10,
  kFillRect = 0x11,
  kCopyRect = 0x1B,
  kDrawInline = 0x25,  // Vertex format, primitive control, then the vertices.
  kSetTileStatusPattern = 0x26,
  kDrawArrays = 0x28,
  kSetArrayPointers = 0x2F,
  kClearTileStatus = 0x32,
};

}  // namespace zrv::gl
