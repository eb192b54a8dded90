// The compare word of a recorded call: a hash of every word that the call put into the recording, its headers
// included. Each step is a bijection both of the running value and of the word taken in, so no word's bits are lost.
#pragma once

#include <bit>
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

class VetchHasher {
 public:
  constexpr void Add(uint32_t word) { value_ = (std::rotl(value_, 5) ^ word) * 0x9E3779B1u; }
  constexpr void Add(std::span<const uint32_t> words) {
    for (uint32_t word : words) Add(word);
  }
  constexpr uint32_t Word() const { return VetchRemapReserved(value_); }

 private:
  uint32_t value_ = 0x6A09E667;
};

constexpr uint32_t VetchHash(std::span<const uint32_t> words) {
  VetchHasher hasher;
  hasher.Add(words);
  return hasher.Word();
}

}  // namespace zrv::gl
