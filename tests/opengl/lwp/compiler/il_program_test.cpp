// The operand words of an IL program as the compiler reads and rewrites them, the register file of every IL register
// type, and the opcode table against the instructions its direct rows make.
#include <gtest/gtest.h>

#include <vector>

#include "opengl/lwp/compiler/il_program.h"
#include "tests/opengl/lwp/compiler/ir_fixture.h"

namespace zrv::gl {
namespace {

constexpr uint32_t WithModifierBit() { return IlHasModifier::Encode(true); }

TEST(IlProgramTest, OpcodeFieldsPastTheTableReadAsOpcodeZero) {
  EXPECT_EQ(IlOpcodeOf(IlOpcodeWord(IL_MOV, 0xABC)), uint32_t{IL_MOV});
  EXPECT_EQ(IlOpcodeOf(88), 88u);
  for (uint32_t field : {89u, 142u, 0xFFFFu}) EXPECT_EQ(IlOpcodeOf(field | 0x0FFF0000), 0u) << field;
  EXPECT_EQ(&OpcodeInfo(0xFFFF), &kIlOpcodeInfo[0]);
}

TEST(IlProgramTest, MapsEveryRegisterTypeToItsFile) {
  const std::vector<std::pair<uint32_t, IrFile>> expected{
      {0, kFileB},     {1, kFileC},     {2, kFileI},     {3, kFileA},     {4, kFileR},
      {5, kFileV},     {6, kFileES},    {7, kFileNone},  {8, kFileEP},    {9, kFileINT},
      {10, kFileSNT},  {11, kFileFOG},  {12, kFileTEX},  {13, kFileEC},   {14, kFileEZ},
      {15, kFileNone}, {16, kFileNone}, {17, kFileNone}, {18, kFileNone}, {19, kFileNone},
      {20, kFileCL0},  {21, kFileCL1},  {22, kFileNone}, {23, kFileNone}, {63, kFileNone}};
  for (auto [type, file] : expected) {
    EXPECT_EQ(IlRegisterFile(type), file) << kIlRegisterTypeNames[type < 23 ? type : 22];
  }
  EXPECT_EQ(kIlRegisterTypeNames[kIlTemporary], "IL_REGTYPE_TEMP");
  EXPECT_EQ(kIlRegisterTypeNames[kIlFace], "IL_REGTYPE_FACE");
}

TEST(IlProgramTest, ReadsOperandWords) {
  // Register -2 of type 4 with a modifier and an index.
  const IlOperand source{0x00C4FFFE, 0x00BF0FF2, 0x00010003};
  EXPECT_EQ(source.RegisterNumber(), -2);
  EXPECT_EQ(source.RegisterType(), uint32_t{kIlTemporary});
  EXPECT_TRUE(source.HasModifier());
  EXPECT_TRUE(source.HasIndex());
  EXPECT_EQ(IlIndexModeOf(source.index), kIlIndexLoop);
  EXPECT_EQ(IlIndexModeOf(0x00000003), kIlIndexAddress);
  // Selects 2, 7, 7, 0 with x and y negated; then complement, bias, times 2, sign, absolute and divide by w.
  EXPECT_EQ((std::vector<uint32_t>{source.Select(0), source.Select(1), source.Select(2), source.Select(3)}),
            (std::vector<uint32_t>{2, 7, 7, 0}));
  EXPECT_EQ((std::vector<bool>{source.Negates(0), source.Negates(1), source.Negates(2), source.Negates(3)}),
            (std::vector<bool>{false, true, true, false}));
  EXPECT_TRUE(source.NegatesAny());
  EXPECT_FALSE(source.NegatesAll());
  EXPECT_TRUE(source.Complements() && source.Biases() && source.Doubles() && source.TakesSign() &&
              source.TakesAbsolute());
  EXPECT_EQ(source.DivideComponent(), 0u);  // divide code 5 is none
  EXPECT_EQ((IlOperand{0x00400000, 0x00600000}).DivideComponent(), 3u);

  // Without a modifier word every modifier reads neutral, whatever the word after the register holds.
  const IlOperand plain{IlRegisterWord(kIlConstant, 7), 0xFFFFFFFF};
  for (uint32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(plain.Select(c), c);
    EXPECT_FALSE(plain.Negates(c));
    EXPECT_EQ(plain.WriteMode(c), uint32_t{kIlWrite});
  }
  EXPECT_FALSE(plain.Complements() || plain.Biases() || plain.Doubles() || plain.TakesSign() || plain.TakesAbsolute() ||
               plain.Clamps() || plain.NegatesAny());
  EXPECT_EQ(plain.DivideComponent(), 0u);
  EXPECT_EQ(plain.Scale(), 1.0f);
}

TEST(IlProgramTest, ReadsDestinationScalesWriteModesAndClamp) {
  const std::vector<std::pair<uint32_t, float>> scales{{0, 1.0f},  {1, 2.0f},   {2, 4.0f}, {3, 8.0f}, {4, 0.5f},
                                                       {5, 0.25f}, {6, 0.125f}, {7, 1.0f}, {15, 1.0f}};
  for (auto [code, factor] : scales) {
    EXPECT_EQ((IlOperand{WithModifierBit(), IlResultScaleField::Encode(IlResultScale(code))}).Scale(), factor) << code;
  }
  // Modes x written, y zero, z one, w skipped, clamped.
  const IlOperand dest{WithModifierBit(), 0b00'11'10'01 | IlClamp::Encode(true)};
  EXPECT_EQ((std::vector<uint32_t>{dest.WriteMode(0), dest.WriteMode(1), dest.WriteMode(2), dest.WriteMode(3)}),
            (std::vector<uint32_t>{1, 2, 3, 0}));
  EXPECT_TRUE(dest.Clamps());
}

TEST(IlProgramTest, RewritesWhatTheLoweringLeaves) {
  IlOperand operand{WithModifierBit() | IlRegisterWord(kIlConstant, 3), 0x001FFFFF};
  operand.ResetSelects();
  for (uint32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(operand.Select(c), c);
    EXPECT_TRUE(operand.Negates(c));
  }
  operand.ClearNegates();
  operand.ClearAbsolute();
  EXPECT_FALSE(operand.NegatesAny() || operand.TakesAbsolute());
  EXPECT_TRUE(operand.Complements() && operand.Biases() && operand.Doubles() && operand.TakesSign());

  IlOperand dest{WithModifierBit(), 0b00'11'10'00 | IlClamp::Encode(true) | IlResultScaleField::Encode(kIlTimes8)};
  dest.ClearClamp();
  dest.WriteAll();
  EXPECT_FALSE(dest.Clamps());
  for (uint32_t c = 0; c < 4; ++c) EXPECT_EQ(dest.WriteMode(c), uint32_t{kIlWrite}) << c;
  EXPECT_EQ(dest.Scale(), 8.0f);

  operand.Redirect(kIlTemporary, -4);
  EXPECT_EQ(operand.RegisterNumber(), -4);
  EXPECT_EQ(operand.RegisterType(), uint32_t{kIlTemporary});
  EXPECT_TRUE(operand.HasModifier());
}

TEST(IlProgramTest, CopiesOnlyTheRegisterOfAnOperandWord) {
  const uint32_t token =
      IlRegisterWord(kIlColor1, 0xFFFE) | IlHasModifier::Encode(true) | IlHasRelative::Encode(true) | 0xFF000000;
  EXPECT_EQ(CopyOperandToken(token), (std::array<uint32_t, 2>{IlRegisterWord(kIlColor1, 0xFFFE), 0}));
}

// Every direct row makes an instruction of its own opcode that reads as many sources as the row gives, and every
// row that names sources or destinations sits in the place of its opcode.
TEST(IlProgramTest, DirectRowsMakeTheirInstructions) {
  CountingMemory memory;
  IrCounters counters;
  const IrMemory mem = memory.Memory();
  uint32_t direct = 0;
  for (const IlOpcodeInfo& row : kIlOpcodeInfo) {
    EXPECT_EQ(&kIlOpcodeInfo[row.opcode], &row);
    if (row.translation != IlTranslation::kDirect) continue;
    ++direct;
    SCOPED_TRACE(row.opcode);
    ASSERT_NE(row.factory, nullptr);
    IrInstruction* instruction = row.factory(mem, counters, row.irOpcode);
    ASSERT_NE(instruction, nullptr);
    EXPECT_EQ(instruction->opcode, row.irOpcode);
    EXPECT_EQ(instruction->SourceCount(), row.sources);
    memory.Memory().Delete(instruction);
  }
  EXPECT_EQ(direct, 20u);
  EXPECT_EQ(memory.outstanding, 0);
  EXPECT_EQ(kIlOpcodeInfo[IL_DEF].extra, 4u);
  EXPECT_EQ(kIlOpcodeInfo[IL_DEF].destinations, 1u);
  EXPECT_EQ(kIlOpcodeInfo[IL_MAD].sources, 3u);
  EXPECT_EQ(kIlOpcodeInfo[IL_CALL_IF].sources, 1u);
  EXPECT_EQ(kIlOpcodeInfo[IL_CALL].translation, IlTranslation::kStructure);
  EXPECT_EQ(kIlOpcodeInfo[IL_DCLV].translation, IlTranslation::kDeclaration);
  EXPECT_EQ(kIlOpcodeInfo[IL_EXPE].translation, IlTranslation::kExpanded);  // the fog of GL_EXP needs it
  EXPECT_EQ(kIlOpcodeInfo[IL_LIT].translation, IlTranslation::kExpanded);
}

}  // namespace
}  // namespace zrv::gl
