// The compare words of the third generation's recorder. A call's word is the core's mixing hash of the register
// packet that the call stands for (header and every data word), so that compare and record entries of one command form
// the same word, and no two commands or argument lists share one but by chance. Every word has two bits set that no
// word the stream gives a meaning of its own (a marker, a mode word, a glEnd) has both of.
#pragma once

#include <GL/gl.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>

#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/vetch/hash.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/vetch/vetch_state.h"

namespace zrv::gl {

// Words of packets that calls stand for, for their compare words.
namespace vetch_packet {
inline constexpr uint32_t kNormal = RegistersHeader(g3::vertex_input::kNormal, 3);
inline constexpr uint32_t kPackedColor = RegistersHeader(g3::vertex_input::kPackedColor, 1);
inline constexpr uint32_t kColor3 = RegistersHeader(g3::vertex_input::kColor, 3);
inline constexpr uint32_t kColor4 = RegistersHeader(g3::vertex_input::kColor, 4);
inline constexpr uint32_t kTexCoord2 = RegistersHeader(g3::vertex_input::TexCoord(0), 2);
inline constexpr uint32_t kTexCoord3 = RegistersHeader(g3::vertex_input::TexCoord(0), 3);
inline constexpr uint32_t kTexCoord4 = RegistersHeader(g3::vertex_input::TexCoord(0), 4);
inline constexpr uint32_t kPosition2 = RegistersHeader(g3::vertex_input::kPosition2, 2);
inline constexpr uint32_t kPosition3 = RegistersHeader(g3::vertex_input::kPosition3, 3);
inline constexpr uint32_t kPosition4 = RegistersHeader(g3::vertex_input::kPosition4, 4);
static_assert(kNormal == 0x000208C4 && kColor4 == 0x00030918 && kTexCoord2 == 0x000108E8 && kPosition4 == 0x000308C0);
// A recorded primitive opens with the stream-control packet, which a walk of the recording knows by the low 12 bits
// of its header's register field; a recorded block may also open with the primitive type or a no-op of one word.
inline constexpr uint32_t kStreamControlRegister = g3::streams::kControl.index;
inline constexpr uint32_t kRecordedRegisterBits = 0xFFF;
inline constexpr uint32_t kPrimitiveType = RegistersHeader(g3::vertex_input::kPrimitiveType, 1);
inline constexpr uint32_t kNop = CommandHeader(Opcode::kNop, 1);
// Tags of the words that stand for no one packet.
inline constexpr uint32_t kBeginAttributes = 0xA7700001;  // the current values at glBegin
inline constexpr uint32_t kStreamControl = 0xA7700002;    // a draw's stream-control block
inline constexpr uint32_t kModeState = 0xA7700003;        // the primitive-mode registers
inline constexpr uint32_t kDrawBuffer = 0xA7700004;       // an array draw recorded as a vertex-buffer draw
inline constexpr uint32_t kDrawPackets = 0xA7700005;      // an array draw recorded as register packets
inline constexpr uint32_t kArrayElement = 0xA7700006;     // a glArrayElement of a fast-path format
}  // namespace vetch_packet

// The words that the stream gives a meaning of its own, beside the mode words: the core's markers and this layer's.
inline constexpr std::array<uint32_t, 6> kG3VetchOwnWords = {kG3VetchWordEnd,           kG3VetchNoAttributePatch,
                                                             kVetchMarkerGroup,         kVetchMarkerEnd,
                                                             kVetchMarkerNextRecording, kVetchMarkerInvalid};

// True for the words that no hash may take.
constexpr bool G3VetchIsReserved(uint32_t word) {
  if ((word & ~kG3VetchModeChanged) <= GL_POLYGON) return true;
  for (uint32_t own : kG3VetchOwnWords) {
    if (word == own) return true;
  }
  return false;
}

// Two bits that every hash word has set and no word with a meaning of its own has both of: a hash is kept off those
// words by one OR, without a test, at the cost of those two bits. They lie low in the word: a hash ends with a product,
// and a change to the high bits of the last word taken in (a float's sign and exponent, a packed colour's alpha)
// changes only the product's high bits, which two bits of the high byte would often hide.
inline constexpr uint32_t kG3VetchHashBits = 0x14;
static_assert([] {
  for (uint32_t mode = 0; mode <= GL_POLYGON; ++mode) {
    if ((mode & kG3VetchHashBits) == kG3VetchHashBits) return false;
  }
  for (uint32_t word : kG3VetchOwnWords) {
    if ((word & kG3VetchHashBits) == kG3VetchHashBits) return false;
  }
  return (kG3VetchModeChanged & kG3VetchHashBits) == 0;
}());

// A hash's word.
constexpr uint32_t G3VetchWordOf(uint32_t value) { return value | kG3VetchHashBits; }

// Feeds words one at a time, for words that are formed while a draw is walked.
class G3VetchWordHasher {
 public:
  constexpr void Add(uint32_t word) { hasher_.Add(word); }
  constexpr void Add(std::span<const uint32_t> words) { hasher_.Add(words); }
  void Add(float value) { hasher_.Add(std::bit_cast<uint32_t>(value)); }
  constexpr uint32_t Word() const { return G3VetchWordOf(hasher_.Value()); }

 private:
  VetchHasher hasher_;
};

constexpr uint32_t G3VetchWord(std::span<const uint32_t> words) {
  G3VetchWordHasher hasher;
  hasher.Add(words);
  return hasher.Word();
}

// The word of a packet whose header is fixed for the command, with the header's step taken once: the same word as
// G3VetchWord over the header and the data.
template <uint32_t kHeader, size_t N>
[[gnu::always_inline]] inline uint32_t G3VetchPacketWord(const std::array<uint32_t, N>& data) {
  static constexpr VetchHasher kAfterHeader = [] {
    VetchHasher hasher;
    hasher.Add(kHeader);
    return hasher;
  }();
  VetchHasher hasher = kAfterHeader;
#pragma GCC unroll 4
  for (uint32_t word : data) hasher.Add(word);
  return G3VetchWordOf(hasher.Value());
}

template <uint32_t kHeader, size_t N>
[[gnu::always_inline]] inline uint32_t G3VetchPacketWord(const std::array<float, N>& values) {
  std::array<uint32_t, N> data;
  for (size_t i = 0; i < N; ++i) data[i] = std::bit_cast<uint32_t>(values[i]);
  return G3VetchPacketWord<kHeader>(data);
}

// The packet that a call stands for: a header and up to four data words.
struct G3VetchCall {
  std::array<uint32_t, 5> words{};
  uint32_t count = 0;

  std::span<const uint32_t> Words() const { return {words.data(), count}; }
  uint32_t Word() const { return G3VetchWord(Words()); }
};

inline G3VetchCall G3VetchFloats(uint32_t header, std::span<const float> values) {
  G3VetchCall call;
  call.words[0] = header;
  for (size_t i = 0; i < values.size(); ++i) call.words[i + 1] = std::bit_cast<uint32_t>(values[i]);
  call.count = static_cast<uint32_t>(values.size() + 1);
  return call;
}

inline G3VetchCall G3VetchPackedColor(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  return {{vetch_packet::kPackedColor, red | green << 8 | blue << 16 | alpha << 24}, 2};
}

// Integer colour and normal components to floats: unsigned c as c x K1, signed c as c x K2 + K1, with the constants of
// the component's width, in double precision and then rounded.
template <typename T>
struct G3VetchScale;
template <>
struct G3VetchScale<GLbyte> {
  static constexpr uint32_t k1 = 0x3B808081, k2 = 0x3C008081;
};
template <>
struct G3VetchScale<GLubyte> : G3VetchScale<GLbyte> {};
template <>
struct G3VetchScale<GLshort> {
  static constexpr uint32_t k1 = 0x37800080, k2 = 0x38000080;
};
template <>
struct G3VetchScale<GLushort> : G3VetchScale<GLshort> {};
template <>
struct G3VetchScale<GLint> {
  static constexpr uint32_t k1 = 0x2F800004, k2 = 0x30000004;
};
template <>
struct G3VetchScale<GLuint> : G3VetchScale<GLint> {};

template <typename T>
float G3VetchComponent(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<float>(value);
  } else {
    const double k1 = std::bit_cast<float>(G3VetchScale<T>::k1);
    const double k2 = std::bit_cast<float>(G3VetchScale<T>::k2);
    const double v = static_cast<double>(value);
    return static_cast<float>(std::is_signed_v<T> ? v * k2 + k1 : v * k1);
  }
}

}  // namespace zrv::gl
