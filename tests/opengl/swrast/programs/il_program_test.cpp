// Fragment programs given as IL tokens, drawn by the software pipeline: each opcode, modifier and register against
// its equation at one pixel, the words refused at loading, and the fourth generation's streams against the programs
// that they were written from and against the reference evaluator.
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include "opengl/layers/g4/programs/fragment_program.h"
#include "opengl/shading/fragment/record.h"
#include "tests/opengl/swrast/programs/program_fixture.h"
#include "tests/support/il_evaluator.h"
#include "tests/support/random_bytes.h"

namespace zrv::test {
namespace {

using namespace gl;

// Streams are put together word by word in a chained builder, loaded through the ordinary
// program-string call, and checked by reading back a pixel or a depth. The table's cases share one
// path: literals are defined, a case's body leaves its value in temporary 0, and a closing MAD
// squeezes it into a colour, so the expected value goes through the same mapping. Refused streams
// end at the error that loading gives. Text programs are drawn, written out as words, run by the
// evaluator and drawn again. Helpers share only GL state, so loading, parameters and current
// attributes must come before the draw.
constexpr uint32_t kConstant = 1, kTemp = 4, kFog = 11, kTexCoord = 12, kColorOut = 13, kDepthOut = 14, kPosition = 18,
                   kPrimary = 20, kSecondary = 21;

// The opcodes that only pixel programs have, by their numbers.
enum PixelOpcode : uint32_t {
  IL_CEIL = 11,
  IL_DIST = 23,
  IL_DIV = 24,
  IL_FACEFORWARD = 39,
  IL_LEN = 49,
  IL_LN = 51,
  IL_MOD = 61,
  IL_NRM = 67,
  IL_REDUCE_PI = 68,
  IL_REFLECT = 72,
  IL_SGN = 77,
  IL_SQRT = 80,
  IL_TAN = 82,
  IL_TRUNC = 87,
};

// A stream of words after the header, from the two that open it.
struct Il {
  // These two words are ordinary elements, so a refusal case can overwrite either by index and a
  // generated stream can replace the whole vector with its own opening words.
  std::vector<uint32_t> words{1, 0x00010001};

  // The upper half of the word is read according to the opcode: SET takes its relation there, TEX
  // its sampler, and the declaration in the kill test its unit and texture kind.
  Il& Op(uint32_t opcode, uint32_t control = 0) {
    words.push_back(opcode | control << 16);
    return *this;
  }
  // Bit 22 says that a modifier word follows. Its low byte has two bits for each component, x
  // lowest: 0 keeps the old value, 1 writes, 2 stores zero and 3 stores one, so 0x55 writes all
  // four. Bit 8 clamps to [0, 1], and the bits from 9 up choose a scale, such as 1 for times two
  // and 5 for a quarter.
  Il& Dst(uint32_t type, uint32_t number, uint32_t modifier = 0x55) {
    words.push_back(number | type << 16 | 1u << 22);
    words.push_back(modifier);
    return *this;
  }
  // The low sixteen bits hold one selector of four bits for each component, x lowest: 0 to 3 pick
  // x to w, 4 is zero, 5 is one, and adding 8 negates. Thus 0x3210 leaves the register as it is.
  // Bits 16 to 20 are invert, bias, times two, sign and absolute value, and the divisor starts at
  // bit 21.
  Il& Src(uint32_t type, uint32_t number, uint32_t modifier = 0x3210) {
    words.push_back(number | type << 16 | 1u << 22);
    words.push_back(modifier);
    return *this;
  }
  // The register word leaves bit 22 clear because no modifier follows; the next four words are the
  // bit patterns of the floats.
  Il& Def(uint32_t number, const Vec4& value) {
    Op(IL_DEF);
    words.push_back(number | kConstant << 16);
    for (const float component : value) words.push_back(std::bit_cast<uint32_t>(component));
    return *this;
  }
  Il& Raw(uint32_t word) {
    words.push_back(word);
    return *this;
  }
  Il& End() { return Raw(IL_END); }

  // The words start at byte 10, right behind the text header, which is no multiple of four; memcpy
  // copes with that where a write through a uint32_t pointer would not.
  std::string Text() const {
    std::string text = "!!ILfs1.0\n";
    const size_t at = text.size();
    text.resize(at + words.size() * sizeof(uint32_t));
    std::memcpy(text.data() + at, words.data(), words.size() * sizeof(uint32_t));
    return text;
  }
};

GLenum Load(const std::string& text) {
  // The length has to be passed because a stream is full of zero bytes, at which a terminated
  // string would end. Reading the error here also clears it, so one refusal does not show up in
  // the next load.
  glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                     text.data());
  return glGetError();
}

// The literals that every case may read, and the fragment's inputs.
constexpr Vec4 kA{0.5f, 0.25f, -0.75f, 1.5f};
constexpr Vec4 kB{0.1f, 0.2f, 0.3f, 0.4f};
constexpr Vec4 kC{1.0f, -1.0f, 0.5f, 0.0f};
constexpr Vec4 kD{0.3f, 0.1f, 0.5f, 1.0f};
constexpr Vec4 kLight{0.5f, 0.5f, 0.0f, 2.0f};
constexpr Vec4 kAngle{0.0f, 0.0f, 0.0f, 3.5f};
constexpr Vec4 kP{0.2f, 0.4f, 0.6f, 0.8f};
constexpr Vec4 kStrq{0.25f, 0.125f, 0.375f, 0.5f};
// Slot 7 is left without a literal on purpose of the case that reads local parameter 7. The scale
// and the offset sit at 30 and 31, apart from the numbers that the cases use.
enum Literal : uint32_t { kLa, kLb, kLc, kLd, kLLight, kLAngle, kLTenth, kLScale = 30, kLOffset = 31 };

// Each case leaves its value in temporary 0, which the stream then maps from [-4, 4] into the colour.
struct IlCase {
  const char* name;
  std::function<void(Il&)> body;
  Vec4 expected;
};

// Sources go in with the plain modifier, and opcodes that work on a single number then read w: RCP
// of kLa is 1 / 1.5, not 1 / 0.5. The destination is temporary 0 with all components written, as
// the closing MAD expects.
void Op1(Il& il, uint32_t opcode, uint32_t a, uint32_t control = 0) {
  il.Op(opcode, control).Dst(kTemp, 0).Src(kConstant, a);
}
void Op2(Il& il, uint32_t opcode, uint32_t a, uint32_t b, uint32_t control = 0) {
  il.Op(opcode, control).Dst(kTemp, 0).Src(kConstant, a).Src(kConstant, b);
}
void Op3(Il& il, uint32_t opcode, uint32_t a, uint32_t b, uint32_t c, uint32_t control = 0) {
  il.Op(opcode, control).Dst(kTemp, 0).Src(kConstant, a).Src(kConstant, b).Src(kConstant, c);
}
// Selectors read from the right: 0x01A3 gives w, negated z, y and x, which turns kA into 1.5,
// 0.75, 0.25, 0.5.
void Moved(Il& il, uint32_t modifier) { il.Op(IL_MOV).Dst(kTemp, 0).Src(kConstant, kLa, modifier); }

Vec4 Same(float value) { return {value, value, value, value}; }
// Relations run from 0 to 5 as !=, ==, >=, >, <= and <. The value is an index as well: 0 to 4
// stand for 0, 0.5, 1, -0.5 and -1. So Compare(5, 2) asks for less than 1.
constexpr uint32_t Compare(uint32_t relation, uint32_t value) { return relation | value << 6; }

// Some equations differ in how many components they take. LEN, DIST and REFLECT use four: REFLECT
// is a - 2 * 0.475 * b, with the DP4 of the two. NRM divides all four by the length of the first
// three, sqrt(0.14). COMPARE takes its second source where the relation holds for the first, else
// its third. A division by z or w changes only the components before the divisor, and by the
// absolute value in the case of z = -0.75.
const IlCase kIlCases[] = {
    // Each opcode.
    {"ABS", [](Il& il) { Op1(il, IL_ABS, kLa); }, {0.5f, 0.25f, 0.75f, 1.5f}},
    {"ADD", [](Il& il) { Op2(il, IL_ADD, kLa, kLb); }, {0.6f, 0.45f, -0.45f, 1.9f}},
    {"SUB", [](Il& il) { Op2(il, IL_SUB, kLa, kLb); }, {0.4f, 0.05f, -1.05f, 1.1f}},
    {"MUL", [](Il& il) { Op2(il, IL_MUL, kLa, kLb); }, {0.05f, 0.05f, -0.225f, 0.6f}},
    {"DIV", [](Il& il) { Op2(il, IL_DIV, kLb, kLa); }, {0.2f, 0.8f, -0.4f, 0.4f / 1.5f}},
    {"MOD", [](Il& il) { Op2(il, IL_MOD, kLa, kLd); }, {0.2f, 0.05f, -0.25f, 0.5f}},
    {"MAD", [](Il& il) { Op3(il, IL_MAD, kLa, kLb, kLc); }, {1.05f, -0.95f, 0.275f, 0.6f}},
    {"LRP", [](Il& il) { Op3(il, IL_LRP, kLb, kLa, kLc); }, {0.95f, -0.75f, 0.125f, 0.6f}},
    {"MAX", [](Il& il) { Op2(il, IL_MAX, kLa, kLb); }, {0.5f, 0.25f, 0.3f, 1.5f}},
    {"MIN", [](Il& il) { Op2(il, IL_MIN, kLa, kLb); }, {0.1f, 0.2f, -0.75f, 0.4f}},
    {"CLAMP", [](Il& il) { Op3(il, IL_CLAMP, kLa, kLb, kLd); }, {0.3f, 0.1f, 0.3f, 1.0f}},
    {"MOV", [](Il& il) { Op1(il, IL_MOV, kLa); }, kA},
    {"FRC", [](Il& il) { Op1(il, IL_FRC, kLa); }, {0.5f, 0.25f, 0.25f, 0.5f}},
    {"FLOOR", [](Il& il) { Op1(il, IL_FLOOR, kLa); }, {0, 0, -1, 1}},
    {"CEIL", [](Il& il) { Op1(il, IL_CEIL, kLa); }, {1, 1, 0, 2}},
    {"TRUNC", [](Il& il) { Op1(il, IL_TRUNC, kLa); }, {0, 0, 0, 1}},
    {"ROUND", [](Il& il) { Op1(il, IL_ROUND, kLa); }, {1, 0, -1, 2}},
    {"SGN", [](Il& il) { Op1(il, IL_SGN, kLc); }, {1, -1, 1, 0}},
    {"CMP >= 0", [](Il& il) { Op3(il, IL_COMPARE, kLa, kLb, kLc, kIlCmpGe0); }, {0.1f, 0.2f, 0.5f, 0.4f}},
    {"CMP < 0", [](Il& il) { Op3(il, IL_COMPARE, kLa, kLb, kLc, kIlCmpLt0); }, {1, -1, 0.3f, 0}},
    {"CMP > 0.5 as the fourth generation writes it",
     [](Il& il) { Op3(il, IL_COMPARE, kLa, kLb, kLc, kIlCndHalf); },
     {1, -1, 0.5f, 0.4f}},
    {"CMP == 0.5", [](Il& il) { Op3(il, IL_COMPARE, kLa, kLb, kLc, Compare(1, 1)); }, {0.1f, -1, 0.5f, 0}},
    {"CMP != 0.5", [](Il& il) { Op3(il, IL_COMPARE, kLa, kLb, kLc, Compare(0, 1)); }, {1, 0.2f, 0.3f, 0.4f}},
    {"CMP > -0.5", [](Il& il) { Op3(il, IL_COMPARE, kLa, kLb, kLc, Compare(3, 3)); }, {0.1f, 0.2f, 0.5f, 0.4f}},
    {"CMP < 1", [](Il& il) { Op3(il, IL_COMPARE, kLa, kLb, kLc, Compare(5, 2)); }, {0.1f, 0.2f, 0.3f, 0}},
    {"CMP <= -1", [](Il& il) { Op3(il, IL_COMPARE, kLa, kLb, kLc, Compare(4, 4)); }, kC},
    {"SET >=", [](Il& il) { Op2(il, IL_SET, kLa, kLb, 2); }, {1, 1, 0, 1}},
    {"SET <", [](Il& il) { Op2(il, IL_SET, kLa, kLb, 5); }, {0, 0, 1, 0}},
    {"SET ==", [](Il& il) { Op2(il, IL_SET, kLa, kLa, 1); }, {1, 1, 1, 1}},
    {"SET !=", [](Il& il) { Op2(il, IL_SET, kLa, kLb, 0); }, {1, 1, 1, 1}},
    {"SET >", [](Il& il) { Op2(il, IL_SET, kLa, kLb, 3); }, {1, 1, 0, 1}},
    {"SET <=", [](Il& il) { Op2(il, IL_SET, kLa, kLb, 4); }, {0, 0, 1, 0}},
    {"DP3", [](Il& il) { Op2(il, IL_DP3, kLa, kLb); }, Same(-0.125f)},
    {"DP4", [](Il& il) { Op2(il, IL_DP4, kLa, kLb); }, Same(0.475f)},
    {"DP2ADD", [](Il& il) { Op3(il, IL_DP2ADD, kLa, kLb, kLc); }, Same(1.1f)},
    {"DST", [](Il& il) { Op2(il, IL_DST, kLa, kLb); }, {1, 0.05f, -0.75f, 0.4f}},
    {"CROSS", [](Il& il) { Op2(il, IL_CROSS, kLa, kLb); }, {0.225f, -0.225f, 0.075f, 1}},
    {"LEN", [](Il& il) { Op1(il, IL_LEN, kLb); }, Same(std::sqrt(0.3f))},
    {"DIST", [](Il& il) { Op2(il, IL_DIST, kLa, kLb); }, Same(std::sqrt(2.475f))},
    {"NRM",
     [](Il& il) { Op1(il, IL_NRM, kLb); },
     {0.1f / std::sqrt(0.14f), 0.2f / std::sqrt(0.14f), 0.3f / std::sqrt(0.14f), 0.4f / std::sqrt(0.14f)}},
    {"REFLECT", [](Il& il) { Op2(il, IL_REFLECT, kLa, kLb); }, {0.405f, 0.06f, -1.035f, 1.12f}},
    {"FACEFORWARD", [](Il& il) { Op3(il, IL_FACEFORWARD, kLa, kLb, kLc); }, {-1, 1, -0.5f, 0}},
    {"LIT", [](Il& il) { Op1(il, IL_LIT, kLLight); }, {1, 0.5f, 0.25f, 1}},
    {"SCS writes x and y", [](Il& il) { Op1(il, IL_SCS, kLa); }, {std::cos(1.5f), std::sin(1.5f), 0, 0}},
    {"COS", [](Il& il) { Op1(il, IL_COS, kLa); }, Same(std::cos(1.5f))},
    {"SIN", [](Il& il) { Op1(il, IL_SIN, kLa); }, Same(std::sin(1.5f))},
    {"TAN", [](Il& il) { Op1(il, IL_TAN, kLb); }, Same(std::tan(0.4f))},
    {"EXPE", [](Il& il) { Op1(il, IL_EXPE, kLb); }, Same(std::exp(0.4f))},
    {"EXP", [](Il& il) { Op1(il, IL_EXP, kLb); }, Same(std::exp2(0.4f))},
    {"LOG", [](Il& il) { Op1(il, IL_LOG, kLb); }, Same(std::log2(0.4f))},
    {"LN", [](Il& il) { Op1(il, IL_LN, kLb); }, Same(std::log(0.4f))},
    {"RCP", [](Il& il) { Op1(il, IL_RCP, kLa); }, Same(1 / 1.5f)},
    {"RSQ", [](Il& il) { Op1(il, IL_RSQ, kLb); }, Same(1 / std::sqrt(0.4f))},
    {"SQRT", [](Il& il) { Op1(il, IL_SQRT, kLb); }, Same(std::sqrt(0.4f))},
    {"POW", [](Il& il) { Op2(il, IL_POW, kLb, kLa); }, Same(std::pow(0.4f, 1.5f))},
    {"REDUCE_PI", [](Il& il) { Op1(il, IL_REDUCE_PI, kLAngle); }, Same(3.5f - 2 * std::numbers::pi_v<float>)},
    // Each source modifier.
    {"a swizzle with a negated component", [](Il& il) { Moved(il, 0x01A3); }, {1.5f, 0.75f, 0.25f, 0.5f}},
    {"the selectors of zero and one", [](Il& il) { Moved(il, 0x5454); }, {0, 1, 0, 1}},
    {"invert", [](Il& il) { Moved(il, 0x3210 | 1u << 16); }, {0.5f, 0.75f, 1.75f, -0.5f}},
    {"bias", [](Il& il) { Moved(il, 0x3210 | 1u << 17); }, {0, -0.25f, -1.25f, 1}},
    {"times two", [](Il& il) { Moved(il, 0x3210 | 1u << 18); }, {1, 0.5f, -1.5f, 3}},
    {"sign", [](Il& il) { Moved(il, 0x3210 | 1u << 19); }, {1, 1, -1, 1}},
    {"absolute value", [](Il& il) { Moved(il, 0x3210 | 1u << 20); }, {0.5f, 0.25f, 0.75f, 1.5f}},
    {"negation after the absolute value", [](Il& il) { Moved(il, 0xBA98 | 1u << 20); }, {-0.5f, -0.25f, -0.75f, -1.5f}},
    {"invert, bias and times two in order", [](Il& il) { Moved(il, 0x3210 | 7u << 16); }, {0, 0.5f, 2.5f, -2}},
    {"a division by y", [](Il& il) { Moved(il, 0x3210 | 1u << 21); }, {2, 0.25f, -0.75f, 1.5f}},
    {"a division by z", [](Il& il) { Moved(il, 0x3210 | 2u << 21); }, {-0.5f / 0.75f, -0.25f / 0.75f, -0.75f, 1.5f}},
    {"a division by w", [](Il& il) { Moved(il, 0x3210 | 3u << 21); }, {0.5f / 1.5f, 0.25f / 1.5f, -0.5f, 1.5f}},
    // Each destination control.
    {"write controls",
     [](Il& il) {
       // The first move fills the temporary, so that a component which the second one keeps has a
       // known value.
       Op1(il, IL_MOV, kLa);
       // 0x78 is 01 11 10 00 in pairs from w down to x: x keeps 0.5, y becomes zero, z becomes
       // one, and w takes 0.4 from kLb.
       il.Op(IL_MOV).Dst(kTemp, 0, 0x78).Src(kConstant, kLb);
     },
     {0.5f, 0, 1, 0.4f}},
    {"clamp", [](Il& il) { il.Op(IL_MOV).Dst(kTemp, 0, 0x155).Src(kConstant, kLa); }, {0.5f, 0.25f, 0, 1}},
    {"times two", [](Il& il) { il.Op(IL_MOV).Dst(kTemp, 0, 0x55 | 1u << 9).Src(kConstant, kLa); }, {1, 0.5f, -1.5f, 3}},
    {"a quarter",
     [](Il& il) { il.Op(IL_MOV).Dst(kTemp, 0, 0x55 | 5u << 9).Src(kConstant, kLa); },
     {0.125f, 0.0625f, -0.1875f, 0.375f}},
    {"the scale before the clamp",
     [](Il& il) { il.Op(IL_MOV).Dst(kTemp, 0, 0x155 | 3u << 9).Src(kConstant, kLb); },
     {0.8f, 1, 1, 1}},
    // Each input.
    {"the primary colour", [](Il& il) { il.Op(IL_MOV).Dst(kTemp, 0).Src(kPrimary, 0); }, kP},
    {"a texture coordinate", [](Il& il) { il.Op(IL_MOV).Dst(kTemp, 0).Src(kTexCoord, 0); }, kStrq},
    {"the secondary colour",
     [](Il& il) { il.Op(IL_MOV).Dst(kTemp, 0, 0x15).Src(kSecondary, 0).Op(IL_MOV).Dst(kTemp, 0, 0x40).Src(kPrimary, 0); },
     {0.1f, 0.3f, 0.5f, 0.8f}},
    {"the fog coordinate", [](Il& il) { il.Op(IL_MOV).Dst(kTemp, 0).Src(kFog, 0); }, {0.75f, 0, 0, 1}},
    {"the position",
     [](Il& il) { il.Op(IL_MUL).Dst(kTemp, 0).Src(kPosition, 0).Src(kConstant, kLTenth); },
     {0.35f, 0.55f, 0.5f, 1}},
    {"a constant without a literal reads the local parameter",
     [](Il& il) { il.Op(IL_MOV).Dst(kTemp, 0).Src(kConstant, 7); },
     {0.125f, 0.25f, 0.375f, -0.5f}},
};

class IlRaster : public ProgramRaster {
 protected:
  // Puts the literals in front of the body, since definitions must precede instructions that read
  // them, and the mapping behind it. ASSERT_EQ needs a function that returns nothing, so a stream
  // that fails to load is reported here and not through a result.
  void UseIl(const std::function<void(Il&)>& body) {
    Il il;
    il.Def(kLa, kA).Def(kLb, kB).Def(kLc, kC).Def(kLd, kD).Def(kLLight, kLight).Def(kLAngle, kAngle);
    il.Def(kLTenth, {0.1f, 0.1f, 1, 1}).Def(kLScale, Same(0.125f)).Def(kLOffset, Same(0.5f));
    body(il);
    // Colour is the value times 0.125 plus 0.5, so -4 becomes 0, 0 becomes 0.5 and 4 becomes 1. A
    // value outside that range would be clamped and could no longer be told from the limit.
    il.Op(IL_MAD).Dst(kColorOut, 0).Src(kTemp, 0).Src(kConstant, kLScale).Src(kConstant, kLOffset).End();
    ASSERT_EQ(Load(il.Text()), GLenum{GL_NO_ERROR});
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
  }

  // CoverWith draws at once, so the parameter, the secondary colour and the fog coordinate have to
  // be set before it.
  void DrawInputs() {
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 7, 0.125f, 0.25f, 0.375f, -0.5f);
    glSecondaryColor3fEXT(0.1f, 0.3f, 0.5f);
    glFogCoordfEXT(0.75f);
    CoverWith(kP, kStrq);
  }
};

TEST_F(IlRaster, EachOpcodeModifierAndInputFollowsItsEquation) {
  // Without this source the fog value would come from the fragment's depth, and the 0.75 given to
  // glFogCoordfEXT would not reach the program.
  glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
  for (const IlCase& row : kIlCases) {
    glClear(GL_COLOR_BUFFER_BIT);
    UseIl(row.body);
    DrawInputs();
    Vec4 mapped;
    // The tolerance of 1.5 / 255 in the colour amounts to about 0.047 in the value, because the
    // mapping shrinks it by eight. SUB's -1.05, for instance, is looked for at 0.36875.
    for (size_t c = 0; c < 4; ++c) mapped[c] = row.expected[c] * 0.125f + 0.5f;
    // Pixel (3, 5) has its centre at (3.5, 5.5), which is where the position case gets 0.35 and
    // 0.55 after its multiplication by a tenth.
    ExpectColor(3, 5, mapped, row.name);
  }
}

TEST_F(IlRaster, KillsSamplesAndDepthsReachTheBuffers) {
  // These are RGBA bytes in memory order, while Pixel gives alpha, red, green, blue from the top
  // down. Hence 0xFF0000FF is the red texel here but an opaque blue pixel in the expectations
  // below.
  constexpr uint32_t kRedTexel = 0xFF0000FF, kBlueTexel = 0xFFFF0000;
  DefineTexture(GL_TEXTURE0_ARB, {kRedTexel, kBlueTexel});
  glEnable(GL_DEPTH_TEST);
  // Depth writes need the test enabled, and GL_ALWAYS lets the fragments that survive through
  // whatever depth the program gives them.
  glDepthFunc(GL_ALWAYS);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Il il;
  il.Def(0, {-16, 0, 0, 0}).Def(1, {0.25f, 0, 0, 0});
  il.Op(19, 2 | 0 << 4);  // a two-dimensional texture on unit 0
  // At pixel 4 x becomes 4.5 - 16 = -11.5 and the fragment is dropped; at pixel 20 it is 4.5 and
  // the fragment stays.
  il.Op(IL_ADD).Dst(kTemp, 0).Src(kPosition, 0).Src(kConstant, 0);
  il.Op(48).Src(kTemp, 0, 0x0000);  // x of the position less 16
  // The modifier divides by w before sampling: 0.3 / 0.5 = 0.6, in the right half of a texture two
  // texels wide. Undivided, 0.3 would pick the left one.
  il.Op(IL_TEX, 0).Dst(kColorOut, 0).Src(kTexCoord, 0, 0x3210 | 3u << 21);
  // The depth is taken from x alone, which is why 0x01 writes just that component. 0.25 * 0xFFFFFF
  // cut to a whole number is 0x3FFFFF.
  il.Op(IL_MOV).Dst(kDepthOut, 0, 0x01).Src(kConstant, 1).End();
  ASSERT_EQ(Load(il.Text()), GLenum{GL_NO_ERROR});
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  CoverWith(kP, {0.3f, 0, 0, 0.5f});  // projected, s is 0.6
  EXPECT_EQ(Pixel(4, 4), 0u) << "killed";
  EXPECT_EQ(Pixel(20, 4), 0xFF0000FFu) << "the second texel";
  EXPECT_EQ(Depth(20, 4), 0x3FFFFFu) << "the depth in x";
  EXPECT_EQ(Depth(4, 4), 0xFFFFFFu) << "a killed fragment leaves the depth alone";
}

TEST_F(IlRaster, StreamsThatNoPixelProgramMayBeAreRefused) {
  // Adds the body behind valid opening words but no END, so a case must bring its own and can also
  // leave it out.
  const auto program = [](std::vector<uint32_t> body) {
    Il il;
    il.words.insert(il.words.end(), body.begin(), body.end());
    return il;
  };
  // Bit 22 is clear in these registers, so no modifier words follow and a whole move takes three
  // words.
  const uint32_t move = IL_MOV, out = kColorOut << 16, primary = kPrimary << 16;
  const std::pair<const char*, Il> cases[] = {
      {"another stream mark",
       [] {
         Il il;
         il.words[0] = 2;
         return il.End();
       }()},
      {"a vertex program",
       [] {
         Il il;
         il.words[1] = 0x00000101;
         return il.End();
       }()},
      {"no END", program({move, out, primary})},
      {"an opcode without a meaning", program({2, out, primary, IL_END})},
      {"an opcode beyond the table", program({89, IL_END})},
      {"reserved bits in an opcode", program({move | 1u << 28, out, primary, IL_END})},
      {"reserved bits in a register", program({move, out | 1u << 24, primary, IL_END})},
      {"relative addressing", program({move, out, primary | 1u << 23, 0, IL_END})},
      {"a temporary beyond 31", program({move, kTemp << 16 | 32, primary, IL_END})},
      {"a write to an input", program({move, primary, primary, IL_END})},
      {"a divide beyond w", program({move, out, primary | 1u << 22, 0x3210 | 4u << 21, IL_END})},
      {"a scale beyond an eighth", program({move, out | 1u << 22, 0x55 | 7u << 9, primary, IL_END})},
      {"an unknown comparison", program({IL_COMPARE | 6u << 16, out, primary, primary, primary, IL_END})},
      {"a declaration after an instruction", program({move, out, primary, 19 | 2u << 16, IL_END})},
      {"a sampler beyond 15", program({IL_TEX | 16u << 16, out, kTexCoord << 16, IL_END})},
      {"a data block", program({IL_DATA, 1, IL_END})},
  };
  // Load clears the error as it reads it, so each row is judged by its own stream.
  for (const auto& [name, il] : cases) EXPECT_EQ(Load(il.Text()), GLenum{GL_INVALID_OPERATION}) << name;
  // The 2 counts itself and the one word of text, so `move` is read as the next opcode. This
  // stream also shows that the plain move used in the refused ones loads when nothing is wrong
  // with it.
  EXPECT_EQ(Load(program({IL_COMMENT, 2, 0x41414141, move, out, primary, IL_END}).Text()), GLenum{GL_NO_ERROR})
      << "a comment";
}

// The fourth generation writes its streams from the parsed program; drawn from those streams, a program gives the
// same pixels as drawn from its text, and the reference evaluator agrees.
class FourthGenerationStreams : public IlRaster {
 protected:
  struct Drawn {
    Vec4 fromText;
    Vec4 fromStream;
    IlEvaluator::Vector evaluated;
  };

  // Takes the same pixel along three routes: from the text, from the evaluator and from the
  // generated stream. It returns a value, so its checks are EXPECT and it carries on after a
  // failure. The caller clears the colour buffer before the first draw.
  Drawn DrawBoth(const std::string& statements) {
    const std::string text = "!!ARBfp1.0\n" + statements + "\nEND";
    EXPECT_EQ(Load(text), GLenum{GL_NO_ERROR}) << statements;
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    CoverWith(kP, kStrq);
    Drawn drawn{ColorAt(3, 5)};

    // This refers to the program that is bound now. The words and the literals are copied out of
    // it before the stream is loaded, because that load gives the same binding a new program.
    const ParsedFragmentProgram& program = *ProgBoundFragmentProgram(ctx()).parsed;
    OwnedArray<uint32_t> array;
    uint32_t count = 0;
    EXPECT_TRUE(G4BuildFragmentProgramStream(ctx(), program, 16, {array, count}));
    std::map<uint32_t, Vec4> literals;
    G4ForEachFragmentProgramLiteral(program, [&](uint32_t slot, const Vec4& value) { literals[slot] = value; });
    Il il;
    // Only the first `count` words of the array are the stream. They replace the builder's own
    // opening words rather than follow them.
    il.words.assign(array.Span().begin(), array.Span().begin() + count);

    IlEvaluator evaluator;
    // The statements in kArbCases read no inputs but the primary colour and texture coordinate 0.
    evaluator.inputs = {{{kPrimary, 0}, kP}, {{kTexCoord, 0}, kStrq}};
    for (const auto& [slot, value] : literals) evaluator.constants[slot] = value;
    const IlEvaluator::Result result = evaluator.Run(il.words);
    // A stream that writes no colour leaves no such entry, so the lookup is guarded.
    drawn.evaluated =
        result.outputs.contains({kColorOut, 0}) ? result.outputs.at({kColorOut, 0}) : IlEvaluator::Vector{};

    EXPECT_EQ(Load(il.Text()), GLenum{GL_NO_ERROR}) << statements;
    // The literals travel beside the stream, not as definitions inside it: a constant without a
    // definition reads the local parameter of its number, so each value goes to its slot.
    for (const auto& [slot, value] : literals) {
      glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, slot, value.data());
    }
    // Wipes the picture drawn from the text; otherwise a stream that drew nothing would pass with
    // the old pixels.
    glClear(GL_COLOR_BUFFER_BIT);
    CoverWith(kP, kStrq);
    drawn.fromStream = ColorAt(3, 5);
    return drawn;
  }
};

// Results are steered into [0, 1], where a colour can show them: FLR gives 1, 2, -1, 3, and a
// quarter of that is 0.25, 0.5, -0.25, 0.75, with just the negative one lost. The nines stand in
// components that the opcode must not read, as w in DP3. In the ADD_SAT case green is 0.75 + 0.4,
// held to 1 and halved to 0.5; unsaturated it would be 0.575.
constexpr const char* kArbCases[] = {
    "ABS result.color, -{0.25, 0.5, 0.75, 1};",
    "ADD result.color, fragment.color, {0.1, 0.2, 0.3, 0.1};",
    "CMP result.color, {-1, 1, -1, 0}, {0.2, 0.2, 0.2, 0.2}, {0.8, 0.8, 0.8, 0.8};",
    "COS result.color, fragment.texcoord[0].x;",
    "DP3 result.color, fragment.color, {1, 1, 0.5, 9};",
    "DP4 result.color, {0.1, 0.1, 0.1, 0.2}, fragment.texcoord[0];",
    "DPH result.color, {0.1, 0.1, 0.1, 0.9}, {1, 1, 1, 0.2};",
    "DST result.color, {9, 0.5, 0.25, 9}, {9, 0.6, 9, 0.75};",
    "EX2 result.color, -fragment.texcoord[0].x;",
    "TEMP t; FLR t, {1.25, 2.75, -0.5, 3.5}; MUL result.color, t, 0.25;",
    "FRC result.color, {1.25, 2.75, -0.25, 3.5};",
    "LG2 result.color, {1.5}.x;",
    "LIT result.color, {0.5, 0.5, 0, 2};",
    "LRP result.color, fragment.texcoord[0], fragment.color, {0.2, 0.2, 0.2, 0.2};",
    "MAD result.color, fragment.color, 0.5, fragment.texcoord[0];",
    "MAX result.color, fragment.color, fragment.texcoord[0].wzyx;",
    "MIN result.color, fragment.color, fragment.texcoord[0].wzyx;",
    "MUL result.color, fragment.color.primary.zyxw, {2, 1, 0.5, 1};",
    "POW result.color, {0.25}.x, {0.5}.x;",
    "RCP result.color, {4}.x;",
    "RSQ result.color, {-16}.x;",
    "TEMP t; SCS t.xy, {0.5}.x; MOV result.color, t.xyxy;",
    "SGE result.color, fragment.color, 0.4;",
    "SIN result.color, {0.5}.x;",
    "SLT result.color, fragment.color, 0.4;",
    "SUB result.color, {1, 1, 1, 1}, fragment.color;",
    "TEMP t; SWZ t, {0.25, 0.5, 0.75, 1}, -x, w, 0, 1; MUL result.color, t, {-1, 1, 1, 1};",
    "TEMP t; XPD t, {1, 0, 0, 0}, {0, 1, 0, 0}; MOV result.color.xyz, t; MOV result.color.w, 0.5;",
    "TEMP t; ADD_SAT t, 0.75, fragment.color; MUL result.color, t, 0.5;",
};

TEST_F(FourthGenerationStreams, DrawTheSamePixelsAsTheirPrograms) {
  for (const char* statements : kArbCases) {
    glClear(GL_COLOR_BUFFER_BIT);
    const Drawn drawn = DrawBoth(statements);
    for (size_t c = 0; c < 4; ++c) {
      EXPECT_NEAR(drawn.fromStream[c], drawn.fromText[c], 1.5f / 255) << statements << ", component " << c;
      // The evaluator's result is not limited to the range of a colour, so it is clamped before it
      // is held against a stored pixel.
      EXPECT_NEAR(drawn.fromStream[c], std::clamp(drawn.evaluated[c], 0.0f, 1.0f), 1.5f / 255)
          << statements << " by the reference, component " << c;
    }
  }
}

// Programs made up of random instructions, operands, modifiers and literals, now and then with a word of rubbish,
// are either refused or drawn, whatever values they compute and sample at.
TEST_F(IlRaster, MadeUpProgramsAreRefusedOrDrawnSafely) {
  // The second number is how many sources follow, so that a stream keeps its shape and most
  // refusals would not come from a miscounted operand.
  constexpr std::pair<uint32_t, int> kOpcodes[] = {
      {IL_ABS, 1},       {IL_ADD, 2},     {IL_CLAMP, 3},  {IL_CEIL, 1}, {IL_COMPARE, 3}, {IL_COS, 1},  {IL_CROSS, 2},
      {IL_DIST, 2},      {IL_DIV, 2},     {IL_DP2ADD, 3}, {IL_DP4, 2},  {IL_DST, 2},     {IL_EXPE, 1}, {IL_EXP, 1},
      {IL_FLOOR, 1},     {IL_FRC, 1},     {IL_KILL, 1},   {IL_LEN, 1},  {IL_LIT, 1},     {IL_LN, 1},   {IL_LOG, 1},
      {IL_LRP, 3},       {IL_MAD, 3},     {IL_MOD, 2},    {IL_MOV, 1},  {IL_NRM, 1},     {IL_POW, 2},  {IL_RCP, 1},
      {IL_REDUCE_PI, 1}, {IL_REFLECT, 2}, {IL_ROUND, 1},  {IL_RSQ, 1},  {IL_SET, 2},     {IL_SGN, 1},  {IL_SCS, 1},
      {IL_SQRT, 1},      {IL_TAN, 1},     {IL_TEX, 1},    {IL_TEXB, 1}, {IL_TRUNC, 1},
  };
  constexpr uint32_t kSourceTypes[] = {kConstant, kTemp, kTexCoord, kPrimary, kSecondary, kFog, kPosition};
  DefineTexture(GL_TEXTURE0_ARB, {0xFF0000FF, 0xFFFF0000});
  glEnable(GL_DEPTH_TEST);
  int accepted = 0, refused = 0;
  for (uint32_t seed = 0; seed < 300; ++seed) {
    const std::vector<uint8_t> bytes = RandomBytes(256, seed);
    size_t next = 0;
    // Gives zeros once the 256 bytes are used up, so that a long program is still finished.
    const auto byte = [&]() -> uint32_t { return next < bytes.size() ? bytes[next++] : 0; };
    const auto word = [&] { return byte() | byte() << 8 | byte() << 16 | byte() << 24; };
    Il il;
    for (uint32_t literal = 0; literal < 2; ++literal) {
      il.Op(IL_DEF).Raw(literal | kConstant << 16);
      // Usually a multiple of 1/32 from -4 to 3.96875; for 56 of the 256 byte values a raw bit
      // pattern instead, which may be an infinity, a NaN or a denormal.
      for (int c = 0; c < 4; ++c) il.Raw(byte() < 200 ? std::bit_cast<uint32_t>(byte() / 32.0f - 4.0f) : word());
    }
    const uint32_t instructions = 1 + byte() % 8;
    for (uint32_t n = 0; n < instructions; ++n) {
      const auto [opcode, sources] = kOpcodes[byte() % std::size(kOpcodes)];
      // The range for the comparisons takes in 6, a relation that loading refuses for COMPARE.
      // Texture opcodes get unit 0 or 1, though a texture is defined for unit 0 alone.
      il.Op(opcode, opcode == IL_COMPARE || opcode == IL_SET ? byte() % 8 : opcode >= IL_TEX ? byte() % 2 : 0);
      if (opcode != IL_KILL) {
        // Four values in six go to a temporary, the others to colour or depth, so later
        // instructions have computed values to read.
        const uint32_t to = byte() % 6;
        il.Dst(to < 4 ? kTemp : to == 4 ? kColorOut : kDepthOut, to < 4 ? to : 0, byte() | (byte() % 16) << 8);
      }
      for (int i = 0; i < sources; ++i) {
        const uint32_t type = kSourceTypes[byte() % std::size(kSourceTypes)];
        // Constants 2 and 3 have no definition in the stream, so they read local parameters.
        const uint32_t number = type == kConstant || type == kTemp ? byte() % 4 : type == kTexCoord ? byte() % 2 : 0;
        // Random selectors, any mix of the five flags, and a divisor from none to w; the divide
        // beyond w, which is refused, cannot come up here.
        il.Src(type, number, byte() | byte() << 8 | (byte() % 32) << 16 | (byte() % 4) << 21);
      }
      // One instruction in 32 on average is followed by a stray word, which the loader then meets
      // where it expects an opcode.
      if (byte() < 8) il.Raw(word());
    }
    // Ends the stream with a write to the colour's w, so each one has a colour output whatever was
    // picked before.
    il.Op(IL_MOV).Dst(kColorOut, 0, 0x40).Src(kTemp, 0).End();
    if (Load(il.Text()) != GL_NO_ERROR) {
      ++refused;
      continue;
    }
    ++accepted;
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    CoverWith(kP, kStrq);
    glPointSize(3);
    // Points are drawn as well as the covering quad, so that accepted programs run for both kinds
    // of primitive.
    Draw(GL_POINTS, {{8, 8, 0.5f}});
  }
  // Guards the test itself: were nearly all streams refused, or nearly none, one of the two paths
  // would go almost untried.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 10);
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace zrv::test
