// The translation of IL fragment-shader instructions: each shader is translated instruction by instruction, finished,
// laid out and run on the slot evaluator, and its outputs are compared with what the IL instructions mean, worked out
// here from the third generation's operand rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "opengl/layers/g3/programs/code_addresses.h"
#include "opengl/layers/g3/programs/il_shader_finish.h"
#include "opengl/layers/g3/programs/il_translate.h"
#include "tests/support/pixel_alu.h"

namespace zrv::gl::g3il {
namespace {

using test::PixelAlu;
using Vector = PixelAlu::Vector;

// The tests use IL temporaries up to 5, which map to registers 12 to 17. They must stay below the
// texture temporaries at 20, because a translated sample or preparation would otherwise overwrite
// a shader's own value.
constexpr uint32_t kFirstTemp = 12, kTexTemp = 20, kPrepTemp = 24, kDivideTemp = 27, kRectangleScaleRegister = 28;
// The signs are mixed so that absolute value, sign and kill have something to act on, and no
// component is zero because the divide cases use y, z and w as divisors.
constexpr Vector kCoord0{0.75f, -1.5f, 2.0f, -0.25f};
constexpr Vector kCoord1{0.5f, 0.25f, -2.0f, 4.0f};
constexpr Vector kRectangleScale{64, 32, 1, 1};

// The default, written {} in the tests, is a full write to colour output 0. Mask entries mean 0
// leave, 1 write the result, 2 write zero and 3 write one. A shift of 1 doubles the result. The
// tests fill the fields by position, so their order matters.
struct Dest {
  uint32_t type = IL_REG_COLOR_OUT;
  uint32_t number = 0;
  std::array<uint32_t, 4> mask{1, 1, 1, 1};
  bool saturate = false;
  uint32_t shift = 0;
};

IlSourceOperand Reg(uint32_t type, uint32_t number) {
  IlSourceOperand s;
  s.type = type;
  s.number = number;
  return s;
}
IlSourceOperand Coord(uint32_t n) { return Reg(IL_REG_TEXCOORD, n); }
IlSourceOperand Temp(uint32_t n) { return Reg(IL_REG_TEMP, n); }

// The value of an operand: swizzle, range modifiers, sign, the components before the divisor divided by it, absolute
// value, negation.
Vector Meaning(const IlSourceOperand& s, const Vector& raw) {
  Vector v;
  // The order of these steps decides the value. With invert, bias and times two, x = 0.75 becomes
  // 0.25, then -0.25, then -0.5, and a negation at the end makes it 0.5. A selected zero or one
  // passes through the same steps as a register component.
  for (int c = 0; c < 4; ++c) {
    const uint32_t sel = s.swizzle[c];
    v[c] = sel < 4 ? raw[sel] : sel == kIlSelectZero ? 0.0f : 1.0f;
    if (s.invert) v[c] = 1 - v[c];
    if (s.bias) v[c] = v[c] - 0.5f;
    if (s.times2) v[c] = 2 * v[c];
    if (s.sign) v[c] = v[c] > 0 ? 1.0f : v[c] < 0 ? -1.0f : 0.0f;
  }
  // The divide field is both the switch and the index of the divisor, with 0 for no divide.
  // Dividing by y turns x into 0.75 / -1.5 = -0.5 and leaves y, z and w as they are.
  if (s.divide != 0) {
    const float divisor = v[s.divide];
    for (uint32_t c = 0; c < s.divide; ++c) v[c] /= divisor;
  }
  for (int c = 0; c < 4; ++c) {
    // The absolute value is taken before the negation, so a component with both is never positive.
    if (s.absolute) v[c] = std::fabs(v[c]);
    if (s.negate[c]) v[c] = -v[c];
  }
  return v;
}

// What the test's textures answer: a colour that depends on the unit and on each coordinate, divided by w for a
// projective sample.
Vector Texel(uint32_t unit, const Vector& c) {
  // Each component has its own factor or offset, so a swapped or unprepared coordinate changes the
  // colour. The unit shows only in x, which is why several tests also compare the samples list.
  return {c[0] * 0.5f + static_cast<float>(unit), c[1] * 0.25f, c[2] + 1.0f, c[3] * 2.0f};
}
// w itself stays undivided, just as Meaning leaves the divisor alone, so a projective sample and a
// prepared divide by w can be compared with the same expected texel.
Vector Project(const Vector& c) { return {c[0] / c[3], c[1] / c[3], c[2] / c[3], c[3]}; }

void ExpectNear(const Vector& actual, const Vector& expected, const std::string& what) {
  for (int c = 0; c < 4; ++c) {
    // The tolerance is absolute up to a magnitude of 1 and relative above it, so that the rounding
    // of larger results does not fail a case.
    EXPECT_NEAR(actual[c], expected[c], 1e-5f * std::max(1.0f, std::fabs(expected[c]))) << what << " component " << c;
  }
}

class IlTranslate : public ::testing::Test {
 protected:
  IlTranslate() { Reset(); }

  // The table-driven tests call this before each case: slot counts, node counts and pending
  // components accumulate in the emit state, and the expected numbers are counted from an empty
  // shader.
  void Reset() {
    record = PixelShaderRecord{};
    emit = IlEmitState{};
    decode = IlDecodeState{};
    emit.record = &record;
    emit.firstTexTemp = emit.nextTexTemp = kTexTemp;
    emit.firstPrepTemp = kPrepTemp;
    emit.divideTemp = kDivideTemp;
    emit.firstRectangleConstant = kRectangleScaleRegister;
    emit.t1 = 30;
    emit.t2 = 31;
    // These maps must agree with Run, which loads constant k into kPixelConstantBit + k and the
    // two coordinates into registers 2 and 3.
    for (uint32_t k = 0; k < kIlConstants; ++k) decode.constantRegister[k] = kPixelConstantBit + k;
    for (uint32_t k = 0; k < kIlTemporaries; ++k) decode.temporaryRegister[k] = kFirstTemp + k;
    for (uint32_t k = 0; k < kIlInputs; ++k) decode.texCoordSlot[k] = 2 + k;
    samples.clear();
  }

  // Fills the decode state as one decoded instruction and translates it. The emit state carries
  // over, so successive calls build one shader. The token holds the texture unit from bit 16 up:
  // 3u << 16 samples unit 3.
  uint32_t Translate(uint32_t opcode, const Dest& dest, std::vector<IlSourceOperand> sources, uint32_t token = 0) {
    decode.opcode = opcode;
    decode.opcodeToken = token;
    decode.destType = dest.type;
    decode.destNumber = dest.number;
    decode.writeMask = dest.mask;
    decode.saturate = dest.saturate;
    decode.shift = dest.shift;
    decode.operandCount = static_cast<uint32_t>(sources.size());
    // The operands are cleared first so that modifiers of an earlier instruction do not leak into
    // this one.
    decode.sources = {};
    for (size_t n = 0; n < sources.size(); ++n) decode.sources[n] = sources[n];
    G3TranslateIlInstruction(decode, emit);
    return decode.result;
  }

  // Finishes the shader and runs it with the coordinates and constants given; answers whether the fragment lives.
  bool Run(PixelAlu& alu, const std::vector<std::pair<uint32_t, Vector>>& constants = {}) {
    // This can append slots, so tests that count the translator's own slots read emit.aluCount
    // before they call Run.
    EXPECT_EQ(G3FinishIlShader(emit, decode), kIlSuccess);
    G3SetPixelShaderCodeAddresses(record, false, {});
    alu.registers[2] = kCoord0;
    alu.registers[3] = kCoord1;
    alu.registers[kRectangleScaleRegister] = kRectangleScale;
    for (const auto& [k, value] : constants) alu.registers[kPixelConstantBit + k] = value;
    const PixelAlu::Shader shader{record.config,
                                  record.nodeAddress,
                                  record.texInst,
                                  {record.rgbAddr, record.alphaAddr, record.rgbInst, record.alphaInst}};
    return alu.RunShader(shader, [this](uint32_t unit, uint32_t op, const Vector& c) {
      samples.push_back({unit, op});
      // The evaluator hands over the coordinate undivided, so the callback does the divide for
      // operation 3, the projective sample.
      return Texel(unit, op == 3 ? Project(c) : c);
    });
  }

  Vector ColorOut(const PixelAlu& alu) const {
    Vector out{};
    for (int c = 0; c < 4; ++c) {
      EXPECT_TRUE(alu.colorOutputs[0][c].has_value()) << "component " << c << " is not output";
      out[c] = alu.colorOutputs[0][c].value_or(-1000);
    }
    return out;
  }

  PixelShaderRecord record;
  IlEmitState emit;
  IlDecodeState decode;
  std::vector<std::pair<uint32_t, uint32_t>> samples;  // unit, operation
};

IlSourceOperand Swizzled(IlSourceOperand s, std::array<uint32_t, 4> swizzle) {
  s.swizzle = swizzle;
  return s;
}

struct OperandCase {
  const char* name;
  IlSourceOperand operand;
  uint32_t slots;  // of the prepared move, its preparation included
};

std::vector<OperandCase> OperandCases() {
  std::vector<OperandCase> cases;
  // Every case starts from an unmodified coordinate 0 and changes only what its name says, so the
  // slot count shows the cost of those modifiers.
  auto add = [&](const char* name, uint32_t slots, auto&& change) {
    IlSourceOperand s = Coord(0);
    change(s);
    cases.push_back({name, s, slots});
  };
  add("identity", 1, [](IlSourceOperand&) {});
  add("native w z y w", 1, [](IlSourceOperand& s) { s.swizzle = {3, 2, 1, 3}; });
  // This swizzle is not native: three slots build it in a temporary and the fourth is the move
  // itself. The native w z y w above needs no preparation.
  add("y x z w", 4, [](IlSourceOperand& s) { s.swizzle = {1, 0, 2, 3}; });
  add("uniform negation", 1, [](IlSourceOperand& s) { s.negate = {true, true, true, false}; });
  add("bias", 2, [](IlSourceOperand& s) { s.bias = true; });
  add("bias times two", 2, [](IlSourceOperand& s) { s.bias = s.times2 = true; });
  add("invert", 2, [](IlSourceOperand& s) { s.invert = true; });
  add("invert bias", 2, [](IlSourceOperand& s) { s.invert = s.bias = true; });
  add("times two", 2, [](IlSourceOperand& s) { s.times2 = true; });
  add("invert times two", 2, [](IlSourceOperand& s) { s.invert = s.times2 = true; });
  add("invert bias times two negated", 2, [](IlSourceOperand& s) {
    s.invert = s.bias = s.times2 = true;
    s.negate = {true, true, true, true};
  });
  add("invert x x x x", 3, [](IlSourceOperand& s) {
    s.invert = true;
    s.swizzle = {0, 0, 0, 0};
  });
  // The costs add up: three slots for a swizzle that is not native, one for the bias and one for
  // the move.
  add("bias on z y x w", 5, [](IlSourceOperand& s) {
    s.bias = true;
    s.swizzle = {2, 1, 0, 3};
  });
  // The negation applies to the first result component, not to register component x wherever it is
  // read: the expected value is -0.75, 0.75, 0.75, 0.75.
  add("x negated, absolute, x x x x", 4, [](IlSourceOperand& s) {
    s.negate[0] = true;
    s.absolute = true;
    s.swizzle = {0, 0, 0, 0};
  });
  add("x negated, absolute, y x z w", 4, [](IlSourceOperand& s) {
    s.negate[0] = true;
    s.absolute = true;
    s.swizzle = {1, 0, 2, 3};
  });
  add("uniform negation and absolute on y x z w", 4, [](IlSourceOperand& s) {
    s.negate = {true, true, true, true};
    s.absolute = true;
    s.swizzle = {1, 0, 2, 3};
  });
  add("y negated, invert, native", 3, [](IlSourceOperand& s) {
    s.negate[1] = true;
    s.invert = true;
  });
  add("sign", 10, [](IlSourceOperand& s) { s.sign = true; });
  add("sign on constants", 12, [](IlSourceOperand& s) {
    s.sign = true;
    s.swizzle = {kIlSelectZero, 1, kIlSelectOne, 3};
  });
  // The expected value is 0.375, -0.75, 2, -0.25: x and y are divided by z = 2, while z and w keep
  // their values.
  add("divide by z", 4, [](IlSourceOperand& s) { s.divide = kIlDivideZ; });
  add("divide by y", 4, [](IlSourceOperand& s) { s.divide = kIlDivideY; });
  add("divide by w, z negated", 5, [](IlSourceOperand& s) {
    s.divide = kIlDivideW;
    s.negate[2] = true;
  });
  add("zero and one", 1, [](IlSourceOperand& s) { s.swizzle = {kIlSelectZero, kIlSelectZero, kIlSelectZero, 1}; });
  return cases;
}

TEST_F(IlTranslate, AluOperandsReadWhatTheyMean) {
  for (const OperandCase& c : OperandCases()) {
    Reset();
    ASSERT_EQ(Translate(IL_MOV, {}, {c.operand}), kIlSuccess) << c.name;
    EXPECT_EQ(emit.aluCount, c.slots) << c.name;
    PixelAlu alu;
    ASSERT_TRUE(Run(alu));
    ExpectNear(ColorOut(alu), Meaning(c.operand, kCoord0), c.name);
  }
}

// Two operands read the same register with different modifiers, so a preparation that shared a
// temporary or changed the source would spoil the other operand. In x the result is -1.5 * (0.5 -
// 0.5) + 0.5 = 0.5.
TEST_F(IlTranslate, EveryOperandOfAnInstructionIsPreparedApart) {
  IlSourceOperand a = Swizzled(Coord(0), {1, 0, 2, 3});
  IlSourceOperand b = Coord(1);
  b.bias = true;
  IlSourceOperand c = Coord(1);
  c.negate[2] = true;
  ASSERT_EQ(Translate(IL_MAD, {}, {a, b, c}), kIlSuccess);
  PixelAlu alu;
  ASSERT_TRUE(Run(alu));
  const Vector va = Meaning(a, kCoord0), vb = Meaning(b, kCoord1), vc = Meaning(c, kCoord1);
  Vector expected;
  for (int k = 0; k < 4; ++k) expected[k] = va[k] * vb[k] + vc[k];
  ExpectNear(ColorOut(alu), expected, "mad");
}

TEST_F(IlTranslate, WriteMaskEntriesGiveTheResultZeroOrOne) {
  struct Case {
    std::array<uint32_t, 4> mask;
    uint32_t slots;
  };
  const Vector sentinel{9, 9, 9, 9};
  // The counts include the sentinel move and the add, plus one slot for each of the constants zero
  // and one that the mask asks for. {1, 2, 3, 2} takes 1 + 1 + 2 = 4 slots, and {3, 3, 3, 3} takes
  // 3.
  const Case cases[] = {
      {{1, 2, 3, 2}, 4}, {{3, 3, 3, 3}, 3}, {{0, 0, 0, 3}, 3}, {{2, 0, 1, 0}, 3},
      {{1, 1, 0, 2}, 3}, {{3, 2, 0, 0}, 4}, {{0, 1, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    Reset();
    // The colour first gets a value that shows which components the instruction leaves.
    ASSERT_EQ(Translate(IL_MOV, {}, {Reg(IL_REG_CONSTANT, 0)}), kIlSuccess);
    ASSERT_EQ(Translate(IL_ADD, {IL_REG_COLOR_OUT, 0, c.mask}, {Coord(0), Coord(1)}), kIlSuccess);
    EXPECT_EQ(emit.aluCount, c.slots);
    PixelAlu alu;
    ASSERT_TRUE(Run(alu, {{0, sentinel}}));
    Vector expected;
    for (int k = 0; k < 4; ++k) {
      const uint32_t m = c.mask[k];
      // For {1, 2, 3, 2} this gives 0.75 + 0.5 = 1.25, 0, 1, 0; components with entry 0 keep the
      // sentinel 9.
      expected[k] = m == 0 ? 9.0f : m == 1 ? kCoord0[k] + kCoord1[k] : m == 2 ? 0.0f : 1.0f;
    }
    ExpectNear(ColorOut(alu), expected, "mask");
  }
}

TEST_F(IlTranslate, ASampleIntoTheColourIsPendingUntilAnAluWriteCoversIt) {
  ASSERT_EQ(Translate(IL_TEX, {}, {Coord(0)}, 1u << 16), kIlSuccess);
  EXPECT_EQ(emit.pendingColor, (std::array<bool, 4>{true, true, true, true}));
  ASSERT_EQ(Translate(IL_MOV, {IL_REG_COLOR_OUT, 0, {1, 1, 0, 0}}, {Coord(1)}), kIlSuccess);
  EXPECT_EQ(emit.pendingColor, (std::array<bool, 4>{false, false, true, true}));
  PixelAlu alu;
  ASSERT_TRUE(Run(alu));
  const Vector texel = Texel(1, kCoord0);
  ExpectNear(ColorOut(alu), {kCoord1[0], kCoord1[1], texel[2], texel[3]}, "colour");
  EXPECT_EQ(samples, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}}));
}

// The second sample reads what the first one wrote, which is not available within the same node,
// so the translator has to open another.
TEST_F(IlTranslate, DependentReadsBeginNodes) {
  struct Case {
    const char* name;
    Dest first;
    Vector (*expected)();
  };
  // Static storage lets the lambda below use it without a capture, which the conversion to a plain
  // function pointer requires.
  static const Vector kPlain = Texel(0, kCoord0);
  const Case cases[] = {
      {"plain", {IL_REG_TEMP, 0}, [] { return Texel(0, Texel(0, kCoord0)); }},
      {"saturated",
       {IL_REG_TEMP, 0, {1, 1, 1, 1}, true},
       [] {
         Vector v = kPlain;
         // The first texel 0.375, -0.375, 3, -0.5 is clamped to 0.375, 0, 1, 0 before it serves as
         // the coordinate. An unclamped read would give a different final texel.
         for (float& x : v) x = std::clamp(x, 0.0f, 1.0f);
         return Texel(0, v);
       }},
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Translate(IL_TEX, c.first, {Coord(0)}), kIlSuccess) << c.name;
    EXPECT_EQ(emit.nodeCount, 1u) << c.name;
    ASSERT_EQ(Translate(IL_TEX, {}, {Temp(0)}), kIlSuccess) << c.name;
    EXPECT_EQ(emit.nodeCount, 2u) << c.name;
    // The first node ends in an ALU slot: the move of a saturated result, or an empty one.
    EXPECT_EQ(emit.nodeAluCount[0], 1u) << c.name;
    PixelAlu alu;
    ASSERT_TRUE(Run(alu));
    ExpectNear(ColorOut(alu), c.expected(), c.name);
  }
}

// Samples of a node run before its ALU slots. Placed in the first node, this sample would be
// overwritten by the earlier move into temporary 0, and the sum would be twice the coordinate.
TEST_F(IlTranslate, ASampleIntoATemporaryThatAluCodeOfTheNodeUsesBeginsANode) {
  ASSERT_EQ(Translate(IL_MOV, {IL_REG_TEMP, 0}, {Coord(1)}), kIlSuccess);
  ASSERT_EQ(Translate(IL_MOV, {IL_REG_TEMP, 1}, {Temp(0)}), kIlSuccess);
  ASSERT_EQ(Translate(IL_TEX, {IL_REG_TEMP, 0}, {Coord(0)}), kIlSuccess);
  EXPECT_EQ(emit.nodeCount, 2u);
  ASSERT_EQ(Translate(IL_ADD, {}, {Temp(0), Temp(1)}), kIlSuccess);
  PixelAlu alu;
  ASSERT_TRUE(Run(alu));
  const Vector texel = Texel(0, kCoord0);
  ExpectNear(ColorOut(alu),
             {texel[0] + kCoord1[0], texel[1] + kCoord1[1], texel[2] + kCoord1[2], texel[3] + kCoord1[3]}, "sum");
}

TEST_F(IlTranslate, TheLaterOfTwoMovedSamplesIntoOneTemporaryWins) {
  const Dest saturated{IL_REG_TEMP, 0, {1, 1, 1, 1}, true};
  ASSERT_EQ(Translate(IL_TEX, saturated, {Coord(0)}, 1u << 16), kIlSuccess);
  ASSERT_EQ(Translate(IL_TEX, saturated, {Coord(1)}, 2u << 16), kIlSuccess);
  EXPECT_EQ(emit.nodeCount, 2u);
  ASSERT_EQ(Translate(IL_MOV, {}, {Temp(0)}), kIlSuccess);
  PixelAlu alu;
  ASSERT_TRUE(Run(alu));
  // The unit 2 texel 2.25, 0.0625, -1, 8 is clamped to 1, 0.0625, 0, 1. The first sample would
  // leave 1, 0, 1, 0, so a wrong order shows in y, z and w.
  Vector expected = Texel(2, kCoord1);
  for (float& x : expected) x = std::clamp(x, 0.0f, 1.0f);
  ExpectNear(ColorOut(alu), expected, "colour");
}

TEST_F(IlTranslate, TextureCoordinatesArePreparedBeforeTheirNode) {
  struct Case {
    const char* name;
    uint32_t opcode;
    IlSourceOperand coordinate;
    bool rectangle;
    uint32_t op;        // the texture operation that the word asks for
    uint32_t prepared;  // ALU slots of the preparation
  };
  IlSourceOperand swapped = Swizzled(Coord(0), {1, 0, 2, 3});
  IlSourceOperand projective = Coord(1);
  projective.divide = kIlDivideW;
  IlSourceOperand negatedProjective = projective;
  negatedProjective.negate[1] = true;
  IlSourceOperand absolute = Coord(0);
  absolute.absolute = true;
  IlSourceOperand biased = Coord(0);
  biased.bias = true;
  // A plain divide by w is left to the projective operation 3 and costs no slot. With a negation,
  // or for the biased sample, which already needs operation 4, the divide is done in ALU slots
  // beforehand.
  const Case cases[] = {
      {"swizzle", IL_TEX, swapped, false, 1, 3},
      {"constant", IL_TEX, Reg(IL_REG_CONSTANT, 2), false, 1, 1},
      {"projective", IL_TEX, projective, false, 3, 0},
      {"projective with a negation", IL_TEX, negatedProjective, false, 1, 4},
      {"projective biased sample", IL_TXB, projective, false, 4, 3},
      {"absolute", IL_TEX, absolute, false, 1, 2},
      {"range", IL_TEX, biased, false, 1, 1},
      {"rectangle", IL_TEX, Coord(0), true, 1, 2},
  };
  const Vector constant{0.125f, 0.5f, 0.25f, 2.0f};
  for (const Case& c : cases) {
    Reset();
    // The flag is indexed by texture unit, so it must match the unit 3 in the token below.
    decode.rectangle[3] = c.rectangle;
    // Arithmetic already in the node stays after the preparation and before the sample.
    ASSERT_EQ(Translate(IL_MOV, {IL_REG_TEMP, 5}, {Coord(1)}), kIlSuccess) << c.name;
    ASSERT_EQ(Translate(c.opcode, {}, {c.coordinate}, 3u << 16), kIlSuccess) << c.name;
    // Preparation is ALU code and has to finish before the sample, so it ends the node. Without
    // preparation the sample joins node 1, although that node already holds the move, because the
    // two share no register.
    EXPECT_EQ(emit.nodeCount, c.prepared != 0 ? 2u : 1u) << c.name;
    EXPECT_EQ(emit.aluCount, 1 + c.prepared) << c.name;
    PixelAlu alu;
    ASSERT_TRUE(Run(alu, {{2, constant}}));
    Vector coordinate = Meaning(c.coordinate, c.coordinate.type == IL_REG_CONSTANT ? constant
                                              : c.coordinate.number == 0           ? kCoord0
                                                                                   : kCoord1);
    if (c.rectangle) {
      // The scale of z and w is 1, so only x and y change: 0.75 * 64 = 48 and -1.5 * 32 = -48.
      for (int k = 0; k < 4; ++k) coordinate[k] *= kRectangleScale[k];
    }
    // A projective sample divides by w in the texture unit, a prepared divide before it: the texture sees the same.
    ExpectNear(ColorOut(alu), Texel(3, coordinate), c.name);
    EXPECT_EQ(samples, (std::vector<std::pair<uint32_t, uint32_t>>{{3, c.op}})) << c.name;
    // Temporary 5 was written before the preparation, so this checks that the new node and its
    // prepared registers left it alone.
    ExpectNear(alu.registers[kFirstTemp + 5], kCoord1, c.name);
  }
}

// The colour already has an ALU write in node 1. A sample in that node would run before it and
// lose to the 9s, so each case must open a second node.
TEST_F(IlTranslate, ASampleAfterArithmeticIntoTheSameOutputWins) {
  struct Case {
    const char* name;
    Dest dest;
    Vector (*expected)();
  };
  const Case cases[] = {
      {"direct", {}, [] { return Texel(0, kCoord0); }},
      {"moved with the mask's constants and a scale",
       {IL_REG_COLOR_OUT, 0, {1, 2, 3, 2}, false, 1},
       [] {
         // The scale doubles the sampled x, 0.375 to 0.75, but not the constants of the mask: z
         // stays 1 rather than becoming 2.
         return Vector{Texel(0, kCoord0)[0] * 2, 0, 1, 0};
       }},
      {"saturated",
       {IL_REG_COLOR_OUT, 0, {1, 1, 1, 1}, true},
       [] {
         Vector v = Texel(0, kCoord0);
         for (float& x : v) x = std::clamp(x, 0.0f, 1.0f);
         return v;
       }},
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Translate(IL_MOV, {}, {Reg(IL_REG_CONSTANT, 0)}), kIlSuccess) << c.name;
    ASSERT_EQ(Translate(IL_TEX, c.dest, {Coord(0)}), kIlSuccess) << c.name;
    EXPECT_EQ(emit.nodeCount, 2u) << c.name;
    PixelAlu alu;
    ASSERT_TRUE(Run(alu, {{0, Vector{9, 9, 9, 9}}})) << c.name;
    ExpectNear(ColorOut(alu), c.expected(), c.name);
  }
}

TEST_F(IlTranslate, AKillTestsItsCoordinate) {
  struct Case {
    const char* name;
    IlSourceOperand coordinate;
    bool lives;
  };
  // Reads x and z, which are positive, so the fragment lives; the zw case below brings the
  // negative w into its second component and must die.
  IlSourceOperand positive = Swizzled(Coord(0), {0, 2, 0, 2});
  IlSourceOperand zw = Swizzled(Coord(0), {2, 3, 2, 2});
  IlSourceOperand negated = Coord(0);
  negated.negate[1] = negated.negate[3] = true;
  const Case cases[] = {
      {"negative component", Coord(0), false},   {"positive swizzle", positive, true},
      {"negative w swizzled", zw, false},        {"constant", Reg(IL_REG_CONSTANT, 1), true},
      {"negated where negative", negated, true},
  };
  for (const Case& c : cases) {
    Reset();
    // The colour is written first so that the finished shader has an output whether or not the
    // fragment is killed.
    ASSERT_EQ(Translate(IL_MOV, {}, {Coord(1)}), kIlSuccess);
    ASSERT_EQ(Translate(IL_KIL, {kIlNoRegister}, {c.coordinate}), kIlSuccess) << c.name;
    PixelAlu alu;
    EXPECT_EQ(Run(alu, {{1, Vector{1, 1, 1, 1}}}), c.lives) << c.name;
    EXPECT_EQ(pixel_tex_inst::Opcode::Get(record.texInst[0]), pixel_tex_inst::Op::kKill) << c.name;
  }
}

TEST_F(IlTranslate, TheDepthIsTakenFromXWhereTheResultIsNotReplicated) {
  struct Case {
    uint32_t opcode;
    bool depthCopy;
    float expected;
  };
  // A dot product puts the same value in every component, so w already holds the depth -4. The
  // product differs per component, so x = 0.75 * 0.5 = 0.375 has to be copied into w by the
  // finish.
  const Case cases[] = {
      {IL_DP3, false, kCoord0[0] * kCoord1[0] + kCoord0[1] * kCoord1[1] + kCoord0[2] * kCoord1[2]},
      {IL_MUL, true, kCoord0[0] * kCoord1[0]},
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Translate(IL_MOV, {}, {Coord(0)}), kIlSuccess);
    ASSERT_EQ(Translate(c.opcode, {IL_REG_DEPTH_OUT, 0, {1, 0, 0, 0}}, {Coord(0), Coord(1)}), kIlSuccess);
    EXPECT_EQ(emit.depthCopy, c.depthCopy) << c.opcode;
    PixelAlu alu;
    ASSERT_TRUE(Run(alu));
    ASSERT_TRUE(alu.depthOutput.has_value()) << c.opcode;
    EXPECT_NEAR(*alu.depthOutput, c.expected, 1e-5f) << c.opcode;
  }
}

TEST_F(IlTranslate, SlotLimitsAreResourceErrors) {
  // The 30 samples share one temporary and one coordinate, so the slot count is the limit they
  // reach. The refused sample must not be counted.
  for (uint32_t k = 0; k < 30; ++k) ASSERT_EQ(Translate(IL_TEX, {IL_REG_TEMP, 0}, {Coord(0)}), kIlSuccess) << k;
  EXPECT_EQ(Translate(IL_TEX, {IL_REG_TEMP, 0}, {Coord(0)}), kIlResourcesExceeded);
  EXPECT_EQ(emit.texCount, 30u);

  Reset();
  // The count is set directly instead of emitting real slots. Two slots are left, but this swizzle
  // alone needs three, so the preparation must be refused; in the texture case no sample may be
  // recorded either.
  emit.aluCount = kIlAluSlotLimit - 2;
  EXPECT_EQ(Translate(IL_ADD, {}, {Swizzled(Coord(0), {1, 0, 2, 3}), Coord(1)}), kIlResourcesExceeded);
  Reset();
  emit.aluCount = kIlAluSlotLimit - 2;
  EXPECT_EQ(Translate(IL_TEX, {}, {Swizzled(Coord(0), {1, 0, 2, 3})}), kIlResourcesExceeded);
  EXPECT_EQ(emit.texCount, 0u);
}

TEST_F(IlTranslate, OperandTests) {
  struct Case {
    uint32_t opcode;
    std::array<uint32_t, 4> swizzle;
    bool nativeForOp;
  };
  // The answer depends on the opcode: the rotation y z x is native for an add but not for a cross
  // product, and a texture coordinate that differs from the identity only in w is not native.
  const Case cases[] = {
      {IL_ADD, {3, 2, 1, 3}, true},  {IL_ADD, {1, 2, 0, 0}, true},   {IL_CROSS, {1, 2, 0, 3}, false},
      {IL_ADD, {1, 0, 2, 3}, false}, {IL_ADD, {2, 2, 2, 0}, true},   {IL_TEX, {0, 1, 2, 2}, false},
      {IL_KIL, {0, 1, 2, 3}, true},  {IL_CROSS, {0, 1, 2, 0}, true},
  };
  for (const Case& c : cases) {
    decode.opcode = c.opcode;
    decode.sources[0].swizzle = c.swizzle;
    EXPECT_EQ(G3IsNativeSwizzleForOp(decode, 0), c.nativeForOp) << c.opcode;
  }
  decode.opcode = IL_TEX;
  decode.sources[0] = Coord(0);
  decode.sources[0].divide = kIlDivideW;
  // A texture divide by w counts as no divide, because the projective sample does it. A negated
  // component, or the biased sample, takes that way out and the same modifier must then be
  // prepared.
  EXPECT_TRUE(G3HasNoDivideModifier(decode, 0));
  decode.sources[0].negate[3] = true;
  EXPECT_FALSE(G3HasNoDivideModifier(decode, 0));
  EXPECT_FALSE(G3HasUniformNegate(decode, 0));
  decode.opcode = IL_TXB;
  decode.sources[0] = Coord(0);
  decode.sources[0].divide = kIlDivideW;
  EXPECT_FALSE(G3HasNoDivideModifier(decode, 0));
  decode.sources[0].divide = 0;
  decode.sources[0].absolute = true;
  EXPECT_FALSE(G3HasNoTextureAbs(decode, 0));
  decode.opcode = IL_ADD;
  // The absolute value is still set here; for an ALU opcode the answer is true all the same, since
  // the test concerns texture coordinates.
  EXPECT_TRUE(G3HasNoTextureAbs(decode, 0));
}

}  // namespace
}  // namespace zrv::gl::g3il
