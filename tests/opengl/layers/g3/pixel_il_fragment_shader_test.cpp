// IL fragment shaders compiled from their token streams: the checks of the stream and of the resources, the register
// allocation, and whole shaders run on the slot evaluator against what their instructions mean.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "opengl/layers/g3/programs/il_decode.h"
#include "tests/support/pixel_alu.h"

namespace zrv::gl::g3il {
namespace {

using test::PixelAlu;
using Vector = PixelAlu::Vector;

// The two tokens every stream begins with; the stream test spoils them one at a time to see each
// refused.
constexpr uint32_t kLanguage = 0x00000001, kVersion = 0x00010000;

// A token stream written operand by operand.
struct Stream {
  std::vector<uint32_t> tokens{kLanguage, kVersion};

  Stream& Op(uint32_t opcode, uint32_t control = 0) {
    // The opcode takes the low 16 bits and the control the bits above. For IL_TEX the tests pass
    // the texture unit as the control.
    tokens.push_back(opcode | control << 16);
    return *this;
  }
  // A destination, with its modifier token when the modes, saturate or shift differ from a plain write.
  Stream& Dst(uint32_t type, uint32_t number, uint32_t modes = 0x55, bool saturate = false, uint32_t shift = 0) {
    const bool plain = modes == 0x55 && !saturate && shift == 0;
    // Bit 22 announces that a modifier token follows, so the two pushes must agree on `plain`;
    // otherwise the decoder would take the next token for something else.
    tokens.push_back(number | type << 16 | (plain ? 0 : 1u << 22));
    // The modes have two bits for each component, x lowest: 01 writes the result, 10 writes zero
    // and 11 writes one. 0x55 is therefore a plain write of all four. Saturate is bit 8 and the
    // shift starts at bit 9.
    if (!plain) tokens.push_back(modes | (saturate ? 1u << 8 : 0) | shift << 9);
    return *this;
  }
  // A source with a swizzle written as four selectors, x lowest, and further modifier bits.
  Stream& Src(uint32_t type, uint32_t number, uint32_t swizzle = 0x3210, uint32_t modifiers = 0) {
    const bool plain = swizzle == 0x3210 && modifiers == 0;
    tokens.push_back(number | type << 16 | (plain ? 0 : 1u << 22));
    // Each selector sits in a nibble of its own whose top bit negates that component: 0x0123 with
    // bit 3 set reads x from w, negated. The other modifiers start at bit 16.
    if (!plain) tokens.push_back(swizzle | modifiers);
    return *this;
  }
  // For payloads such as literal values, and for tokens that the other methods cannot form.
  Stream& Raw(uint32_t token) {
    tokens.push_back(token);
    return *this;
  }
  // Appends to this stream and returns it, so calling it twice would leave two end tokens.
  Stream& End() { return Op(IL_END); }

  std::string Text() const {
    std::string text(kIlFragmentHeader);
    const size_t at = text.size();
    // The tokens follow the header directly as bytes in the machine's own order. They are copied
    // with memcpy because the place after the header need not be aligned for a 32-bit word.
    text.resize(at + tokens.size() * 4);
    std::memcpy(text.data() + at, tokens.data(), tokens.size() * 4);
    return text;
  }
};

// Undoes the 24-bit format of the record's constants: a sign, seven exponent bits with a bias of
// 63 and 16 mantissa bits below an implied one. 0x3F0000 is 1.0 and 0xBE0000 is -0.5.
float FromFp24(uint32_t bits) {
  // Zero has to be caught first, with either sign, since the implied one would make it 2 to the
  // power -63.
  if ((bits & 0x7FFFFF) == 0) return 0.0f;
  const float mantissa = 1.0f + static_cast<float>(bits & 0xFFFF) / 65536.0f;
  const int exponent = static_cast<int>((bits >> 16) & 0x7F) - 63;
  return ((bits >> 23) & 1 ? -1.0f : 1.0f) * std::ldexp(mantissa, exponent);
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

class IlFragmentShader : public ::testing::Test {
 protected:
  uint32_t Translate(const Stream& stream) {
    // Every translation starts from an empty record, so a test can go through many streams without
    // one shader's slots showing up in the next. The target is not reset; a test sets it before
    // the call.
    record = PixelShaderRecord{};
    const std::vector<uint32_t>& t = stream.tokens;
    return G3TranslateIlFragmentShader(target, decode, emit, t.data(), t.data() + t.size(), record, routing);
  }

  // Runs the compiled shader with interpolated registers and the record's constants.
  PixelAlu Run(const std::vector<std::pair<uint32_t, Vector>>& registers, bool* lives = nullptr) {
    PixelAlu alu;
    for (uint32_t k = 0; k < kPixelConstants; ++k) {
      // Only constants that the shader marks in its mask are loaded, converted back from the
      // record's 24-bit form.
      if ((record.constantMask >> k & 1) == 0) continue;
      alu.registers[kPixelConstantBit + k] = {FromFp24(record.constRed[k]), FromFp24(record.constGreen[k]),
                                              FromFp24(record.constBlue[k]), FromFp24(record.constAlpha[k])};
    }
    // Comes after the record's constants, so a test can also supply constant registers by number,
    // as the position tests do with 32 and 33.
    for (const auto& [reg, value] : registers) alu.registers[reg] = value;
    const PixelAlu::Shader shader{record.config,
                                  record.nodeAddress,
                                  record.texInst,
                                  {record.rgbAddr, record.alphaAddr, record.rgbInst, record.alphaInst}};
    // A sampler whose result shows how it was called: the unit is added to the first coordinate,
    // the second is doubled and the third passes through. A wrong unit or a skipped read changes
    // the colour.
    const bool alive = alu.RunShader(shader, [](uint32_t unit, uint32_t, const Vector& c) {
      return Vector{c[0] + static_cast<float>(unit), c[1] * 2, c[2], 1};
    });
    if (lives != nullptr) *lives = alive;
    return alu;
  }

  static Vector ColorOut(const PixelAlu& alu) {
    Vector out{};
    for (int c = 0; c < 4; ++c) {
      // A component never written fails the test by itself; the -1000 then stands far from any
      // expected value.
      EXPECT_TRUE(alu.colorOutputs[0][c].has_value()) << c;
      out[c] = alu.colorOutputs[0][c].value_or(-1000);
    }
    return out;
  }

  // The target is the input of a translation, while the members below receive its results and are
  // read by the tests directly.
  G3IlFragmentTarget target;
  IlDecodeState decode;
  IlEmitState emit;
  PixelShaderRecord record;
  G3FragmentRouting routing;
};

// A shader that moves a source into the colour.
Stream MoveFrom(uint32_t type, uint32_t number, uint32_t swizzle = 0x3210, uint32_t modifiers = 0) {
  // Has no end token, so that a test can append more instructions, finish with End, or check that
  // a missing end is refused.
  Stream s;
  s.Op(IL_MOV).Dst(IL_REG_COLOR_OUT, 0).Src(type, number, swizzle, modifiers);
  return s;
}

// Three chained reads: each coordinate is the result of the read before.
Stream DependentReads(uint32_t depth) {
  Stream s;
  s.Op(IL_TEX).Dst(IL_REG_TEMP, 0).Src(IL_REG_TEXCOORD, 0);
  // `depth` counts the reads after the first, so depth 2 makes three samples: r0 at t0, r1 at r0
  // and r2 at r1, with r2 moved into the colour.
  for (uint32_t k = 0; k < depth; ++k) s.Op(IL_TEX).Dst(IL_REG_TEMP, k + 1).Src(IL_REG_TEMP, k);
  s.Op(IL_MOV).Dst(IL_REG_COLOR_OUT, 0).Src(IL_REG_TEMP, depth);
  return s;
}

TEST_F(IlFragmentShader, StreamsAreCheckedTokenByToken) {
  struct Case {
    const char* name;
    Stream stream;
    uint32_t result;
  };
  Stream wrongLanguage;
  wrongLanguage.tokens[0] = 0x00000002;
  Stream badLanguageBits;
  badLanguageBits.tokens[0] = 0x00000201;
  Stream vertexVersion;
  vertexVersion.tokens[1] = 0x00000000;
  Stream twiceDeclared;
  // Both declarations use input number 0, under different register types; the second must still
  // clash with the first.
  twiceDeclared.Op(IL_DCL_REGISTER).Dst(IL_REG_INPUT_A, 0).Op(IL_DCL_REGISTER).Dst(IL_REG_INPUT_B, 0);
  Stream commentFirst;
  commentFirst.Op(IL_COMMENT).Raw(1).Op(IL_DCL_REGISTER).Dst(IL_REG_TEXCOORD, 0);
  Stream rcpControl;
  rcpControl.Op(IL_RCP, 1).Dst(IL_REG_TEMP, 0).Src(IL_REG_TEXCOORD, 0);
  Stream dataBlock = MoveFrom(IL_REG_TEXCOORD, 0);
  dataBlock.Op(IL_DATA_BLOCK).Raw(2).Raw(7);
  Stream secondSampler;
  secondSampler.Op(IL_DCL_SAMPLER).Raw(1u << 20).Op(IL_DCL_SAMPLER).Raw(1u << 20);
  Stream samplerOver;
  samplerOver.Op(IL_DCL_SAMPLER).Raw(16u << 20);
  Stream relative;
  relative.Op(IL_MOV).Dst(IL_REG_COLOR_OUT, 0).Raw(IL_REG_CONSTANT << 16 | 1u << 23);
  Stream secondColorOut;
  secondColorOut.Op(IL_MOV).Dst(IL_REG_COLOR_OUT, 1).Src(IL_REG_TEXCOORD, 0);
  Stream lateLiteral = MoveFrom(IL_REG_TEXCOORD, 0);
  lateLiteral.Op(IL_DEF_LITERAL).Dst(IL_REG_CONSTANT, 0).Raw(0).Raw(0).Raw(0).Raw(0);
  Stream tooManyInputs;
  // Eight coordinates and the fog make nine different interpolated inputs, one more than fit. The
  // fog is read each time but counts once.
  for (uint32_t n = 0; n < 8; ++n)
    tooManyInputs.Op(IL_ADD).Dst(IL_REG_TEMP, 0).Src(IL_REG_TEXCOORD, n).Src(IL_REG_FOG, 0);

  // Several cases stand on either side of a limit. A number that the IL itself does not allow is
  // an invalid stream (temporary 64, constant 256), one that only the chip cannot hold exceeds the
  // resources (temporary 19, constant 32), and valid IL that the translator does not handle is not
  // supported.
  const Case cases[] = {
      {"language 2", wrongLanguage.End(), kIlNotSupported},
      {"language bits", badLanguageBits.End(), kIlInvalidStream},
      {"vertex version", vertexVersion.End(), kIlNotSupported},
      {"temporary 18", MoveFrom(IL_REG_TEMP, 18).End(), kIlSuccess},
      {"temporary 19", MoveFrom(IL_REG_TEMP, 19).End(), kIlResourcesExceeded},
      {"temporary 64", MoveFrom(IL_REG_TEMP, 64).End(), kIlInvalidStream},
      {"constant 31", MoveFrom(IL_REG_CONSTANT, 31).End(), kIlSuccess},
      {"constant 32", MoveFrom(IL_REG_CONSTANT, 32).End(), kIlResourcesExceeded},
      {"constant 256", MoveFrom(IL_REG_CONSTANT, 256).End(), kIlInvalidStream},
      {"register type 15", MoveFrom(15, 0).End(), kIlNotSupported},
      {"register type 30", MoveFrom(30, 0).End(), kIlInvalidStream},
      {"secondary colour 1", MoveFrom(IL_REG_SECONDARY_COLOR, 1).End(), kIlNotSupported},
      {"number declared twice", twiceDeclared.End(), kIlInvalidStream},
      {"comment before a declaration", commentFirst.End(), kIlInvalidStream},
      {"literal after an instruction", lateLiteral.End(), kIlInvalidStream},
      {"sampler declared twice", secondSampler.End(), kIlInvalidStream},
      {"sampler 16", samplerOver.End(), kIlResourcesExceeded},
      {"reciprocal with a control", rcpControl.End(), kIlNotSupported},
      {"relative addressing", relative.End(), kIlNotSupported},
      {"second colour output", secondColorOut.End(), kIlNotSupported},
      {"opcode 6", Stream{}.Op(6).End(), kIlNotSupported},
      {"opcode 0", Stream{}.Op(0).End(), kIlInvalidStream},
      {"opcode 89", Stream{}.Op(89).End(), kIlInvalidStream},
      {"data block", dataBlock.End(), kIlNotSupported},
      {"selector 6", MoveFrom(IL_REG_TEXCOORD, 0, 0x3216).End(), kIlInvalidStream},
      {"divide 4 on an add", MoveFrom(IL_REG_TEXCOORD, 0, 0x3210, 4u << 21).End(), kIlInvalidStream},
      {"shift 7", Stream{}.Op(IL_MOV).Dst(IL_REG_COLOR_OUT, 0, 0x55, false, 7).Src(IL_REG_TEXCOORD, 0).End(),
       kIlInvalidStream},
      {"no end", MoveFrom(IL_REG_TEXCOORD, 0), kIlInvalidStream},
      {"comment past the end", Stream{}.Op(IL_COMMENT).Raw(9).Op(IL_END), kIlInvalidStream},
      {"literal past the end", Stream{}.Op(IL_DEF_LITERAL).Dst(IL_REG_CONSTANT, 0).Raw(0).Raw(0), kIlInvalidStream},
      {"nine inputs", tooManyInputs.End(), kIlResourcesExceeded},
      {"two dependent reads", DependentReads(2).End(), kIlSuccess},
      {"three dependent reads", DependentReads(3).End(), kIlResourcesExceeded},
  };
  for (const Case& c : cases) EXPECT_EQ(Translate(c.stream), c.result) << c.name;
}

TEST_F(IlFragmentShader, ACompiledShaderComputesWhatItsInstructionsMean) {
  // r0 = sample of unit 1 at t1; r1 = t0 * c3 (a literal); colour = r0 + r1.yxzw, saturated into x and y, 0 in z, 1 in
  // w.
  Stream s;
  s.Op(IL_DEF_LITERAL).Dst(IL_REG_CONSTANT, 3).Raw(Bits(0.5f)).Raw(Bits(0.25f)).Raw(Bits(2.0f)).Raw(Bits(-1.0f));
  s.Op(IL_TEX, 1).Dst(IL_REG_TEMP, 4).Src(IL_REG_TEXCOORD, 1);
  s.Op(IL_MUL).Dst(IL_REG_TEMP, 7).Src(IL_REG_TEXCOORD, 0).Src(IL_REG_CONSTANT, 3);
  // From the lowest bits up the modes are 01, 01, 10 and 11: x and y take the result, z is zero
  // and w is one. The swizzle 0x3201 swaps x and y of the product.
  s.Op(IL_ADD).Dst(IL_REG_COLOR_OUT, 0, 0b11100101, true).Src(IL_REG_TEMP, 4).Src(IL_REG_TEMP, 7, 0x3201);
  s.End();
  target.boundDimension[1] = 1;

  FragmentProgramUsage usage;
  FragmentProgramNativeCounts native;
  ASSERT_TRUE(G3CompileIlFragmentShader(target, s.Text(), record, routing, usage, native));
  EXPECT_TRUE(native.underNativeLimits);
  EXPECT_EQ(native.instructions, 0);
  EXPECT_EQ(native.indirections, 1);
  EXPECT_EQ(usage.texCoordMask, 0x3u);
  // One bit for each coordinate set or unit: sets 0 and 1 give 0x3, unit 1 alone gives 0x2.
  EXPECT_EQ(usage.textureUnitMask, 0x2u);
  EXPECT_EQ(usage.unitTargets[1], FpTarget::k2D);
  EXPECT_EQ(routing.route[0], kG3RouteInterpolated);
  EXPECT_EQ(routing.route[1], kG3RouteInterpolated);
  EXPECT_EQ(routing.route[2], 0);

  const Vector t0{0.5f, 1.0f, -0.5f, 2.0f}, t1{0.25f, 0.125f, 0.75f, 1.0f};
  // Interpolated registers start at 2, so t0 is in 2 and t1 in 3.
  const PixelAlu alu = Run({{2, t0}, {3, t1}});
  const Vector texel{t1[0] + 1, t1[1] * 2, t1[2], 1};
  const Vector product{t0[0] * 0.5f, t0[1] * 0.25f, t0[2] * 2.0f, t0[3] * -1.0f};
  const Vector out = ColorOut(alu);
  // The texel is (1.25, 0.25, 0.75, 1) and the product (0.25, 0.25, -1, -2). x adds up to 1.5 and
  // is clamped to 1, and y is 0.5.
  EXPECT_FLOAT_EQ(out[0], std::clamp(texel[0] + product[1], 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(out[1], std::clamp(texel[1] + product[0], 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  EXPECT_FLOAT_EQ(out[3], 1.0f);
}

// Each read samples at the result of the one before, in a node of its own: three nodes, as deep as the chip goes.
TEST_F(IlFragmentShader, TwoNestedDependentReadsComputeTheirChain) {
  ASSERT_EQ(Translate(DependentReads(2).End()), kIlSuccess);
  EXPECT_EQ(record.nodeCount, 3u);
  // Only t changes on the way, because unit 0 adds nothing to s: 0.5 is doubled by each of the
  // three reads and arrives as 4.
  const Vector t0{0.25f, 0.5f, 0.75f, 1.0f};
  const Vector out = ColorOut(Run({{2, t0}}));
  // The sampler of the test gives (s + unit, 2 t, r, 1) on unit 0.
  EXPECT_THAT(out, ::testing::ElementsAre(t0[0], t0[1] * 8, t0[2], 1.0f));
}

TEST_F(IlFragmentShader, ModifierTokensReachTheOperandsAndTheResult) {
  struct Case {
    const char* name;
    // In the table, bits 17 and 18 together subtract a half and then double, so 4 becomes 7. A
    // divide by w leaves w itself alone, and the constant selectors are resolved before the
    // inversion, so selector 4 gives 1 - 0 = 1.
    uint32_t swizzle, modifiers, modes, shift;
    Vector expected;
  };
  // t0 = (0.5, -1, 4, 2).
  const Case cases[] = {
      {"w z y x, x negated", 0x0123 | 1u << 3, 0, 0x55, 0, {-2, 4, -1, 0.5f}},
      {"bias times two", 0x3210, 1u << 17 | 1u << 18, 0x55, 0, {0, -3, 7, 3}},
      {"divided by w", 0x3210, 3u << 21, 0x55, 0, {0.25f, -0.5f, 2, 2}},
      {"absolute, doubled, w one", 0x3210, 1u << 20, 0b11010101, 1, {1, 2, 8, 1}},
      {"sign, z zero", 0x3210, 1u << 19, 0b01100101, 0, {1, -1, 0, 1}},
      {"invert, selectors zero and one", 0x5410, 1u << 16, 0x55, 0, {0.5f, 2, 1, 0}},
  };
  // Modes that write a constant are not scaled: with the shift of 1, x goes from 0.5 to 1, but w
  // stays at one and does not become 2.
  for (const Case& c : cases) {
    Stream s;
    s.Op(IL_MOV).Dst(IL_REG_COLOR_OUT, 0, c.modes, false, c.shift).Src(IL_REG_TEXCOORD, 0, c.swizzle, c.modifiers);
    ASSERT_EQ(Translate(s.End()), kIlSuccess) << c.name;
    const Vector out = ColorOut(Run({{2, Vector{0.5f, -1, 4, 2}}}));
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out[k], c.expected[k]) << c.name << " component " << k;
  }
}

TEST_F(IlFragmentShader, InterpolatedSlotsGoToCoordinatesFirstThenFogPositionAndInputs) {
  Stream s;
  s.Op(IL_ADD).Dst(IL_REG_TEMP, 0).Src(IL_REG_TEXCOORD, 1).Src(IL_REG_FOG, 0);
  s.Op(IL_ADD).Dst(IL_REG_TEMP, 1).Src(IL_REG_TEXCOORD, 0).Src(IL_REG_INPUT_B, 5);
  s.Op(IL_ADD).Dst(IL_REG_TEMP, 2).Src(IL_REG_INPUT_A, 3).Src(IL_REG_INPUT_A, 2);
  s.Op(IL_MOV).Dst(IL_REG_COLOR_OUT, 0).Src(IL_REG_TEMP, 0);
  ASSERT_EQ(Translate(s.End()), kIlSuccess);
  // Slots follow the register numbers and not the order of use: t1 is read first, yet t0 gets slot
  // 2. In the same way input 2 comes before input 3, which the shader reads earlier.
  EXPECT_EQ(decode.texCoordSlot[0], 2u);
  EXPECT_EQ(decode.texCoordSlot[1], 3u);
  EXPECT_EQ(decode.fogSlot, 4u);
  EXPECT_EQ(decode.inputASlot[2], 5u);
  EXPECT_EQ(decode.inputASlot[3], 6u);
  EXPECT_EQ(decode.inputBSlot[5], 7u);
  // The routing counts from the first interpolated register: slot 4 is set 2.
  EXPECT_EQ(routing.fogSlot, 2u);
  // True for the sets of the two coordinates and of the two A inputs. Set 2 with the fog and set 5
  // with the B input are false, although routing.route below has all six as interpolated.
  EXPECT_EQ(emit.route, (std::array<bool, 8>{true, true, false, true, true, false, false, false}));
  for (uint32_t set = 0; set < 8; ++set) EXPECT_EQ(routing.route[set], set < 6 ? kG3RouteInterpolated : 0) << set;
  // Three temporaries of the shader and none of the compiler's.
  EXPECT_EQ(PixelSizeHighestTemporary::Get(record.pixelSize), 14u);
}

TEST_F(IlFragmentShader, ThePositionArrivesInWindowCoordinates) {
  Stream s;
  s.Op(IL_MOV).Dst(IL_REG_COLOR_OUT, 0).Src(IL_REG_POSITION, 0);
  ASSERT_EQ(Translate(s.End()), kIlSuccess);
  EXPECT_EQ(decode.positionSlot, 2u);
  EXPECT_EQ(emit.viewportScale, kPixelConstantBit);
  EXPECT_EQ(emit.viewportOffset, kPixelConstantBit + 1);
  // The fourth slot is the move into the colour.
  EXPECT_EQ(emit.aluCount, 4u);  // three slots convert the position
  const Vector scale{160, 120, 0.5f, 0}, offset{160, 120, 0.5f, 0};
  // The viewport constants are not in the record as values the test could rely on, so it supplies
  // them in the two registers that emit names.
  const PixelAlu alu = Run({{2, Vector{0.5f, -1.0f, 0.5f, 2.0f}}, {32, scale}, {33, offset}});
  // The clip position is divided by w = 2 and then scaled and offset: x is 0.25 * 160 + 160 = 200,
  // y is 60 and z is 0.625. w arrives as its reciprocal, 0.5.
  const Vector out = ColorOut(alu);
  EXPECT_FLOAT_EQ(out[0], 0.25f * 160 + 160);
  EXPECT_FLOAT_EQ(out[1], -0.5f * 120 + 120);
  EXPECT_FLOAT_EQ(out[2], 0.25f * 0.5f + 0.5f);
  EXPECT_FLOAT_EQ(out[3], 0.5f);
}

TEST_F(IlFragmentShader, ASampleAtThePositionFollowsItsConversion) {
  // The swizzled coordinate of the first sample is prepared in a node of its own before the conversion's node, and
  // the first sample's result is not disturbed by the conversion.
  Stream s;
  s.Op(IL_TEX, 0).Dst(IL_REG_TEMP, 0).Src(IL_REG_TEXCOORD, 0, 0x3201);
  s.Op(IL_TEX, 1).Dst(IL_REG_TEMP, 1).Src(IL_REG_POSITION, 0);
  s.Op(IL_ADD).Dst(IL_REG_COLOR_OUT, 0).Src(IL_REG_TEMP, 0).Src(IL_REG_TEMP, 1);
  ASSERT_EQ(Translate(s.End()), kIlSuccess);
  // The coordinate takes slot 2 and the position follows it.
  EXPECT_EQ(decode.positionSlot, 3u);
  const Vector t0{0.5f, 0.25f, 1, 1}, position{1, 2, 0.5f, 2};
  const PixelAlu alu = Run({{2, t0}, {3, position}, {32, Vector{10, 10, 1, 0}}, {33, Vector{1, 1, 0, 0}}});
  const Vector window{0.5f * 10 + 1, 1 * 10 + 1, 0.25f, 0.5f};
  // The window position is (6, 11, 0.25, 0.5), so the second sample is (7, 22, 0.25, 1) and the
  // first, with s and t swapped, (0.25, 1, 1, 1). The colour is their sum, (7.25, 23, 1.25, 2).
  const Vector first{t0[1] + 0, t0[0] * 2, t0[2], 1}, second{window[0] + 1, window[1] * 2, window[2], 1};
  const Vector out = ColorOut(alu);
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out[k], first[k] + second[k]) << k;
}

TEST_F(IlFragmentShader, CompilerRegistersFollowTheShadersOwn) {
  // One prepared operand, a divide, a sampler on a rectangle texture, a sine (K2, K3, T1) and a modulo (T2).
  Stream s;
  s.Op(IL_TEX, 2).Dst(IL_REG_TEMP, 0).Src(IL_REG_TEXCOORD, 0);
  s.Op(IL_ADD).Dst(IL_REG_TEMP, 1).Src(IL_REG_TEMP, 0, 0x3012).Src(IL_REG_CONSTANT, 0, 0x3210, 2u << 21);
  s.Op(IL_SIN).Dst(IL_REG_TEMP, 2).Src(IL_REG_TEMP, 1);
  s.Op(IL_MOD).Dst(IL_REG_COLOR_OUT, 0).Src(IL_REG_TEMP, 2).Src(IL_REG_TEMP, 1);
  // The dimension that makes unit 2 a rectangle texture, for which the compiler sets aside a
  // constant.
  target.boundDimension[2] = 8;
  ASSERT_EQ(Translate(s.End()), kIlSuccess);
  // The shader's three temporaries are 12 to 14. Behind them come one for the divide, two for
  // prepared operands, one for a texture coordinate, and T1 and T2, which makes 20 the highest.
  // The block of constants begins with K1 to K3, followed by the one for the rectangle.
  EXPECT_EQ(emit.divideTemp, 15u);
  EXPECT_EQ(emit.firstPrepTemp, 16u);
  EXPECT_EQ(emit.firstTexTemp, 18u);  // two preparations counted
  EXPECT_EQ(emit.t1, 19u);
  EXPECT_EQ(emit.t2, 20u);
  EXPECT_EQ(emit.k1, kPixelConstantBit);
  EXPECT_EQ(emit.k2, kPixelConstantBit + 1);
  EXPECT_EQ(emit.k3, kPixelConstantBit + 2);
  EXPECT_EQ(emit.firstRectangleConstant, kPixelConstantBit + 3);
  EXPECT_TRUE(decode.rectangle[2]);
  EXPECT_EQ(PixelSizeHighestTemporary::Get(record.pixelSize), 20u);
}

TEST_F(IlFragmentShader, ARefusedShaderReportsItIsNotUnderTheLimits) {
  FragmentProgramUsage usage;
  FragmentProgramNativeCounts native;
  // The same stream that the table above refuses for its depth, here through the entry point that
  // takes the program text.
  EXPECT_FALSE(G3CompileIlFragmentShader(target, DependentReads(3).End().Text(), record, routing, usage, native));
  EXPECT_FALSE(native.underNativeLimits);
  EXPECT_FALSE(G3CompileIlFragmentShader(target, "!!ARBfp1.0\nEND", record, routing, usage, native));
  std::string truncated = MoveFrom(IL_REG_TEXCOORD, 0).End().Text();
  // Cuts the last token in half, so the text no longer holds a whole number of tokens.
  truncated.resize(truncated.size() - 2);
  EXPECT_FALSE(G3CompileIlFragmentShader(target, truncated, record, routing, usage, native));

  Stream kill;
  kill.Op(IL_KIL).Src(IL_REG_TEXCOORD, 0);
  kill.Op(IL_MOV).Dst(IL_REG_COLOR_OUT, 0).Src(IL_REG_TEXCOORD, 0);
  kill.Op(IL_MOV).Dst(IL_REG_DEPTH_OUT, 0).Src(IL_REG_SECONDARY_COLOR, 0);
  ASSERT_TRUE(G3CompileIlFragmentShader(target, kill.End().Text(), record, routing, usage, native));
  EXPECT_TRUE(usage.containsKil);
  EXPECT_TRUE(usage.writesDepth);
  EXPECT_TRUE(usage.readsSecondaryColor);
  // Starts as true, so that the false expected below can only come from the run.
  bool lives = true;
  // A single negative component, here y, is enough to kill the fragment.
  Run({{2, Vector{1, -1, 1, 1}}}, &lives);
  EXPECT_FALSE(lives);
}

}  // namespace
}  // namespace zrv::gl::g3il
