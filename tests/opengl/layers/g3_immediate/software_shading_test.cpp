// The interpreter of compiled vertex shaders: operands, destinations and the instructions that end a vertex.
#include <gmock/gmock.h>

#include <cmath>

#include "opengl/layers/g3/programs/compiled_vertex_shader.h"
#include "opengl/layers/g3/software/shading.h"
#include "opengl/shading/fixed/engine_instruction.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;

// An operand word: file, index, the selects of x, y, z and w, and the lanes negated.
uint32_t Operand(uint32_t file, uint32_t index, std::array<uint32_t, 4> select = {0, 1, 2, 3}, uint32_t negate = 0) {
  // The default selects are the identity, so a plain call reads x, y, z and w in place, while {3,
  // 2, 1, 0} reverses them. Each pass of the loop replaces one lane's select and leaves the other
  // bits alone.
  uint32_t word = VeSrcType::Encode(file) | VeSrcIndex::Encode(index) | VeNegateMask::Encode(negate);
  for (uint32_t lane = 0; lane < 4; ++lane) word = VeWithSelect(word, lane, select[lane]);
  return word;
}

// Bit 0 of the mask stands for x and bit 3 for w, so 0b0101 writes x and z. The default writes all
// four lanes.
uint32_t Control(VeOpcode opcode, uint32_t file, uint32_t index, uint32_t mask = 0xF) {
  return VeOpcodeByte::Encode(opcode) | VeDstType::Encode(file) | VeDstIndex::Encode(index) | VeWriteMask::Encode(mask);
}

// The registers point into the arrays beside them, so a test sets up and checks the arrays
// directly, and what one run writes is still there for the next.
class Interpreter : public ::testing::Test {
 protected:
  // The checks here are expectations because an assertion that returns early does not compile in a
  // function with a result. The result is the interpreter's own: false when an instruction ended
  // the vertex.
  bool Run(std::initializer_list<VertexEngineInstruction> program) {
    EXPECT_TRUE(compiled.code.Allocate(program.size()));
    std::copy(program.begin(), program.end(), compiled.code.begin());
    compiled.instructionCount = static_cast<uint32_t>(program.size());
    return G3VsRunProgram(compiled, registers);
  }

  CompiledVertexShader compiled;
  std::array<Vec4, 4> inputs{Vec4{1, 2, 3, 4}, Vec4{10, 20, 30, 40}};
  std::array<Vec4, 4> temporaries{};
  // The registers count only three of the four slots, so index 3 is already outside the constants.
  std::array<Vec4, 4> constants{Vec4{5, 6, 7, 8}, Vec4{-1, -2, -3, -4}, Vec4{0.5f, 0.25f, 0, 0}};
  std::array<Vec4, 8> outputs{};
  G3VsRegisters registers{inputs.data(), 4, temporaries.data(), 4, constants.data(), 3, {}, outputs.data(), 8};
};

TEST_F(Interpreter, OperandsSelectNegateAndReadConstants) {
  EXPECT_THAT(G3VsFetchOperand(registers, Operand(kVeSrcInput, 0, {3, 2, 1, 0})), ElementsAre(4, 3, 2, 1));
  // Selects 4 to 7 read fixed values instead of lanes: 4 is 0, 5 is 1, and 6 and 7 are 0. The
  // signs are checked with signbit because -0 compares equal to 0.
  const Vec4 selected = G3VsFetchOperand(registers, Operand(kVeSrcConstant, 0, {4, 5, 6, 7}, 0xF));
  EXPECT_TRUE(std::signbit(selected[0])) << "a negated 0 is -0";
  EXPECT_EQ(selected[1], -1.0f);
  EXPECT_FALSE(std::signbit(selected[2])) << "selects 6 and 7 read +0 whatever the negation";
  EXPECT_FALSE(std::signbit(selected[3]));
  EXPECT_THAT(G3VsFetchOperand(registers, 7 | VeSrcIndex::Encode(0)), ElementsAre(0, 0, 0, 0)) << "no such file";
}

TEST_F(Interpreter, RelativeConstantsMoveByTheTruncatedAddressAndReadZerosOutside) {
  const auto relative = [](uint32_t index, uint32_t component) {
    return Operand(kVeSrcConstant, index) | VeSrcRelative::kMask | VeRelativeComponent::Encode(component);
  };
  // Truncation goes towards zero: -1.7 becomes -1, so index 2 reads constant 1, where rounding
  // down would read constant 0. Likewise 1.9 becomes 1, so index 1 reads constant 2.
  registers.address = {-1.7f, 1.9f, 5, -3};
  EXPECT_THAT(G3VsFetchOperand(registers, relative(2, 0)), ElementsAre(-1, -2, -3, -4));
  EXPECT_THAT(G3VsFetchOperand(registers, relative(1, 1)), ElementsAre(0.5f, 0.25f, 0, 0));
  // 0 + 5 lies past the last constant, and 2 - 3 in the next line lies before the first.
  EXPECT_THAT(G3VsFetchOperand(registers, relative(0, 2)), ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(G3VsFetchOperand(registers, relative(2, 3)), ElementsAre(0, 0, 0, 0));
}

TEST_F(Interpreter, DestinationsTakeTheirMaskedAndReplicatedLanes) {
  // Values other than zero show that the empty mask leaves the register alone rather than clearing
  // it.
  temporaries[0] = {9, 9, 9, 9};
  ASSERT_TRUE(Run({
      {Control(VE_ADD, kVeDstTemporary, 0, 0), {Operand(kVeSrcInput, 0), Operand(kVeSrcInput, 1), 0}},
      {Control(VE_ADD, kVeDstTemporary, 1, 0b0101), {Operand(kVeSrcInput, 0), Operand(kVeSrcInput, 1), 0}},
      {Control(VE_MULTIPLY, kVeDstReplicatedOutput, 2), {Operand(kVeSrcInput, 0), Operand(kVeSrcConstant, 0), 0}},
      // Without an operation, the last result is written again.
      {Control(VECTOR_NO_OP, kVeDstOutput, 3), {0, 0, 0}},
  }));
  EXPECT_THAT(temporaries[0], ElementsAre(9, 9, 9, 9)) << "a mask of 0 writes nothing";
  // The sum is {11, 22, 33, 44}; y and w keep the zeros they started with.
  EXPECT_THAT(temporaries[1], ElementsAre(11, 0, 33, 0));
  // The product is {5, 12, 21, 32}, and a replicated output takes its x in every lane. The next
  // check shows that the whole product, not the replicated value, is what a later instruction
  // writes again.
  EXPECT_THAT(outputs[2], ElementsAre(5, 5, 5, 5));
  EXPECT_THAT(outputs[3], ElementsAre(5, 12, 21, 32));
}

TEST_F(Interpreter, AnInstructionWithoutAnOperationEndsTheVertex) {
  // The addition after the unknown opcode would leave {2, 4, 6, 8} in output 1, so the zeros there
  // prove that it did not run.
  EXPECT_FALSE(Run({
      {Control(static_cast<VeOpcode>(0x3F), kVeDstOutput, 0), {Operand(kVeSrcInput, 0), 0, 0}},
      {Control(VE_ADD, kVeDstOutput, 1), {Operand(kVeSrcInput, 0), Operand(kVeSrcInput, 0), 0}},
  }));
  EXPECT_THAT(outputs[1], ElementsAre(0, 0, 0, 0));
  // 1 + 4 + 9 + 16 = 30, and the scalar result fills all four lanes.
  EXPECT_TRUE(Run({{Control(VE_DOT_PRODUCT, kVeDstOutput, 1), {Operand(kVeSrcInput, 0), Operand(kVeSrcInput, 0), 0}}}));
  EXPECT_THAT(outputs[1], ElementsAre(30, 30, 30, 30));
}

}  // namespace
}  // namespace zrv::test
