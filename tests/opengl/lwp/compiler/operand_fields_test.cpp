// IL operands set the selects, negation, absolute value, clamp and write marks of the instruction that translates
// them, combined with the components an expansion pushes.
#include <gtest/gtest.h>

#include <vector>

#include "opengl/lwp/compiler/operand_fields.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

// Set in an operand's register word when the case supplies a modifier word. The cases that leave
// it out pass 0 as the second word and expect the defaults.
constexpr uint32_t kModifier = IlHasModifier::Encode(true);
using Components = std::array<uint32_t, 4>;

class OperandFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    instruction = CreateInstruction(memory.Memory(), counters, ADD_V);
    ASSERT_NE(instruction, nullptr);
  }
  void TearDown() override { memory.Memory().Delete(instruction); }

  // Pushes in list order, so the last element of the list ends on top. Each push must succeed,
  // since a refused one would change which components the operand code pops.
  IlComponentStack Stack(std::vector<uint32_t> components) {
    IlComponentStack stack;
    for (uint32_t c : components) EXPECT_TRUE(stack.Push(c));
    return stack;
  }

  CountingMemory memory;
  IrCounters counters;
  IrInstruction* instruction = nullptr;
};

TEST_F(OperandFieldsTest, SourceSelectsComeFromTheOperandThroughTheStack) {
  struct Case {
    const char* what;
    uint32_t modifier;  // 0: no modifier word
    std::vector<uint32_t> pushed;
    Components expected;
  };
  // The lowest nibble belongs to x: 0x0123 gives x 3, y 2, z 1, w 0. Stack entries index that
  // swizzle, and the top one belongs to w: pushing 3 3 3 3 over 0x1111 reads nibble 3 four times
  // and gives 1. With six entries the top four choose and the other two must still be gone
  // afterwards. In 0x6767 the codes 7 and 6 come out as selects 0 and 1.
  const std::vector<Case> cases{
      {"no modifier", 0, {}, {0, 1, 2, 3}},
      {"swizzle", 0x0123, {}, {3, 2, 1, 0}},
      {"a scalar source reads w of the swizzle", kIlIdentitySwizzle, {3, 3, 3, 3}, {3, 3, 3, 3}},
      {"a scalar source of y y y y", 0x1111, {3, 3, 3, 3}, {1, 1, 1, 1}},
      {"pushed in x y z w order read back in order", 0x0123, {0, 1, 2, 3}, {3, 2, 1, 0}},
      {"the four on top choose", kIlIdentitySwizzle, {3, 3, 0, 1, 2, 0}, {0, 1, 2, 0}},
      {"y and x again", 0x6767, {}, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IlOperand source{IlRegisterWord(kIlConstant, 0) | (c.modifier != 0 ? kModifier : 0), c.modifier};
    IlComponentStack stack = Stack(c.pushed);
    LwpApplySourceSelect(&stack, &source, 2, instruction);
    EXPECT_EQ(instruction->component[2], c.expected);
    EXPECT_TRUE(stack.Empty());
  }
  // With neither a stack nor an operand the source gets the identity select.
  LwpApplySourceSelect(nullptr, nullptr, 1, instruction);
  EXPECT_EQ(instruction->component[1], (Components{0, 1, 2, 3}));
}

TEST_F(OperandFieldsTest, OnlyWholeNegationAndAbsoluteValueReachTheInstruction) {
  const IlOperand all{kModifier, kIlIdentitySwizzle | kIlNegateAll | IlAbsolute::Encode(true)};
  // 0x0808 sets the top bit in two of the four nibbles, which is a partial negation, so the
  // instruction's single negate mark for this source stays 0.
  const IlOperand some{kModifier, kIlIdentitySwizzle | 0x0808};
  LwpApplySourceSelect(nullptr, &all, 1, instruction);
  LwpApplySourceSelect(nullptr, &some, 2, instruction);
  EXPECT_EQ(instruction->negate[1], 1);
  EXPECT_EQ(instruction->absolute[1], 1);
  EXPECT_EQ(instruction->negate[2], 0);
  EXPECT_EQ(instruction->absolute[2], 0);
}

TEST_F(OperandFieldsTest, WriteMasksComeFromTheModesAndTheStack) {
  struct Case {
    const char* what;
    uint32_t modifier;
    std::vector<uint32_t> excluded;
    Components expected;
    bool clamp;
  };
  // Two bits per component, x lowest: 0b01'01'00'01 holds 00 for y and masks it alone. The stack
  // lists components to mask on top of that, so 2 and 3 mask z and w although the modifier writes
  // all four. Codes 10 and 11 leave the mark as it was.
  const std::vector<Case> cases{
      {"no modifier", 0, {}, {kWritten, kWritten, kWritten, kWritten}, false},
      {"y not written", 0b01'01'00'01, {}, {kWritten, kMasked, kWritten, kWritten}, false},
      {"stack masks z and w",
       kIlWriteAll | IlClamp::Encode(true),
       {2, 3},
       {kWritten, kWritten, kMasked, kMasked},
       true},
      {"forced components keep their marks", 0b00'11'10'01, {}, {kWritten, kMasked, kMasked, kMasked}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One instruction serves all cases, so marks and clamp are reset here. The mixed start shows
    // both directions: y and z begin masked and must become written by default, while w begins
    // written and must become masked by code 00.
    instruction->component[0] = {kWritten, kMasked, kMasked, kWritten};
    instruction->SetClamp(false);
    const IlOperand destination{IlRegisterWord(kIlTemporary, 0) | (c.modifier != 0 ? kModifier : 0), c.modifier};
    IlComponentStack stack = Stack(c.excluded);
    LwpApplyWriteMask(&stack, &destination, instruction);
    EXPECT_EQ(instruction->component[0], c.expected);
    EXPECT_EQ(instruction->clamp, c.clamp);
    EXPECT_TRUE(stack.Empty());
  }
}

}  // namespace
}  // namespace zrv::gl
