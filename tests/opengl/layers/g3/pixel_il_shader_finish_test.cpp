// The closing steps of an IL fragment shader: whole shaders are built from encoded slots, finished, laid out and run on
// the slot evaluator, whose colour and depth outputs must be the last values written to the result registers.
#include <gtest/gtest.h>

#include <bit>

#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/il_shader_finish.h"
#include "tests/support/pixel_alu.h"

namespace zrv::gl::g3il {
namespace {

using test::PixelAlu;
using Vector = PixelAlu::Vector;

// Register 20 is the ALU source that most tests load and 30 and 31 are the emitter's t1 and t2, so
// temporaries built from these numbers, such as kTemp + 2, must stay clear of them.
constexpr uint32_t kTemp = 12, kCoord = 2;
constexpr Vector kTexel{0.25f, 0.5f, 0.75f, 1.0f};

class IlShaderFinish : public ::testing::Test {
 protected:
  IlShaderFinish() {
    emit.record = &record;
    emit.t1 = 30;
    emit.t2 = 31;
  }

  // An ALU instruction: dest = value of `source` (a move) or source + source.
  void Alu(uint32_t opcode, uint32_t dest, std::array<uint32_t, 4> mask, uint32_t source) {
    // With IL_MOV the result is the source; with IL_ADD both operands name the same register, so
    // the result is its double. A failed ASSERT here leaves only this helper, and the calling test
    // goes on.
    IlAluInstruction in;
    in.opcode = opcode;
    in.dest = dest;
    in.writeMask = mask;
    in.operandCount = opcode == IL_MOV ? 1 : 2;
    in.operands[0].reg = in.operands[1].reg = source;
    ASSERT_EQ(G3EncodeAluInstruction(emit, decode, in), kIlSuccess);
  }

  // The word is written directly, without the translator, so a test that samples into the colour
  // register must set pendingColor itself.
  void Sample(uint32_t dest, uint32_t coord) {
    uint32_t& word = record.texInst[emit.texCount++];
    pixel_tex_inst::SrcAddr::Set(word, coord);
    pixel_tex_inst::DestAddr::Set(word, dest);
    pixel_tex_inst::Opcode::Set(word, pixel_tex_inst::Op::kSample);
  }

  // Closes the current node by subtracting its start from the running totals, then starts the next
  // one at those totals. After three ALU slots and no sample, node 1 gets counts 3 and 0 and
  // nodeAluStart becomes 3. The last node must stay open, since G3FinishIlShader closes it.
  void EndNode() {
    emit.nodeTexCount[emit.nodeCount - 1] = emit.texCount - emit.nodeTexStart;
    emit.nodeAluCount[emit.nodeCount - 1] = emit.aluCount - emit.nodeAluStart;
    ++emit.nodeCount;
    emit.nodeTexStart = emit.texCount;
    emit.nodeAluStart = emit.aluCount;
  }

  // Finishes the shader, lays it out and runs it with the interpolated registers given.
  PixelAlu Finish(const std::array<std::pair<uint32_t, Vector>, 2>& inputs = {}) {
    // Finishing comes before the layout because it can append slots, which the addresses have to
    // cover. EXPECT is used since ASSERT cannot return from a function with a result.
    EXPECT_EQ(G3FinishIlShader(emit, decode), kIlSuccess);
    G3SetPixelShaderCodeAddresses(record, false, {});
    PixelAlu alu;
    // A caller that gives one pair leaves the second value-initialised, so register 0 is then
    // loaded with zeros before the run.
    for (const auto& [reg, value] : inputs) alu.registers[reg] = value;
    const PixelAlu::Shader shader{record.config,
                                  record.nodeAddress,
                                  record.texInst,
                                  {record.rgbAddr, record.alphaAddr, record.rgbInst, record.alphaInst}};
    EXPECT_TRUE(alu.RunShader(shader, [](uint32_t, uint32_t, const Vector&) { return kTexel; }));
    return alu;
  }

  Vector ColorOut(const PixelAlu& alu) const {
    Vector out{};
    for (int c = 0; c < 4; ++c) {
      // Outputs are optional per component: a missing one fails here and is read as -1, so the
      // remaining components are still checked.
      EXPECT_TRUE(alu.colorOutputs[0][c].has_value()) << "component " << c << " is not output";
      out[c] = alu.colorOutputs[0][c].value_or(-1);
    }
    return out;
  }

  PixelShaderRecord record;
  IlEmitState emit;
  IlDecodeState decode;
};

// The sample alone leaves the colour without an ALU writer, so the finish must append one move.
// Its RGB output mask 0x7 covers x, y and z, and w goes through the alpha half of the slot.
TEST_F(IlShaderFinish, AColourGivenOnlyByATextureGetsAMoveThatOutputsIt) {
  Sample(kIlColorRegister, kCoord);
  emit.pendingColor = {true, true, true, true};
  const PixelAlu alu = Finish({{{kCoord, Vector{0.1f, 0.2f, 0, 1}}}});
  ASSERT_EQ(emit.aluCount, 1u);
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(record.rgbAddr[0]), 0x7u);
  EXPECT_TRUE(pixel_alpha_addr::Output::Get(record.alphaAddr[0]));
  EXPECT_EQ(record.outputFlags, 0x1u);
  EXPECT_EQ(ColorOut(alu), kTexel);
}

TEST_F(IlShaderFinish, OnlyPendingComponentsAreMovedAfterAnAluWrite) {
  Sample(kIlColorRegister, kCoord);
  const Vector two{2, 2, 2, 2};
  // The node's sample runs before this move, so the register holds 2, 2, 0.75, 1 afterwards. The
  // appended move may touch only z and w: its RGB write mask is 0x4, the bit of z.
  Alu(IL_MOV, kIlColorRegister, {1, 1, 0, 0}, 20);
  emit.pendingColor = {false, false, true, true};
  const PixelAlu alu = Finish({{{20, two}}});
  ASSERT_EQ(emit.aluCount, 2u);
  EXPECT_EQ(pixel_rgb_addr::WriteMask::Get(record.rgbAddr[1]), 0x4u);
  EXPECT_EQ(ColorOut(alu), (Vector{2, 2, kTexel[2], kTexel[3]}));
}

// Slot 0 writes 1, 2, 3, 4 and slot 2 overwrites x with 2 and w with 8. Slot 2 therefore outputs x
// (mask 0x1), and slot 0 keeps y and z (0x7 without 0x1 is 0x6).
TEST_F(IlShaderFinish, EachColourComponentIsOutputByItsLastWriter) {
  Alu(IL_MOV, kIlColorRegister, {1, 1, 1, 1}, 20);
  Alu(IL_ADD, kTemp, {1, 1, 1, 1}, 20);
  Alu(IL_ADD, kIlColorRegister, {1, 0, 0, 1}, 20);
  const PixelAlu alu = Finish({{{20, Vector{1, 2, 3, 4}}}});
  ASSERT_EQ(emit.aluCount, 3u);
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(record.rgbAddr[2]), 0x1u);
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(record.rgbAddr[0]), 0x6u);
  // Every slot that writes the colour's w outputs it; the last one decides the value.
  EXPECT_TRUE(pixel_alpha_addr::Output::Get(record.alphaAddr[0]));
  EXPECT_TRUE(pixel_alpha_addr::Output::Get(record.alphaAddr[2]));
  EXPECT_FALSE(pixel_alpha_addr::Output::Get(record.alphaAddr[1]));
  EXPECT_EQ(ColorOut(alu), (Vector{2, 2, 3, 8}));
}

TEST_F(IlShaderFinish, DepthWrittenInXIsCopiedIntoW) {
  struct Case {
    bool depthCopy;
    uint32_t slots;
  };
  for (const Case& c : {Case{true, 3}, Case{false, 2}}) {
    // The record is assigned in place and the new emit state needs its pointer again. Without the
    // reset, slots of the first case would be counted in the second.
    PixelShaderRecord fresh;
    record = fresh;
    emit = IlEmitState{};
    emit.record = &record;
    Alu(IL_MOV, kIlColorRegister, {1, 1, 1, 1}, 20);
    // Source x and w are both 0.25, so the depth is 0.5 whether w is written here or filled by the
    // extra copy slot.
    Alu(IL_ADD, kIlDepthRegister, {1, 0, 0, c.depthCopy ? 0u : 1u}, 20);
    emit.depthCopy = c.depthCopy;
    const PixelAlu alu = Finish({{{20, Vector{0.25f, 0, 0, 0.25f}}}});
    EXPECT_EQ(emit.aluCount, c.slots);
    ASSERT_TRUE(alu.depthOutput.has_value()) << c.depthCopy;
    EXPECT_EQ(*alu.depthOutput, 0.5f);
    EXPECT_EQ(record.outputFlags, 0x11u);
  }
}

// The slots are numbered across nodes: 0 to 2 belong to node 1 and 3 to 7 to node 2, while the
// per-node counts are stored with node 2 at index 0. The search for last writers crosses the node
// border, so slot 7 outputs x and slot 0 still outputs y and z.
TEST_F(IlShaderFinish, NodesAreStoredLastFirstAndMarkedFromTheLastSlot) {
  // Node 1: three ALU slots; node 2: a sample and five ALU slots, the last of which writes the colour's x.
  Alu(IL_MOV, kIlColorRegister, {1, 1, 1, 1}, 20);
  Alu(IL_ADD, kTemp, {1, 1, 1, 1}, 20);
  Alu(IL_ADD, kCoord + 1, {1, 1, 1, 1}, 20);
  EndNode();
  Sample(kTemp + 1, kCoord + 1);
  for (int i = 0; i < 4; ++i) Alu(IL_ADD, kTemp + 2, {1, 1, 1, 1}, kTemp + 1);
  Alu(IL_ADD, kIlColorRegister, {1, 0, 0, 0}, kTemp + 1);
  const PixelAlu alu = Finish({{{20, Vector{1, 2, 3, 4}}}});

  EXPECT_EQ(record.nodeCount, 2u);
  EXPECT_EQ(record.aluCount[0], 5u);
  EXPECT_EQ(record.aluCount[1], 3u);
  EXPECT_EQ(record.texCount[0], 1u);
  EXPECT_EQ(record.texCount[1], 0u);
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(record.rgbAddr[7]), 0x1u);
  EXPECT_EQ(pixel_rgb_addr::OutputMask::Get(record.rgbAddr[0]), 0x6u);
  EXPECT_EQ(record.outputFlags, 0x3u);
  EXPECT_EQ(ColorOut(alu), (Vector{2 * kTexel[0], 2, 3, 4}));
}

// Slot 2 is added by the finish so that the node has an ALU slot. Its write masks are zero, so the
// colour from slot 0 and the texel in kTemp both survive.
TEST_F(IlShaderFinish, AnEmptyLastNodeGetsAMoveThatWritesNothing) {
  Alu(IL_MOV, kIlColorRegister, {1, 1, 1, 1}, 20);
  Alu(IL_MOV, kCoord + 1, {1, 1, 1, 1}, 20);
  EndNode();
  Sample(kTemp, kCoord + 1);
  const PixelAlu alu = Finish({{{20, Vector{1, 2, 3, 4}}}});
  EXPECT_EQ(record.aluCount[0], 1u);
  EXPECT_EQ(pixel_rgb_addr::WriteMask::Get(record.rgbAddr[2]), 0u);
  EXPECT_FALSE(pixel_alpha_addr::Write::Get(record.alphaAddr[2]));
  EXPECT_EQ(alu.registers[kTemp], kTexel);
  EXPECT_EQ(ColorOut(alu), (Vector{1, 2, 3, 4}));
}

TEST_F(IlShaderFinish, ARebuiltRecordLosesItsOldDepthOutput) {
  // All bits are set beforehand, so the check fails if the finish merely adds its flags to the old
  // ones.
  record.outputFlags = 0xFF;
  Alu(IL_MOV, kIlColorRegister, {1, 1, 1, 1}, 20);
  Finish();
  EXPECT_EQ(record.outputFlags, 0x1u);
}

TEST_F(IlShaderFinish, ConstantsAreLoadedWhereTheShaderUsesThem) {
  G3LoadIlInternalConstants(decode, emit);
  EXPECT_EQ(record.constantMask, 0u);

  emit.k1 = 33;
  emit.k2 = 34;
  emit.k3 = 35;
  // Internal constant 1 belongs to k2, register 34, and the literal to register 32. They land in
  // constant slots 2 and 0, which gives the mask 0x5; the mask is filled with ones first to show
  // that it is rebuilt.
  decode.usesInternalConstant = {false, true, false};
  decode.literals[3] = {true, {std::bit_cast<uint32_t>(1.0f), 0, std::bit_cast<uint32_t>(-1.0f), 0x3F000000}, 32};
  record.constantMask = 0xFFFFFFFF;
  G3LoadIlInternalConstants(decode, emit);
  EXPECT_EQ(record.constantMask, 0x5u);
  // The 24-bit format has a sign, seven exponent bits with bias 63 and 16 mantissa bits: 1.0 is 63
  // << 16 = 0x3F0000, -1.0 adds the sign bit to give 0xBF0000, and 0.5 is 62 << 16 = 0x3E0000.
  EXPECT_EQ(record.constRed[0], 0x3F0000u);
  EXPECT_EQ(record.constGreen[0], 0u);
  EXPECT_EQ(record.constBlue[0], 0xBF0000u);
  EXPECT_EQ(record.constAlpha[0], 0x3E0000u);
  for (uint32_t c = 0; c < 4; ++c) {
    const uint32_t fp24 = G3FloatToFp24(kIlInternalConstants[1][c]);
    const uint32_t stored =
        std::array{record.constRed[2], record.constGreen[2], record.constBlue[2], record.constAlpha[2]}[c];
    EXPECT_EQ(stored, fp24) << c;
  }
  EXPECT_EQ(record.constBlue[2], G3FloatToFp24(std::bit_cast<uint32_t>(3.14159265f)));
}

}  // namespace
}  // namespace zrv::gl::g3il
