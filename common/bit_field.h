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

// A register whose word has the type RegisterWord<Tag>. A store that keeps the words of many registers side by side,
// indexed by register, hands out this one's as that type, or in place as a RegisterWordRef<Tag>.
template <typename Tag>
struct TypedRegister : Register {
  explicit constexpr TypedRegister(uint32_t dwordIndex) : Register{dwordIndex} {}
};

// The word of a typed register where a store of bare words keeps it: only its own fields set it, and a word of its type
// replaces it whole.
template <typename Tag>
class RegisterWordRef {
 public:
  explicit constexpr RegisterWordRef(uint32_t& bits) : bits_(bits) {}

  constexpr operator RegisterWord<Tag>() const { return {bits_}; }
  constexpr const RegisterWordRef& operator=(RegisterWord<Tag> word) const {
    bits_ = word.bits;
    return *this;
  }
  constexpr uint32_t& Bits() const { return bits_; }

 private:
  uint32_t& bits_;
};

// A field of the word of the register that Tag stands for. Encode and kMask still give the bare bits, for a word that
// is built whole where it is written.
template <typename Tag, unsigned High, unsigned Low, typename T = uint32_t>
struct WordField : BitField<High, Low, T> {
  using Plain = BitField<High, Low, T>;

  static constexpr T Get(RegisterWord<Tag> word) { return Plain::Get(word.bits); }
  static constexpr RegisterWord<Tag> With(RegisterWord<Tag> word, T value) { return {Plain::With(word.bits, value)}; }
  static constexpr void Set(RegisterWord<Tag>& word, T value) { Plain::Set(word.bits, value); }
  static constexpr void Set(RegisterWordRef<Tag> word, T value) { Plain::Set(word.Bits(), value); }
};

template <typename Tag, unsigned N>
using WordBit = WordField<Tag, N, N, bool>;

}  // namespace zrv
