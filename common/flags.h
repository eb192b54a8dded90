// Sets of flags: a typed one over a scoped enumeration of masks, and helpers for plain words.
#pragma once

#include <concepts>
#include <type_traits>

namespace zrv {

// Has the size and layout of the enumeration's underlying integer, so it may stand in a wire record.
template <typename Enum>
requires std::is_enum_v<Enum>
class Flags {
 public:
  using Word = std::underlying_type_t<Enum>;

  constexpr Flags() = default;
  template <std::same_as<Enum>... More>
  constexpr Flags(Enum first, More... more) : word_((static_cast<Word>(first) | ... | static_cast<Word>(more))) {}

  static constexpr Flags FromWord(Word word) { return static_cast<Enum>(word); }
  constexpr Word ToWord() const { return word_; }

  constexpr bool Empty() const { return word_ == 0; }
  constexpr bool Any(Flags flags) const { return (word_ & flags.word_) != 0; }
  constexpr bool All(Flags flags) const { return (word_ & flags.word_) == flags.word_; }
  constexpr bool Has(Enum flag) const { return Any(flag); }

  constexpr void Set(Flags flags, bool on = true) { word_ = on ? word_ | flags.word_ : word_ & ~flags.word_; }
  constexpr void Clear(Flags flags) { Set(flags, false); }

  constexpr Flags& operator|=(Flags flags) { return *this = *this | flags; }
  friend constexpr Flags operator|(Flags a, Flags b) { return FromWord(a.word_ | b.word_); }
  friend constexpr Flags operator&(Flags a, Flags b) { return FromWord(a.word_ & b.word_); }
  friend constexpr bool operator==(Flags, Flags) = default;

 private:
  Word word_ = 0;
};

template <std::integral Word>
constexpr void SetBits(Word& word, std::type_identity_t<Word> mask, bool on) {
  word = on ? word | mask : word & ~mask;
}

template <std::integral Word>
constexpr bool HasAllBits(Word word, std::type_identity_t<Word> mask) {
  return (word & mask) == mask;
}

template <typename Enum>
constexpr std::underlying_type_t<Enum> ToUnderlying(Enum value) {
  return static_cast<std::underlying_type_t<Enum>>(value);
}

}  // namespace zrv
