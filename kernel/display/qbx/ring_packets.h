// The packets of the driver's own ring lines: register writes, the filler that pads a line, and the 2D engine's
// scissor.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::disp::ring_packet {

enum class Kind : uint32_t { kRegisters = 0, kFiller = 2, kCommand = 3 };

enum class Command : uint32_t {
  kSetScissor = 0x1E,  // For the 2D engine: corner, then size, as points.
};

namespace header {
using PacketKind = BitField<31, 30, Kind>;
using CountLessOne = BitField<29, 16>;  // The data words that follow, less one.
using FirstRegister = BitField<12, 0>;
using Opcode = BitField<15, 8, Command>;
}  // namespace header

// `count` words for consecutive registers from `first`.
constexpr uint32_t WriteRegisters(Register first, uint32_t count = 1) {
  using namespace header;
  return PacketKind::Encode(Kind::kRegisters) | CountLessOne::Encode(count - 1) | FirstRegister::Encode(first.index);
}

constexpr uint32_t CommandHeader(Command command, uint32_t dataWords) {
  using namespace header;
  return PacketKind::Encode(Kind::kCommand) | CountLessOne::Encode(dataWords - 1) | Opcode::Encode(command);
}

// Its own header and nothing more: the engine skips it.
inline constexpr uint32_t kFiller = header::PacketKind::Encode(Kind::kFiller);

inline constexpr uint32_t kSetScissor = CommandHeader(Command::kSetScissor, 2);

// A corner or a size of the window clip and the scissor.
namespace point {
using X = BitField<15, 0>;
using Y = BitField<31, 16>;
}  // namespace point

}  // namespace zrv::disp::ring_packet
