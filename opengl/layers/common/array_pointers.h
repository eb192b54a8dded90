// The packet that tells the engine where the arrays of the next draw are.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/common/engine_arrays.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/packets.h"

namespace zrv::gl {

class ArrayPointerPacket {
 public:
  using ElementWords = BitField<7, 0>;
  using StrideWords = BitField<15, 8>;  // 0 repeats the element.

  static constexpr uint32_t Words(uint32_t arrays) { return PacketWords(1 + BodyWords(arrays)); }

  // In the order in which the vertex format has the attributes.
  void Add(uint32_t address, uint32_t words, uint32_t stride) {
    const uint32_t half = count_ % 2;
    uint32_t* pair = &body_[BodyWords(count_ - half)];
    pair[0] |= (ElementWords::Encode(words) | StrideWords::Encode(stride)) << kHalfBits * half;
    pair[1 + half] = address;
    ++count_;
  }

  void Write(PacketWriter out) const {
    out.Put(CommandHeader(Opcode::kSetArrayPointers, 1 + BodyWords(count_)), count_);
    out.PutWords({body_.data(), BodyWords(count_)});
  }

 private:
  static constexpr uint32_t kHalfBits = 16;

  // Two arrays share a descriptor word, which their addresses follow.
  static constexpr uint32_t BodyWords(uint32_t arrays) { return arrays + DivideRoundingUp(arrays, 2); }

  std::array<uint32_t, kMaxEngineArrays + kMaxEngineArrays / 2> body_{};
  uint32_t count_ = 0;
};

}  // namespace zrv::gl
