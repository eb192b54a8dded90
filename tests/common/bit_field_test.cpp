/*
 * Checks that a register word takes only the fields declared for it, and that setting one field
 * leaves the other bits alone. Two tags stand for two registers, and the same fields are tried on
 * a word of their own and on a reference into an array of bare integers.
 */
#include "common/bit_field.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zrv {
namespace {

namespace stencil_word {
// Declared but never defined: the tag serves only as a type that keeps this register's fields
// apart from the other register's.
struct Tag;
using Word = RegisterWord<Tag>;
using Function = WordField<Tag, 14, 12>;
using Enabled = WordBit<Tag, 7>;
}  // namespace stencil_word

namespace blend_word {
struct Tag;
using Word = RegisterWord<Tag>;
using Enabled = WordBit<Tag, 0>;
}  // namespace blend_word

template <typename Field, typename Word>
concept SetsWord = requires(Word& word) {
  // The empty braces let one check serve a numeric field and a one-bit field alike.
  Field::Set(word, {});
};

TEST(RegisterWords, TakeOnlyTheirOwnFields) {
  static_assert(SetsWord<stencil_word::Enabled, stencil_word::Word>);
  static_assert(!SetsWord<blend_word::Enabled, stencil_word::Word>);
  static_assert(!SetsWord<stencil_word::Enabled, uint32_t>);

  stencil_word::Word word;
  stencil_word::Function::Set(word, 0xF);  // Wider than the field: the upper bit is lost.
  stencil_word::Enabled::Set(word, true);
  EXPECT_EQ(word.bits, 0x7080u);
  EXPECT_EQ(stencil_word::Function::Get(word), 7u);
  EXPECT_EQ(stencil_word::Enabled::With(word, false).bits, 0x7000u);
}

TEST(RegisterWords, HaveTheLayoutOfTheBareWord) {
  static_assert(sizeof(stencil_word::Word) == sizeof(uint32_t) && alignof(stencil_word::Word) == alignof(uint32_t));
  stencil_word::Word word;
  stencil_word::Enabled::Set(word, true);
  uint32_t bare = 0;
  std::memcpy(&bare, &word, sizeof bare);
  EXPECT_EQ(bare, stencil_word::Enabled::kMask);
}

TEST(RegisterWords, InAStoreOfBareWordsTakeOnlyTheirOwnFields) {
  using StencilRef = RegisterWordRef<stencil_word::Tag>;
  static_assert(SetsWord<stencil_word::Function, StencilRef>);
  static_assert(!SetsWord<blend_word::Enabled, StencilRef>);

  uint32_t words[3] = {0xAAAAAAAA, 0x00000001, 0x55555555};
  StencilRef word{words[1]};
  stencil_word::Function::Set(word, 5);
  stencil_word::Enabled::Set(word, true);
  // 5 << 12 gives 0x5000 and bit 7 gives 0x80; the 1 that the word held before survives both.
  EXPECT_EQ(words[1], 0x5081u);
  EXPECT_EQ(stencil_word::Function::Get(word), 5u);
  EXPECT_EQ(words[0], 0xAAAAAAAAu);
  EXPECT_EQ(words[2], 0x55555555u);

  word = stencil_word::Enabled::With(word, false);
  EXPECT_EQ(words[1], 0x5001u);
  // Assigning a whole word also clears bit 0, which neither stencil field covers.
  word = stencil_word::Word{};
  EXPECT_EQ(words[1], 0u);
}

}  // namespace
}  // namespace zrv
