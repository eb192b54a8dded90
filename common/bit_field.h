// Names for registers and for the fields of a 32-bit word.
#pragma once

#include <cstdint>

namespace zrv {

// A chip register, by its dword index in the register aperture.
struct Register {
  uint32_t index;

  constexpr uint32_t ByteOffset() const { return index * 4; }

  constexpr Register operator+(uint32_t dwords) const { return {index + dwords}; }
  constexpr bool operator==(const Register&) const = default;
};

// Bits High..Low of a word, holding a T. A value too wide for the field loses its upper bits.
template <unsigned High, unsigned Low, typename T = uint32_t>
requires(Low <= High && High < 32) struct BitField {
  static constexpr unsigned kShift = Low;
  static constexpr uint32_t kMax = ~0u >> (31 - (High - Low));
  static constexpr uint32_t kMask = kMax << Low;

  static constexpr uint32_t Encode(T value) { return (static_cast<uint32_t>(value) & kMax) << Low; }
  static constexpr T Get(uint32_t word) { return static_cast<T>((word & kMask) >> Low); }
  static constexpr uint32_t With(uint32_t word, T value) { return (word & ~kMask) | Encode(value); }
  static constexpr void Set(uint32_t& word, T value) { word = With(word, value); }
};

template <unsigned N>
using Bit = BitField<N, N, bool>;

// The word of one register, kept apart from every other: only the fields named for its Tag read or set it. It has the
// layout of the bare word, so it goes into a packet as it is.
template <typename Tag>
struct RegisterWord {
  uint32_t bits = 0;

  constexpr bool operator==(const RegisterWord&) const = default;
};

// A field of the word of the register that Tag stands for. Encode and kMask still give the bare bits, for a word that
// is built whole where it is written.
template <typename Tag, unsigned High, unsigned Low, typename T = uint32_t>
struct WordField : BitField<High, Low, T> {
  using Plain = BitField<High, Low, T>;

  static constexpr T Get(RegisterWord<Tag> word) { return Plain::Get(word.bits); }
  static constexpr RegisterWord<Tag> With(RegisterWord<Tag> word, T value) { return {Plain::With(word.bits, value)}; }
  static constexpr void Set(RegisterWord<Tag>& word, T value) { Plain::Set(word.bits, value); }
};

template <typename Tag, unsigned N>
using WordBit = WordField<Tag, N, N, bool>;

}  // namespace zrv
