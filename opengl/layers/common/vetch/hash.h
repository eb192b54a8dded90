// The compare word of a recorded call: a hash of every word that the call put into the recording, its headers
// included. Each step is a bijection both of the running value and of the word taken in, so no word's bits are lost.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "opengl/layers/common/vetch/recording.h"

namespace zrv::gl {

// The words of a glBegin: this tag in the high bits, then the variant and the word that opens the primitive.
inline constexpr uint32_t kVetchBeginTag = 0x5EC00000;
inline constexpr uint32_t kVetchBeginTagMask = 0xFFF00000;

constexpr bool IsVetchBeginWord(uint32_t word) { return (word & kVetchBeginTagMask) == kVetchBeginTag; }
constexpr uint32_t VetchBeginWord(uint32_t variant, uint32_t opening) {
  return kVetchBeginTag | variant << 16 | (opening & 0xFFFF);
}
constexpr bool IsVetchPrefixBegin(uint32_t word) { return (word >> 16 & 0xF) != 0; }

constexpr bool IsVetchMarker(uint32_t word) {
  return word == kVetchMarkerNextRecording || word == kVetchMarkerGroup || word == kVetchMarkerEnd ||
         word == kVetchMarkerInvalid;
}

// A hash that fell on a word with a meaning of its own is moved off it, so that data is never read as a marker.
constexpr uint32_t VetchRemapReserved(uint32_t word) {
  if (IsVetchBeginWord(word)) return word ^ 0x00100000;
  if (IsVetchMarker(word) || word == kVetchEndWord) return word ^ 0x80000000;
  return word;
}

// The high bytes of every word that the stream keeps for a meaning of its own, the core's and the layers' (mode words,
// glEnd words, the no-patch word): a hash with any other high byte, as almost all have, is its own word.
inline constexpr std::array<bool, 256> kVetchReservedHighBytes = [] {
  std::array<bool, 256> bytes{};
  for (uint32_t byte : {0x00, 0x08, 0x13, 0x5E, 0x80, 0xDE, 0xEA, 0xEB}) bytes[byte] = true;
  return bytes;
}();
constexpr bool VetchMayBeReserved(uint32_t word) { return kVetchReservedHighBytes[word >> 24]; }
static_assert(VetchMayBeReserved(kVetchBeginTag) && VetchMayBeReserved(kVetchBeginTag | ~kVetchBeginTagMask) &&
              VetchMayBeReserved(kVetchMarkerNextRecording) && VetchMayBeReserved(kVetchMarkerGroup) &&
              VetchMayBeReserved(kVetchMarkerEnd) && VetchMayBeReserved(kVetchMarkerInvalid) &&
              VetchMayBeReserved(kVetchEndWord));

// The running value is twice as wide as a word, and each word goes into its low half before the product, whose high
// half is the hash. A change to a word reaches the high half through the carries of the product, spread over it by the
// data, so the next word cannot take it back: with a running value of one word, a change to its top bit moves to one
// fixed bit of the next step, and one bit of the next word undoes it.
class VetchHasher {
 public:
  constexpr void Add(uint32_t word) { value_ = (value_ ^ word) * 0x9E3779B97F4A7C15u; }
  constexpr void Add(std::span<const uint32_t> words) {
    for (uint32_t word : words) Add(word);
  }
  // The hash before any word is moved off a reserved value.
  constexpr uint32_t Value() const { return static_cast<uint32_t>(value_ >> 32); }
  constexpr uint32_t Word() const { return VetchMayBeReserved(Value()) ? VetchRemapReserved(Value()) : Value(); }

 private:
  uint64_t value_ = 0x6A09E667F3BCC908u;
};

constexpr uint32_t VetchHash(std::span<const uint32_t> words) {
  VetchHasher hasher;
  hasher.Add(words);
  return hasher.Word();
}

}  // namespace zrv::gl
