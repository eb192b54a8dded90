// The card's own reading of its register words and memory: bit fields, alignment and words at any byte address. The
// card shares none of this with the drivers, so that a mistake in their field names or helpers shows in a test instead
// of cancelling itself out.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace sim {

// Bits high down to low of a word.
constexpr uint32_t Field(uint32_t word, int high, int low) { return word >> low & ((2u << (high - low)) - 1); }
constexpr bool Flag(uint32_t word, int bit) { return (word >> bit & 1) != 0; }

// A field named once, for the registers of the card's devices: bits High down to Low, holding a T.
template <unsigned High, unsigned Low, typename T = uint32_t>
requires(Low <= High && High < 32) struct CardField {
  static constexpr uint32_t kMax = static_cast<uint32_t>((uint64_t{1} << (High - Low + 1)) - 1);

  static constexpr T Get(uint32_t word) { return static_cast<T>(Field(word, High, Low)); }
  static constexpr uint32_t Encode(T value) { return (static_cast<uint32_t>(value) & kMax) << Low; }
  static constexpr uint32_t With(uint32_t word, T value) { return (word & ~(kMax << Low)) | Encode(value); }
  static constexpr void Set(uint32_t& word, T value) { word = With(word, value); }
};

template <unsigned N>
using CardBit = CardField<N, N, bool>;

// The alignment is a power of two.
template <typename T, typename Alignment>
requires std::is_integral_v<T> && std::is_integral_v<Alignment>
constexpr T RoundDown(T value, Alignment alignment) { return value - (value & static_cast<T>(alignment - 1)); }

template <typename T>
requires std::is_trivially_copyable_v<T> T ReadBytes(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

template <typename T>
requires std::is_trivially_copyable_v<T>
void WriteBytes(void* destination, T value) { std::memcpy(destination, &value, sizeof value); }

}  // namespace sim
