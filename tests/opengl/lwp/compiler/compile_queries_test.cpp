// The compiler's questions to the state set it links against, and the temporary number of an operand.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "opengl/lwp/compiler/compile_queries.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/lwp/library/state_set.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

// The state set only points at the vector's storage, so a test writes through words and the
// queries see it at once. The vector must not be resized after construction, or set.words would
// dangle. All words start at zero.
class CompileQueriesTest : public ::testing::Test {
 protected:
  CompileQueriesTest() { set.words = words.data(); }
  // Stores the float's bit pattern; a plain assignment would convert the value, turning 0.25 into
  // 0.
  void Float(uint32_t word, float value) { words[word] = std::bit_cast<uint32_t>(value); }

  std::vector<uint32_t> words = std::vector<uint32_t>(LWP_STATE_WORD_COUNT);
  LwpStateSet set{};
};

TEST_F(CompileQueriesTest, FogIsOnWhenEnabledWithAModeAndTheClearedWordZero) {
  struct Case {
    uint32_t enable, mode, cleared, expected;
  };
  // The last three cases each break one of the three conditions and leave the other two satisfied.
  for (const Case& c : {Case{1, 1, 0, 1}, Case{1, 3, 0, 1}, Case{1, 1, 1, 0}, Case{0, 1, 0, 0}, Case{1, 0, 0, 0}}) {
    words[128] = c.enable;
    words[137] = c.mode;
    words[133] = c.cleared;
    EXPECT_EQ(LwpFogQuery(set), c.expected) << c.enable << c.mode << c.cleared;
  }
  // The last case above left fog off, yet the result is 1, as it is for a null set: this answer
  // does not follow the fog state.
  EXPECT_EQ(zrvQFE(&set), 1);
  EXPECT_EQ(zrvQFE(nullptr), 1);
}

TEST_F(CompileQueriesTest, FogColourHasAlphaOne) {
  Float(130, 0.25f);
  Float(131, 0.5f);
  Float(132, 0.75f);
  Float(133, 0.0f);
  Float(134, 7.0f);  // whatever follows the colour
  std::array<float, 4> color{};
  // Alpha comes from the query, not from the state: the words after blue hold 0 and 7, and neither
  // appears in the result.
  EXPECT_EQ(LwpFogColorQuery(set, color), 1u);
  EXPECT_EQ(color, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(CompileQueriesTest, ReadsEachTextureUnitsOwnWords) {
  // Unit 2's group starts at word 154 + 66.
  for (uint32_t c = 0; c < 4; ++c) Float(154 + 66 + 11 + c, 0.1f * float(c + 1));
  // Groups are 33 words apart, so unit 2 starts at 154 + 66 = 220. Within a group the border
  // colour is at offsets 11 to 14, the texture type at 22 and the three wrap modes at 26 to 28.
  words[154 + 66 + 22] = 3;
  words[154 + 66 + 26] = 0;
  words[154 + 66 + 27] = 0;
  words[154 + 66 + 28] = 6;
  words[154 + 99 + 27] = 6;  // unit 3's t
  words[154 + 33 + 22] = 2;  // unit 1 is no cube
  std::array<float, 4> border{};
  ASSERT_TRUE(LwpBorderColorQuery(set, 2, border));
  EXPECT_EQ(border, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
  std::array<uint32_t, 3> modes{};
  ASSERT_TRUE(LwpWrapModesQuery(set, 2, modes));
  EXPECT_EQ(modes, (std::array<uint32_t, 3>{0, 0, 6}));
  uint32_t type = 0;
  ASSERT_TRUE(LwpTextureTypeQuery(set, 2, type));
  EXPECT_EQ(type, 3u);
  // One axis is enough: unit 2 has mode 6 only in its third wrap word, unit 3 only in its second.
  EXPECT_EQ((std::vector<bool>{LwpBorderWrapQuery(set, 1), LwpBorderWrapQuery(set, 2), LwpBorderWrapQuery(set, 3)}),
            (std::vector<bool>{false, true, true}));
  EXPECT_EQ((std::vector<bool>{LwpIsCubeTexture(set, 1), LwpIsCubeTexture(set, 2), LwpIsCubeTexture(set, 3)}),
            (std::vector<bool>{false, true, false}));
  // The last unit's words end inside the state set; a unit past it is refused and leaves the outputs alone.
  words[154 + 23 * 33 + 28] = 6;
  // Unit 23 starts at 154 + 759 = 913, so the word set here is 941.
  EXPECT_TRUE(LwpBorderWrapQuery(set, 23));
  type = 9;
  EXPECT_FALSE(LwpTextureTypeQuery(set, 24, type));
  EXPECT_EQ(type, 9u);
  EXPECT_FALSE(LwpBorderColorQuery(set, 24, border) || LwpWrapModesQuery(set, 24, modes) ||
               LwpBorderWrapQuery(set, 24) || LwpIsCubeTexture(set, 24));
}

TEST_F(CompileQueriesTest, ReadsAnyStateWordAsANumber) {
  words[154 + 26] = 6;
  float value = 0;
  // The word is converted by value, so integer 6 reads as 6.0f; its bits are not reinterpreted as
  // a float.
  ASSERT_TRUE(LwpStateWordQuery(set, 154 + 26, value));
  EXPECT_EQ(value, 6.0f);
  words[LWP_STATE_WORD_COUNT - 1] = 2;
  ASSERT_TRUE(LwpStateWordQuery(set, LWP_STATE_WORD_COUNT - 1, value));
  EXPECT_EQ(value, 2.0f);
  EXPECT_FALSE(LwpStateWordQuery(set, LWP_STATE_WORD_COUNT, value));
}

TEST_F(IrTest, OperandTemporaryNumberNamesOnlyTemporaries) {
  IrBlock* block = Block();
  IrInstruction* add = Emit(block, ADD_V, {kFileR, -3}, {{kFileC, 0}, {kFileV, 2}});
  // Operand 0 is the destination and the sources follow from 1. The kFileV operand has a number of
  // its own just as the kFileR one does, while -1 stands for both a constant and an absent
  // operand.
  EXPECT_EQ(OperandTemporaryNumber(*add, 0), add->registerObject[0]->copyNumber);
  EXPECT_GT(OperandTemporaryNumber(*add, 0), 0);
  EXPECT_EQ(OperandTemporaryNumber(*add, 1), -1);
  EXPECT_EQ(OperandTemporaryNumber(*add, 2), add->registerObject[2]->copyNumber);
  EXPECT_NE(OperandTemporaryNumber(*add, 2), OperandTemporaryNumber(*add, 0));
  EXPECT_EQ(OperandTemporaryNumber(*add, 3), -1);  // no operand
}

}  // namespace
}  // namespace zrv::gl
