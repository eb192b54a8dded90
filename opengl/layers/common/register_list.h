// What a generation's describer is made of. A generation lists its register words and their fields once, in a file
// of rows (ZRV_WORD, ZRV_REGISTER with its ZRV_FIELDs up to ZRV_END_REGISTER), which its register header reads as the
// definitions and its describer as the rows below: the names are written once and read both ways.
//
// A list may also gather registers in a namespace of their own (ZRV_GROUP up to ZRV_END_GROUP), where a ZRV_WORD's
// fields follow it as a register's do; name a block of like registers by its first (ZRV_BLOCK, with its count); and
// give a register a word type of its own (ZRV_TYPED_WORD, whose fields are ZRV_TYPED_FIELDs of the same tag).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/bit_field.h"
#include "common/fixed_text.h"
#include "opengl/layers/common/packets.h"

namespace zrv::gl {

// A register, or a field of the register in the nearest row above it. A register of several words names the words
// after its first by their place ("kViewport[2]"); its fields are those of the first.
struct RegisterListRow {
  std::string_view name;
  uint32_t index = 0;  // Of a register.
  uint8_t high = 0;    // Of a field.
  uint8_t low = 0;
  bool field = false;
  uint32_t words = 1;      // Of a register of several words, whose later words have no fields.
  std::string_view group;  // The namespace that the register lies in, if any.
  uint32_t count = 1;      // Of the registers of a block, which share their fields.

  constexpr bool Holds(Register target) const {
    return !field && target.index >= index && target.index - index < std::max(words, count);
  }
};

struct RegisterWrite {
  Register target;
  uint32_t value;
};

inline constexpr size_t kRegisterTextCapacity = 512;
using RegisterText = FixedText<kRegisterTextCapacity>;

// "blend_control: Equation=0 SourceFactor=4 DestinationFactor=5", each field's value in decimal; a register of no
// fields as "kFogColor=0x00FF8000", a later word of a register as "kViewport[2]=0x3F800000", and one that the list
// does not name as "0x0123=0x00000001". A register of a group reads as "blend.kColor: ...", the fourth of a block as
// "texture_slot.kWord0[3]=...".
RegisterText DescribeRegisterWrite(std::span<const RegisterListRow> rows, RegisterWrite write);

// Calls visit(RegisterWrite) for each word that the register packets of a stream write, in order, and stops at the
// first packet that the stream does not hold whole.
template <typename Visit>
void ForEachRegisterWrite(std::span<const uint32_t> packets, Visit visit) {
  using namespace CommandPacketHeader;
  size_t at = 0;
  while (at < packets.size()) {
    const uint32_t header = packets[at++];
    switch (Kind::Get(header)) {
      case PacketKind::kFiller: break;
      case PacketKind::kRegisterPair:
        if (packets.size() - at < 2) return;
        visit(RegisterWrite{{PairFirst::Get(header)}, packets[at]});
        visit(RegisterWrite{{PairSecond::Get(header)}, packets[at + 1]});
        at += 2;
        break;
      case PacketKind::kRegisters:
      case PacketKind::kCommand: {
        const size_t count = CountLessOne::Get(header) + 1;
        if (packets.size() - at < count) return;
        if (Kind::Get(header) == PacketKind::kRegisters) {
          const uint32_t first = FirstRegister::Get(header);
          const bool port = OneRegister::Get(header);
          for (size_t i = 0; i < count; ++i) {
            visit(RegisterWrite{{first + (port ? 0 : static_cast<uint32_t>(i))}, packets[at + i]});
          }
        }
        at += count;
        break;
      }
    }
  }
}

}  // namespace zrv::gl
