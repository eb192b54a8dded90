// The colour buffers' pixel formats. A codec is made from a record, and has
//
//   Read(pixel)                           the colour, in frame-buffer units
//   Store(pixel, color, offset)           rounds down after adding the offset, and overwrites the whole pixel
//   Merge(pixel, color, offset, logicOp)  the same through the logic operation and the write mask
#pragma once

#include <GL/gl.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/numeric.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/swrast/float4.h"

namespace zrv::gl {

// The low four bits of a logic operation's enumerant are its truth table.
constexpr uint32_t ApplyLogicOp(GLenum op, uint32_t source, uint32_t destination) {
  const auto term = [op](GLenum minterm, uint32_t bits) { return (op & minterm) == minterm ? bits : 0; };
  return term(GL_AND, source & destination) | term(GL_AND_REVERSE, source & ~destination) |
         term(GL_AND_INVERTED, ~source & destination) | term(GL_NOR, ~source & ~destination);
}

// Channels that share a word. kByteOrder says that they are blue, green, red and alpha, a byte each.
template <size_t kBytes, bool kByteOrder = false>
class PackedCodec {
 public:
  explicit PackedCodec(const SwColorBufferRecord& record)
      : maximum_(ToFloat4(record.channelMaxFloat)),
        shift_(record.channelShift),
        mask_(record.channelMask),
        writeMask_(record.writeMask),
        keepMask_(record.keepMask) {}

  Float4 Read(const std::byte* pixel) const {
    const uint32_t word = LoadWord(pixel);
    const auto channel = [&](Channel c) { return static_cast<int32_t>((word & mask_[c]) >> shift_[c]); };
    const Float4 color =
        __builtin_convertvector(Int4{channel(kRed), channel(kGreen), channel(kBlue), channel(kAlpha)}, Float4);
    return mask_[kAlpha] ? color : WithAlpha(color, Lane(maximum_, kAlpha));
  }

  void Store(std::byte* pixel, Float4 color, float offset) const { StoreWord(pixel, Pack(color, offset) & writeMask_); }

  void Merge(std::byte* pixel, Float4 color, float offset, GLenum logicOp) const {
    const uint32_t stored = LoadWord(pixel);
    StoreWord(pixel, (stored & keepMask_) | (ApplyLogicOp(logicOp, Pack(color, offset), stored) & writeMask_));
  }

  uint32_t Pack(Float4 color, float offset) const {
    const Int4 levels = __builtin_convertvector(ClampTo(color, maximum_) + offset, Int4);
    if constexpr (kByteOrder) {
      const Int4 ordered = __builtin_shufflevector(levels, levels, +kBlue, +kGreen, +kRed, +kAlpha);
#if defined(__SSE2__)
      // Every level fits a byte, so the two saturating narrowings keep it as it is.
      const auto words = __builtin_ia32_packssdw128(ordered, ordered);
      return static_cast<uint32_t>(std::bit_cast<Int4>(__builtin_ia32_packuswb128(words, words))[0]);
#else
      // One shift brings the two channels in each half of the register side by side.
      using Halves = uint64_t __attribute__((vector_size(16)));
      const auto halves = std::bit_cast<Halves>(ordered);
      const Halves pairs = halves | halves >> 24;
      return static_cast<uint32_t>(pairs[0]) | static_cast<uint32_t>(pairs[1]) << 16;
#endif
    }
    const auto field = [&](Channel c) { return static_cast<uint32_t>(Lane(levels, c)) << shift_[c] & mask_[c]; };
    return field(kRed) | field(kGreen) | field(kBlue) | field(kAlpha);
  }

 private:
  static uint32_t LoadWord(const std::byte* pixel) {
    uint32_t word = 0;
    std::memcpy(&word, pixel, kBytes);
    return word;
  }
  static void StoreWord(std::byte* pixel, uint32_t word) { std::memcpy(pixel, &word, kBytes); }

  Float4 maximum_;
  std::array<uint32_t, 4> shift_;
  std::array<uint32_t, 4> mask_;
  uint32_t writeMask_;
  uint32_t keepMask_;
};

struct Integer16Channel {
  using Stored = uint16_t;
  static float Decode(Stored value) { return value; }
  static Stored Encode(float value) { return SaturatingCast<uint16_t>(value + 0.5f); }
  static Stored Combine(GLenum op, Stored source, Stored stored) {
    return static_cast<Stored>(ApplyLogicOp(op, source, stored));
  }
};

// Floating-point buffers know no logic operation.
struct FloatChannel {
  using Stored = float;
  static float Decode(Stored value) { return value; }
  static Stored Encode(float value) { return value; }
  static Stored Combine(GLenum, Stored source, Stored) { return source; }
};

// Halves without infinities or denormals: the highest exponent is an ordinary one, and tiny values become 0.
struct HalfChannel {
  using Stored = uint16_t;
  static constexpr uint32_t kSign = 0x8000;
  static constexpr uint32_t kLargest = 0x7FFF;
  static constexpr uint32_t kDroppedBits = 13;
  static constexpr uint32_t kExponentRebias = 112u << 23;

  static float Decode(Stored half) {
    if ((half & kLargest) == 0) return 0.0f;
    const auto magnitude = std::bit_cast<float>(((half & kLargest) << kDroppedBits) + kExponentRebias);
    return half & kSign ? -magnitude : magnitude;
  }

  static Stored Encode(float value) {
    const float magnitude = std::fabs(value);
    if (magnitude < 0x1p-14f) return 0;
    const uint32_t bits =
        magnitude < 0x1p16f ? (std::bit_cast<uint32_t>(magnitude) - kExponentRebias) >> kDroppedBits : kLargest;
    return static_cast<Stored>(value < 0 ? bits | kSign : bits);
  }

  static Stored Combine(GLenum, Stored source, Stored) { return source; }
};

// Blue, green, red and alpha, each in a word of its own. These are never dithered.
template <typename ChannelType>
class WideCodec {
 public:
  explicit WideCodec(const SwColorBufferRecord& record) : colorMask_(record.context->colorBuffer->colorMask) {}

  Float4 Read(const std::byte* pixel) const {
    const auto stored = LoadUnaligned<Pixel>(pixel);
    Color color{};
    for (size_t i = 0; i < stored.size(); ++i) color[kOrder[i]] = ChannelType::Decode(stored[i]);
    return ToFloat4(color);
  }

  void Store(std::byte* pixel, Float4 color, float offset) const { Merge(pixel, color, offset, GL_COPY); }

  void Merge(std::byte* pixel, Float4 color, float, GLenum logicOp) const {
    auto stored = LoadUnaligned<Pixel>(pixel);
    for (size_t i = 0; i < stored.size(); ++i) {
      if (!colorMask_[kOrder[i]]) continue;
      stored[i] = ChannelType::Combine(logicOp, ChannelType::Encode(Lane(color, kOrder[i])), stored[i]);
    }
    StoreUnaligned(pixel, stored);
  }

 private:
  using Pixel = std::array<typename ChannelType::Stored, 4>;
  static constexpr std::array<Channel, 4> kOrder{kBlue, kGreen, kRed, kAlpha};

  ColorMask colorMask_;
};

}  // namespace zrv::gl
