// The opcodes of list records, and how a record of each is framed.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum ListOpcode : uint16_t {
#define LIST_OPCODE(opcode, framing, target) opcode,
#include "opengl/dlist/compile/opcodes.inc"
};
static_assert(DL_OP_GEOMETRY_FORM0 == 194 && DL_OP_NOP == 211);

// A short record has its size in the header word, a long one in a word of its own.
enum class Framing : uint8_t { kShort, kLong };

inline constexpr Framing kOpcodeFramings[] = {
#define LIST_OPCODE(opcode, framing, target) Framing::framing,
#include "opengl/dlist/compile/opcodes.inc"
};

// For the families whose opcodes follow each other.
constexpr ListOpcode OpcodeAfter(ListOpcode first, int steps) { return static_cast<ListOpcode>(first + steps); }

}  // namespace zrv::gl
