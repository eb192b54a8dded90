// The codes of the command processor's commands. The packet writer and the register headers, which name a layer's own
// commands beside its registers, declare the type without its codes.
#pragma once

#include <cstdint>

namespace zrv::gl {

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
