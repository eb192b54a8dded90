// The packets of the command processor, and the writer through which every layer produces them.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "common/bit_field.h"
#include "common/numeric.h"

namespace zrv::gl {

enum class Opcode : uint32_t;  // packet_codes.h

enum class PacketKind : uint32_t { kRegisters = 0, kRegisterPair = 1, kFiller = 2, kCommand = 3 };

namespace CommandPacketHeader {
using Kind = BitField<31, 30, PacketKind>;
using CountLessOne = BitField<29, 16>;
using OneRegister = Bit<15>;
using FirstRegister = BitField<12, 0>;
using Command = BitField<15, 8, Opcode>;
using PairFirst = BitField<10, 0>;
using PairSecond = BitField<21, 11>;
}  // namespace CommandPacketHeader

inline constexpr uint32_t kMaxPacketDataWords = CommandPacketHeader::CountLessOne::kMax + 1;
inline constexpr uint32_t kWordBytes = sizeof(uint32_t);
inline constexpr uint32_t kBurstBytes = 64;  // The engine fetches best from addresses that are multiples of this.

// `count` words go to consecutive registers.
constexpr uint32_t RegistersHeader(Register first, uint32_t count) {
  using namespace CommandPacketHeader;
  return CountLessOne::Encode(count - 1) | FirstRegister::Encode(first.index);
}

// `count` words all go to one register.
constexpr uint32_t PortHeader(Register port, uint32_t count) {
  return RegistersHeader(port, count) | CommandPacketHeader::OneRegister::kMask;
}

constexpr uint32_t RegisterPairHeader(Register first, Register second) {
  using namespace CommandPacketHeader;
  return Kind::Encode(PacketKind::kRegisterPair) | PairFirst::Encode(first.index) | PairSecond::Encode(second.index);
}

constexpr uint32_t CommandHeader(Opcode opcode, uint32_t count) {
  using namespace CommandPacketHeader;
  return Kind::Encode(PacketKind::kCommand) | CountLessOne::Encode(count - 1) | Command::Encode(opcode);
}

// What a packet carries: an integer, a float, or an array or record of those.
template <typename T>
concept PacketData = std::is_trivially_copyable_v<T> && sizeof(T) % kWordBytes == 0 && alignof(T) == kWordBytes;

template <PacketData... Data>
inline constexpr uint32_t kWordsOf = (0 + ... + sizeof(Data)) / kWordBytes;

// The length of a packet with that many data words, and of that many packets with one.
constexpr uint32_t PacketWords(uint32_t dataWords) { return 1 + dataWords; }
constexpr uint32_t SingleRegisterWords(uint32_t registers) { return registers * PacketWords(1); }

// Writes at a position that it does not own and advances it. It checks no room; see ReservePackets.
class PacketWriter {
 public:
  explicit PacketWriter(uint32_t*& position) : position_(position) {}

  uint32_t* Position() const { return position_; }

  // Bare words, after a header that has counted them.
  template <PacketData... Data>
  void Put(const Data&... data) {
    (PutBytes<Data>(data), ...);
  }
  void PutWords(std::span<const uint32_t> words) { std::memcpy(Skip(words.size()), words.data(), words.size_bytes()); }

  // Leaves words for the caller to fill.
  uint32_t* Skip(size_t words) { return (position_ += words) - words; }

  // Whole packets.
  template <PacketData... Data>
  void Write(Register first, const Data&... data) {
    Put(RegistersHeader(first, kWordsOf<Data...>), data...);
  }
  template <PacketData... Data>
  void WritePort(Register port, const Data&... data) {
    Put(PortHeader(port, kWordsOf<Data...>), data...);
  }
  template <PacketData... Data>
  void Command(Opcode opcode, const Data&... data) {
    Put(CommandHeader(opcode, kWordsOf<Data...>), data...);
  }

  // The most filler that PadToBurst writes.
  static constexpr uint32_t kBurstPadWords = kBurstBytes / kWordBytes - 1;

 private:
  template <typename T>
  void PutBytes(const T& data) {
    std::memcpy(Skip(kWordsOf<T>), &data, sizeof data);
  }

  uint32_t*& position_;
};

}  // namespace zrv::gl
