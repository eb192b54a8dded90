// The texture environment as the fourth generation's pixel programs: the words of the simple programs, every
// environment function run on the IL evaluator against GL's own equations, the cache of programs, bump mapping, and
// the programs compiled and linked by the library and run on the card's shader machine.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

#include "opengl/context/context.h"
#include "opengl/il/tokens.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/link_record.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "opengl/lwp/link/program_link.h"
#include "platform/adapter/engine/g4/shader_machine.h"
#include "tests/opengl/layers/g4_draw/g4_draw_fixture.h"
#include "tests/opengl/lwp/lwp_client.h"
#include "tests/support/il_evaluator.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The incoming colours are handed to the evaluator as plain floats, while texels and the
// environment colour pass through bytes. So expectations use kPrimary as it stands but
// Quantised(kTexel) and Quantised(kEnvColor).
constexpr Vector kPrimary{0.2f, 0.4f, 0.6f, 0.8f};
constexpr Vector kSecondary{0.3f, 0.1f, 0.05f, 0.5f};
constexpr Vector kEnvColor{0.9f, 0.5f, 0.25f, 0.75f};
constexpr Vector kTexel{0.7f, 0.3f, 0.5f, 0.6f};  // what each format's texel is made from

// The texel that a unit of this base format gives, as GL expands it.
Vector Expanded(GLenum format, const Vector& t) {
  // Components that a format lacks read as 0 for colour and 1 for alpha. GL_INTENSITY repeats its
  // one value into alpha too, so with kTexel its alpha is about 0.7, where GL_ALPHA and GL_RGBA
  // give 0.6.
  switch (format) {
    case GL_ALPHA: return {0, 0, 0, t[3]};
    case GL_LUMINANCE: return {t[0], t[0], t[0], 1};
    case GL_LUMINANCE_ALPHA: return {t[0], t[0], t[0], t[3]};
    case GL_INTENSITY: return {t[0], t[0], t[0], t[0]};
    case GL_RGB: return {t[0], t[1], t[2], 1};
    default: return t;
  }
}

Vector Clamped(Vector v) {
  for (float& x : v) x = std::clamp(x, 0.0f, 1.0f);
  return v;
}

// A NaN, which an unwritten register gives, is near nothing.
MATCHER_P(Near, expected, "") {
  for (uint32_t i = 0; i < 4; ++i) {
    // The test is a negated <= because a comparison with NaN is false: written as > 1e-4f it would
    // let a NaN through. A NaN in the expected vector fails in the same way.
    if (!(std::fabs(arg[i] - expected[i]) <= 1e-4f)) return false;
  }
  return true;
}

// A library context of the test's own, which links a vertex program with a pixel program as a set names them.
class Library {
 public:
  Library() { context_ = gl::LwpCreateContext(nullptr, client_.record(), gl::LWP_CLIENT_VERSION); }
  ~Library() { gl::LwpDestroyContext(context_); }

  struct Linked {
    Words vertex, pixel;
    std::array<Vector, 32> literals{};
  };

  // Puts both programs into a fresh state set, links that set and copies the result out, so the
  // returned value owns its words and outlives the library's record. A refused link gives nullopt.
  std::optional<Linked> Link(const Words& vertex, const Words& pixel) {
    gl::LwpStateSet* set = gl::LwpCreateStateSet(context_, 2);
    // LwpAddProgram takes the size in bytes, hence four per word. What it returns names the
    // program in the set's state word.
    gl::LwpWriteStateWord(*set, gl::kLwpVertexProgramWord,
                          gl::LwpAddProgram(context_, vertex.data(), uint32_t(4 * vertex.size())));
    gl::LwpWriteStateWord(*set, gl::kLwpPixelProgramWord,
                          gl::LwpAddProgram(context_, pixel.data(), uint32_t(4 * pixel.size())));
    gl::LwpLinkRecord* record = context_->device->link(*context_->device, *set);
    // The set goes before the record is tested, so a failed link releases it as well.
    gl::LwpDestroyStateSet(context_, set);
    if (record == nullptr) return std::nullopt;
    Linked linked;
    for (auto [block, code] :
         {std::pair{gl::kLwpVertexCodeBlock, &linked.vertex}, {gl::kLwpPixelCodeBlock, &linked.pixel}}) {
      const uint32_t* words = record->blocks[block];
      // A block begins with the count of the words after it: {3, a, b, c} yields a, b, c.
      code->assign(words + 1, words + 1 + words[0]);
    }
    // The literal vectors also start after a leading word and lie four floats to a vector as bit
    // patterns, so component 2 of vector 1 is word 6.
    const uint32_t* literals = record->blocks[gl::kLwpLiteralBlock] + 1;
    for (uint32_t v = 0; v < 32; ++v) {
      for (uint32_t c = 0; c < 4; ++c) linked.literals[v][c] = std::bit_cast<float>(literals[4 * v + c]);
    }
    // Code and literals have been copied by now; the record's pointers must not be used after
    // this. The memory is that of the device's client, not of the context.
    gl::LwpFreeLinkRecord(gl::LwpMemory::Of(context_->device->client), record);
    return linked;
  }

 private:
  // Declared before context_, so it exists when the constructor passes its record on, and it is
  // destroyed after the destructor has closed the context.
  LwpTestClient client_;
  gl::LwpContext* context_ = nullptr;
};

class G4PixelPrograms : public G4Draw {
 protected:
  // Validation runs the hooks that choose the program.
  void Validate() {
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0);
    glVertex2f(0.5f, 0);
    glVertex2f(0, 0.5f);
    glEnd();
    static_cast<void>(Drawn());
  }

  gl::G4ContextState& State() { return gl::G4(ctx()); }

  // The words of the current program, which the main set's pixel-program word names.
  Words Program() {
    // State changes alone do not choose a program, so the draw has to come before
    // currentPixelProgram is read.
    Validate();
    const gl::PixelProgramEntry* entry = State().currentPixelProgram;
    // An empty result means that no program is current or that it has no words; the checks of the
    // block are then skipped.
    if (entry == nullptr || entry->words == nullptr) return {};
    EXPECT_NE(entry->block, 0u);
    EXPECT_EQ(gl::G4GetStateWord(*State().stateSet, gl::lwp_word::kPixelProgram), entry->block);
    // The words are copied, so a caller may change state and let the cache start again while still
    // holding them.
    return Words(entry->words, entry->words + entry->wordCount);
  }

  // A 1 x 1 texture of the format on the unit, made from `texel`.
  void Texture(uint32_t unit, GLenum format, const Vector& texel = kTexel) {
    // The unit stays active on return. Callers rely on this: the glTexEnv calls that follow
    // Texture(unit, ...) apply to that unit.
    gl::glActiveTextureARB(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 10 + unit);
    GLubyte bytes[4];
    // Rounds exactly as Quantised does, so the bytes uploaded and the texel that the evaluator
    // gives agree.
    for (uint32_t i = 0; i < 4; ++i) bytes[i] = static_cast<GLubyte>(std::lround(texel[i] * 255));
    // The format under test is the internal format; the data is RGBA for every format, and GL
    // keeps the components that the format has.
    glTexImage2D(GL_TEXTURE_2D, 0, format, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kEnvColor.data());
    // A failed ASSERT leaves this helper only; the test that called it goes on.
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  }

  // Runs the program with the colours above, each unit's texel of its format and its coordinates (u, 0, 0, 1).
  struct Run {
    Vector color;
    std::vector<uint32_t> sampled;
  };
  // Runs the words on the IL evaluator with fixed inputs and returns the colour with the units in
  // the order they were sampled. The `texel` function, if given, replaces kTexel and sees the
  // coordinates; its result is still expanded by the unit's format.
  Run Evaluate(const Words& words, const std::map<uint32_t, GLenum>& formats,
               std::function<Vector(uint32_t, const Vector&)> texel = nullptr) {
    IlEvaluator evaluator;
    evaluator.inputs = {{{gl::kIlColor0, 0}, kPrimary}, {{gl::kIlColor1, 0}, kSecondary}};
    // The s coordinate is the unit's number, so a sample function can tell whose coordinates it
    // was given: unit 1 reads at (1, 0).
    for (uint32_t unit = 0; unit < 8; ++unit) evaluator.inputs[{gl::kIlTexCoord, unit}] = {float(unit), 0, 0, 1};
    // Constants 0 to 7 hold the units' environment colours. They are filled in here from kEnvColor
    // and not read from the state set.
    for (uint32_t unit = 0; unit < 8; ++unit) evaluator.constants[unit] = Quantised(kEnvColor);
    for (uint32_t unit = 0; unit < 8; ++unit) {
      // Constants 8 to 15 hold the units' bump matrices, taken from the bank the driver loaded. A
      // matrix that was not loaded therefore shows in the result.
      const gl::Vec4& matrix = State().stateSet->banks[3].data[8 + unit];
      evaluator.constants[8 + unit] = {matrix[0], matrix[1], matrix[2], matrix[3]};
    }
    Run run;
    evaluator.sample = [&](uint32_t unit, const IlEvaluator::Vector& at, float) {
      run.sampled.push_back(unit);
      const Vector base = texel ? texel(unit, at) : Quantised(kTexel);
      // at() throws when the program samples a unit that the test did not list, so a stray sample
      // fails the test.
      return Expanded(formats.at(unit), base);
    };
    const IlEvaluator::Result result = evaluator.Run(words);
    // at() throws here too, if the program wrote no colour.
    run.color = result.outputs.at({gl::kIlPixelColor, 0});
    return run;
  }

  // Bytes of the texture and the environment colour's constant, as the driver holds them.
  static Vector Quantised(const Vector& v) {
    Vector q;
    // For example, 0.5 becomes 127.5, rounds to 128 and comes back as about 0.50196. That is
    // further from 0.5 than Near's tolerance of 1e-4, so expectations must use the rounded value.
    for (uint32_t i = 0; i < 4; ++i) q[i] = std::lround(v[i] * 255) / 255.0f;
    return q;
  }
};

TEST_F(G4PixelPrograms, WithoutTexturesTheProgramPassesTheColourOnOrAddsTheSecondary) {
  EXPECT_THAT(Program(), ElementsAre(1, 0x10001, 62, 0x4D0000, 0x155, 0x140000, 32));
  // Entry 0 is the default program, which keeps its place when the cache starts again.
  EXPECT_EQ(State().currentPixelProgram, &State().pixelPrograms[0]);
  glEnable(GL_COLOR_SUM_EXT);
  // The sum is written back to 0x140000, the register that the closing instruction reads anyway,
  // so the rest of the program is the same as without the colour sum.
  EXPECT_THAT(Program(), ElementsAre(1, 0x10001, 3, 0x140000, 0x140000, 0x150000, 62, 0x4D0000, 0x155, 0x140000, 32));
}

// The sample reads the unit's coordinates divided by q (the modifier 0x603210).
TEST_F(G4PixelPrograms, ModulateOnUnitZeroSamplesAndMultiplies) {
  Texture(0, GL_RGBA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The texel lands in 0x40000 and its product with the incoming colour 0x140000 in 0x40008. The
  // closing instruction now reads 0x40008, the stage's result, in place of the incoming colour.
  EXPECT_THAT(Program(), ElementsAre(1, 0x10001, 0x54, 0x40000, 0x4C0000, 0x603210, 64, 0x40008, 0x40000, 0x140000, 62,
                                     0x4D0000, 0x155, 0x40008, 32));
}

// Every mode of every base format gives GL's function of the texel, the incoming colour and the environment colour.
TEST_F(G4PixelPrograms, EveryClassicModeGivesGlsFunctionForEveryFormat) {
  const Vector cf = kPrimary, cc = Quantised(kEnvColor);
  for (GLenum format : {GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_INTENSITY, GL_RGB, GL_RGBA}) {
    const Vector t = Expanded(format, Quantised(kTexel));
    // Where the format has no alpha the incoming alpha passes through, and GL_ALPHA, which has no
    // colour, passes the incoming colour through. The expanded 1 or 0 must not enter the equations
    // there.
    const bool hasAlpha = format != GL_LUMINANCE && format != GL_RGB;
    const bool hasColor = format != GL_ALPHA;
    const float af = cf[3], at = t[3];
    const auto rgb = [&](auto f) { return Vector{f(0), f(1), f(2), 0}; };
    // The comma expression sets alpha on the lambda's own copy and returns that copy; `rgb` leaves
    // alpha at 0 for this to fill.
    const auto with = [](Vector v, float a) { return v[3] = a, v; };
    struct Case {
      GLenum mode;
      Vector expected;
    };
    std::vector<Case> cases;
    cases.push_back({GL_REPLACE, with(hasColor ? t : cf, hasAlpha ? at : af)});
    cases.push_back(
        {GL_MODULATE, with(rgb([&](int i) { return hasColor ? cf[i] * t[i] : cf[i]; }), hasAlpha ? af * at : af)});
    if (format == GL_RGB || format == GL_RGBA) {
      // One equation serves both formats: GL_RGB expands to an alpha of 1, which reduces it to the
      // texel's colour.
      cases.push_back({GL_DECAL, with(rgb([&](int i) { return cf[i] * (1 - at) + t[i] * at; }), af)});
    } else {
      cases.push_back({GL_DECAL, cf});  // GL leaves it undefined: the colour goes on.
    }
    // Intensity blends alpha as it does colour, about 0.8 * 0.3 + 0.75 * 0.7 = 0.76; the other
    // formats with alpha multiply, 0.8 * 0.6 = 0.48.
    cases.push_back({GL_BLEND, with(rgb([&](int i) { return hasColor ? cf[i] * (1 - t[i]) + cc[i] * t[i] : cf[i]; }),
                                    format == GL_INTENSITY ? af * (1 - at) + cc[3] * at
                                    : hasAlpha             ? af * at
                                                           : af)});
    // Intensity adds in alpha, where 0.8 + 0.7 passes 1, so this case also needs the result
    // clamped.
    cases.push_back(
        {GL_ADD, with(rgb([&](int i) { return hasColor ? cf[i] + t[i] : cf[i]; }), format == GL_INTENSITY ? af + at
                                                                                   : hasAlpha             ? af * at
                                                                                                          : af)});
    Texture(0, format);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << format << ", mode 0x" << c.mode);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.mode);
      // The expectation is clamped but the run's colour is not, so the words themselves must keep
      // the result within [0, 1].
      EXPECT_THAT(Evaluate(Program(), {{0, format}}).color, Near(Clamped(c.expected)));
    }
  }
}

// An aggregate whose trailing members have defaults: a case spells out its members up to the last
// one that differs. The default sources are three different colours, one for each argument.
struct CombineCase {
  const char* name;
  GLenum rgb, alpha;
  float rgbScale = 1, alphaScale = 1;
  std::array<GLenum, 3> sourceRgb{GL_TEXTURE, GL_PRIMARY_COLOR, GL_CONSTANT};
  std::array<GLenum, 3> operandRgb{GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_COLOR};
  std::array<GLenum, 3> sourceAlpha{GL_TEXTURE, GL_PRIMARY_COLOR, GL_CONSTANT};
  std::array<GLenum, 3> operandAlpha{GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA};
};

// GL's combine functions of the three arguments.
float Combine(GLenum function, float a0, float a1, float a2) {
  switch (function) {
    case GL_REPLACE: return a0;
    case GL_MODULATE: return a0 * a1;
    case GL_ADD: return a0 + a1;
    case GL_ADD_SIGNED: return a0 + a1 - 0.5f;
    case GL_SUBTRACT: return a0 - a1;
    // Argument 2 is the weight of argument 0: a weight of 1 gives a0 and a weight of 0 gives a1.
    case GL_INTERPOLATE: return a0 * a2 + a1 * (1 - a2);
    // In the three functions from here on the product is of arguments 0 and 2, and argument 1 is
    // the one added or subtracted.
    case GL_MODULATE_ADD_ZRV: return a0 * a2 + a1;
    case GL_MODULATE_SIGNED_ADD_ZRV: return a0 * a2 + a1 - 0.5f;
    case GL_MODULATE_SUBTRACT_ZRV: return a0 * a2 - a1;
    // NaN is near nothing, so a case with a function not listed here fails instead of matching by
    // chance.
    default: return NAN;
  }
}

bool IsDot3(GLenum f) { return f == GL_DOT3_RGB || f == GL_DOT3_RGBA || f == GL_DOT3_RGB_EXT || f == GL_DOT3_RGBA_EXT; }

TEST_F(G4PixelPrograms, EveryCombineFunctionGivesGlsFunction) {
  const CombineCase cases[] = {
      {"replace", GL_REPLACE, GL_REPLACE},
      {"modulate", GL_MODULATE, GL_MODULATE},
      {"add", GL_ADD, GL_ADD},
      {"add signed, scaled", GL_ADD_SIGNED, GL_ADD_SIGNED, 2, 4},
      {"subtract", GL_SUBTRACT, GL_SUBTRACT, 1, 1, {GL_PRIMARY_COLOR, GL_TEXTURE, GL_CONSTANT}},
      {"interpolate",
       GL_INTERPOLATE,
       GL_INTERPOLATE,
       1,
       1,
       {GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR},
       {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA}},
      {"inverted operands",
       GL_MODULATE,
       GL_MODULATE,
       1,
       1,
       {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT},
       {GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_COLOR},
       {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT},
       {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA}},
      {"zero and one",
       GL_ADD,
       GL_MODULATE,
       1,
       1,
       {GL_ZERO, GL_ONE, GL_CONSTANT},
       {GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_SRC_COLOR},
       {GL_ONE, GL_ZERO, GL_CONSTANT},
       {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA}},
      {"secondary colour", GL_ADD, GL_REPLACE, 1, 1, {GL_TEXTURE, GL_SECONDARY_COLOR_ZRVX, GL_CONSTANT}},
      {"modulate add", GL_MODULATE_ADD_ZRV, GL_MODULATE_ADD_ZRV},
      {"modulate signed add", GL_MODULATE_SIGNED_ADD_ZRV, GL_MODULATE_SIGNED_ADD_ZRV},
      {"modulate subtract", GL_MODULATE_SUBTRACT_ZRV, GL_MODULATE_SUBTRACT_ZRV, 2},
      {"dot3", GL_DOT3_RGB, GL_REPLACE},
      {"dot3 times 2", GL_DOT3_RGB, GL_REPLACE, 2},
      {"dot3 times 4", GL_DOT3_RGB, GL_REPLACE, 4, 1, {GL_TEXTURE, GL_CONSTANT, GL_CONSTANT}},
      {"dot3 into alpha", GL_DOT3_RGBA, GL_REPLACE, 1, 1, {GL_TEXTURE, GL_CONSTANT, GL_CONSTANT}},
      {"the extension's dot3 ignores the scale", GL_DOT3_RGBA_EXT, GL_REPLACE, 2},
  };
  Texture(0, GL_RGBA);
  const Vector t = Quantised(kTexel), cc = Quantised(kEnvColor), cf = kPrimary;
  for (const CombineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets the whole combine state, both functions, all sources, operands and scales, so
    // nothing carries over from the case before.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, c.rgb);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, c.alpha);
    for (uint32_t i = 0; i < 3; ++i) {
      // Adding i works because GL numbers the three sources consecutively, and likewise the three
      // operands, for colour and for alpha.
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB + i, c.sourceRgb[i]);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + i, c.operandRgb[i]);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA + i, c.sourceAlpha[i]);
      glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + i, c.operandAlpha[i]);
    }
    // GL accepts only 1, 2 and 4 as scales; another value in a case would show as an error in the
    // check below.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, c.rgbScale);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, c.alphaScale);
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});

    const auto value = [&](GLenum source) -> Vector {
      switch (source) {
        case GL_TEXTURE: return t;
        case GL_CONSTANT: return cc;
        case GL_SECONDARY_COLOR_ZRVX: return kSecondary;
        case GL_ZERO: return {0, 0, 0, 0};
        case GL_ONE: return {1, 1, 1, 1};
        default: return cf;  // the primary colour, which is also the first stage's previous colour
      }
    };
    // a[i][k] is component k of argument i after its operand is applied. An alpha operand spreads
    // one value over all three components: GL_ONE_MINUS_SRC_ALPHA of the previous colour is 1 -
    // 0.8 = 0.2 in each.
    std::array<Vector, 3> a;
    std::array<float, 3> alphas;
    for (uint32_t i = 0; i < 3; ++i) {
      const Vector v = value(c.sourceRgb[i]);
      for (uint32_t k = 0; k < 3; ++k) {
        switch (c.operandRgb[i]) {
          case GL_ONE_MINUS_SRC_COLOR: a[i][k] = 1 - v[k]; break;
          case GL_SRC_ALPHA: a[i][k] = v[3]; break;
          case GL_ONE_MINUS_SRC_ALPHA: a[i][k] = 1 - v[3]; break;
          default: a[i][k] = v[k];
        }
      }
      const float alpha = value(c.sourceAlpha[i])[3];
      alphas[i] = c.operandAlpha[i] == GL_ONE_MINUS_SRC_ALPHA ? 1 - alpha : alpha;
    }
    Vector expected;
    if (IsDot3(c.rgb)) {
      float dot = 0;
      // Both vectors are centred on 0.5 first, so the sum may be negative. Texture with constant
      // gives about 0.08 and texture with primary colour about -0.04.
      for (uint32_t k = 0; k < 3; ++k) dot += (a[0][k] - 0.5f) * (a[1][k] - 0.5f);
      const bool scaled = c.rgb == GL_DOT3_RGB || c.rgb == GL_DOT3_RGBA;
      const float scale = scaled ? c.rgbScale : 1;
      // The factor 4 belongs to the function and the scale comes on top: 0.08 becomes 0.32, and
      // 1.28 at scale 4. The extension's forms take no scale, and alpha has a scale of its own.
      expected = {4 * dot * scale, 4 * dot * scale, 4 * dot * scale, 4 * dot * (scaled ? c.alphaScale : 1)};
    } else {
      for (uint32_t k = 0; k < 3; ++k) expected[k] = Combine(c.rgb, a[0][k], a[1][k], a[2][k]) * c.rgbScale;
    }
    const bool alphaFromDot = c.rgb == GL_DOT3_RGBA || c.rgb == GL_DOT3_RGBA_EXT;
    // The RGBA forms put the dot product into alpha and override the alpha function. In all other
    // cases expected[3] gets its value here, as the loop above fills colour only.
    if (!alphaFromDot) expected[3] = Combine(c.alpha, alphas[0], alphas[1], alphas[2]) * c.alphaScale;
    EXPECT_THAT(Evaluate(Program(), {{0, GL_RGBA}}).color, Near(Clamped(expected)));
  }
}

// A dot product reaches past [0, 1] on both sides. GL clamps each stage's result, so the next stage reads the dot
// product clamped: scaled past 1 and then halved it gives 1/2, and below 0 with a half added it gives 1/2 as well.
TEST_F(G4PixelPrograms, TheNextStageReadsADotProductClamped) {
  struct Case {
    const char* name;
    GLenum function;
    float scale;
    GLenum second;  // the second source of the dot product
    GLenum nextMode;
  };
  const Case cases[] = {
      {"past 1, then modulated", GL_DOT3_RGB, 4, GL_CONSTANT, GL_MODULATE},
      {"past 1 in alpha too, then modulated", GL_DOT3_RGBA, 4, GL_CONSTANT, GL_MODULATE},
      {"below 0, then added", GL_DOT3_RGB, 1, GL_PRIMARY_COLOR, GL_ADD},
      {"below 0 in alpha too, then added", GL_DOT3_RGBA_EXT, 1, GL_PRIMARY_COLOR, GL_ADD},
  };
  const Vector grey{0.5f, 0.5f, 0.5f, 0.5f};
  const Vector t0 = Quantised(kTexel), t1 = Quantised(grey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: this call makes unit 0 active for the combine settings below, and
    // Texture(1, ...) then moves on to unit 1 for the next mode.
    Texture(0, GL_RGBA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, c.function);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, c.second);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, c.scale);
    Texture(1, GL_RGBA, grey);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.nextMode);
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});

    const Vector other = c.second == GL_CONSTANT ? Quantised(kEnvColor) : kPrimary;
    float dot = 0;
    for (uint32_t k = 0; k < 3; ++k) dot += (t0[k] - 0.5f) * (other[k] - 0.5f);
    const bool scaled = c.function == GL_DOT3_RGB || c.function == GL_DOT3_RGBA;
    const float clamped = std::clamp(4 * dot * (scaled ? c.scale : 1), 0.0f, 1.0f);
    // Guards the test's own numbers: 4 * 0.08 * 4 = 1.28 clamps to 1, and 4 * -0.04 = -0.16 clamps
    // to 0. A dot product inside the range would not tell a clamped stage from an unclamped one.
    ASSERT_TRUE(clamped == 0 || clamped == 1) << "the case must reach past the range";
    // The alpha's own scale, 1, takes the dot product there.
    const float alpha = std::clamp(4 * dot, 0.0f, 1.0f);
    const bool alphaFromDot = c.function != GL_DOT3_RGB;
    const Vector stage{clamped, clamped, clamped, alphaFromDot ? alpha : t0[3]};
    Vector expected;
    for (uint32_t i = 0; i < 4; ++i) {
      const bool adds = c.nextMode == GL_ADD && i < 3;  // GL_ADD multiplies alpha
      // With grey near 0.502, the clamped stage gives 1 * 0.502 or 0 + 0.502. Unclamped, the same
      // stages would give about 0.64 and 0.34, well outside the tolerance.
      expected[i] = adds ? stage[i] + t1[i] : stage[i] * t1[i];
    }
    const Run run = Evaluate(Program(), {{0, GL_RGBA}, {1, GL_RGBA}},
                             [&](uint32_t unit, const Vector&) { return unit == 0 ? t0 : t1; });
    EXPECT_THAT(run.color, Near(Clamped(expected)));
  }
}

// A unit without a texture has no stage: the next stage takes the colour of the last one that had.
TEST_F(G4PixelPrograms, AStageFollowsTheLastTexturedUnit) {
  // Unit 1 is left without a texture. The modes are not set, so both stages use GL's initial
  // GL_MODULATE.
  Texture(0, GL_RGB, {0.5f, 0.5f, 0.5f, 1});
  Texture(2, GL_RGBA, {0.5f, 1.0f, 0.25f, 0.5f});
  const Words words = Program();
  // The stage of unit 2 multiplies what unit 0's left (register 8).
  const Words unit2Stage{64, 0x4000A, 0x40002, 0x40008};
  EXPECT_NE(std::search(words.begin(), words.end(), unit2Stage.begin(), unit2Stage.end()), words.end());
  const Vector t0 = Quantised({0.5f, 0.5f, 0.5f, 1}), t2 = Quantised({0.5f, 1.0f, 0.25f, 0.5f});
  const Run run =
      Evaluate(words, {{0, GL_RGB}, {2, GL_RGBA}}, [&](uint32_t unit, const Vector&) { return unit == 0 ? t0 : t2; });
  Vector expected;
  // The green component, for example, is 0.4 * 0.502 * 1, about 0.2.
  for (uint32_t i = 0; i < 4; ++i) expected[i] = kPrimary[i] * t0[i] * t2[i];
  EXPECT_THAT(run.color, Near(expected));
  EXPECT_THAT(run.sampled, ElementsAre(0, 2));
}

// The bump unit's texel, turned by its matrix, moves the target unit's coordinates, and the bump unit passes the
// colour on to the target's stage. Its matrix is loaded whenever the program is chosen, as another may have used the
// register.
TEST_F(G4PixelPrograms, ABumpUnitMovesItsTargetsCoordinatesByItsTurnedTexel) {
  Texture(0, GL_RGBA);
  // Unit 0 is still active from Texture(0, ...), so the combine mode, the target and the matrix
  // below all belong to it.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_BUMP_ENVMAP_ZRV);
  glTexEnvi(GL_TEXTURE_ENV, GL_BUMP_TARGET_ZRV, GL_TEXTURE1);
  const GLfloat matrix[4] = {0.5f, -0.25f, 2.0f, 1.0f};
  gl::glTexBumpParameterfvZRV(GL_BUMP_ROT_MATRIX_ZRV, matrix);
  Texture(1, GL_RGBA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  const Words words = Program();

  const Vector bump{0.25f, 0.75f, 0, 0};
  Vector perturbed{};
  const auto texel = [&](uint32_t unit, const Vector& at) {
    if (unit == 0) return bump;
    perturbed = at;
    // The target's texel carries its coordinates in red and green, so the final colour also shows
    // where it was sampled. Its alpha of 1 leaves the incoming alpha unchanged.
    return Vector{at[0], at[1], 0.5f, 1.0f};
  };
  const Run run = Evaluate(words, {{0, GL_RGBA}, {1, GL_RGBA}}, texel);
  // Unit 1's coordinates are (1, 0): s' = du m00 + dv m01 + s, t' = du m10 + dv m11 + t.
  const float s = 0.25f * 0.5f + 0.75f * -0.25f + 1, t = 0.25f * 2.0f + 0.75f * 1.0f;
  EXPECT_FLOAT_EQ(perturbed[0], s);
  EXPECT_FLOAT_EQ(perturbed[1], t);
  EXPECT_THAT(run.sampled, ElementsAre(0, 1));
  EXPECT_THAT(run.color, Near(Clamped({kPrimary[0] * s, kPrimary[1] * t, kPrimary[2] * 0.5f, kPrimary[3]})));

  // A reference into the live bank, not a copy: constant 8 is unit 0's matrix, and later loads
  // show through it.
  gl::Vec4& loaded = State().stateSet->banks[3].data[8];
  EXPECT_THAT((Vector{loaded[0], loaded[1], loaded[2], loaded[3]}), ElementsAreArray(matrix));
  // Zeroing the constant stands for another program's use of it. The change of unit 1's mode below
  // calls for a different program, and choosing that one must load the matrix again.
  loaded = {};
  gl::glActiveTextureARB(GL_TEXTURE1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  Validate();
  EXPECT_THAT((Vector{loaded[0], loaded[1], loaded[2], loaded[3]}), ElementsAreArray(matrix));
}

// A state met again takes its program from the cache; past 500 programs the cache starts again.
TEST_F(G4PixelPrograms, ProgramsAreCachedByTheirStateAndTheCacheStartsAgainWhenFull) {
  Texture(0, GL_RGBA);
  Texture(1, GL_RGBA);
  Texture(2, GL_RGBA);
  Texture(3, GL_RGBA);
  const GLenum modes[] = {GL_REPLACE, GL_MODULATE, GL_DECAL, GL_BLEND, GL_ADD};
  // Reads n as a number in base 5, one digit for each unit from unit 0 up, which gives 625 states.
  // For example, 7 is 2 + 1 * 5: GL_DECAL on unit 0, GL_MODULATE on unit 1 and GL_REPLACE on the
  // others.
  const auto select = [&](uint32_t n) {
    for (uint32_t unit = 0; unit < 4; ++unit) {
      gl::glActiveTextureARB(GL_TEXTURE0 + unit);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, modes[n % 5]);
      n /= 5;
    }
    // The hook that validation runs, without a draw each time.
    gl::G4SelectPixelProgram(ctx());
    return State().currentPixelProgram->block;
  };
  Validate();
  const uint32_t first = select(1);
  // Taken after state 1 is in the cache, so state 2 must add exactly one entry and the return to
  // state 1 none.
  const uint16_t count = State().pixelProgramCount;
  select(2);
  EXPECT_EQ(State().pixelProgramCount, count + 1);
  EXPECT_EQ(select(1), first);
  EXPECT_EQ(State().pixelProgramCount, count + 1);
  // Runs on the count and not on n, because a state already met adds no entry. That is so for 156,
  // which is GL_MODULATE on all four units, their initial mode.
  for (uint32_t n = 3; State().pixelProgramCount <= gl::g4::kLargestPixelProgramCache; ++n) select(n);
  EXPECT_EQ(State().pixelProgramCount, gl::g4::kLargestPixelProgramCache + 1);
  // The loop ends near n = 500, so state 600 is new and finds the cache over its limit.
  select(600);
  // The default program and the new one; the blocks of the others went back to the library.
  EXPECT_EQ(State().pixelProgramCount, 2);
  EXPECT_EQ(State().currentPixelProgram, &State().pixelPrograms[1]);
  // The block of state 1 was released at the restart; looking it up must find nothing. Choosing
  // state 1 again then has to build and register its program anew.
  EXPECT_EQ(State().lwpClient.handle->device->programs->Find(first), nullptr);
  EXPECT_NE(select(1), 0u);
}

// Linked by the library with a vertex program that hands its constants on as the colours and coordinates, each
// program gives on the card's shader machine what the IL evaluator gives.
TEST_F(G4PixelPrograms, TheLinkedProgramsRunOnTheCardAsTheirIl) {
  using gl::IlRegisterWord;
  constexpr uint32_t kColourExport = 0;
  Words vertex{gl::kIlStreamMark, gl::kIlGeneratedVertexVersion};
  // Appends one move, three words: the opcode, the output register and the constant it is read
  // from.
  const auto copy = [&](gl::IlRegisterType type, uint32_t number, uint32_t constant) {
    vertex.insert(vertex.end(), {gl::IlOpcodeWord(gl::IL_MOV), IlRegisterWord(type, number),
                                 IlRegisterWord(gl::kIlConstant, constant)});
  };
  copy(gl::kIlPosition, 0, 0);
  copy(gl::kIlColor0, 0, 1);
  copy(gl::kIlColor1, 0, 2);
  for (uint32_t unit = 0; unit < 2; ++unit) copy(gl::kIlTexCoord, unit, 3 + unit);
  vertex.push_back(gl::kIlEnd);
  // The order follows the constants that the moves read: position, the two colours, then the
  // coordinates of units 0 and 1. Changing one without the other breaks the match with the
  // evaluator's inputs.
  const std::array<Vector, 5> values{
      {{0.25f, -0.5f, 0.5f, 1}, kPrimary, kSecondary, {0.25f, 0.5f, 0, 1}, {0.75f, 0.125f, 0, 1}}};

  const auto set = [&](uint32_t unit, GLenum name, GLenum value) {
    gl::glActiveTextureARB(GL_TEXTURE0 + unit);
    glTexEnvi(GL_TEXTURE_ENV, name, value);
  };
  // The cases build on each other and must run in this order: the later ones keep unit 0's
  // GL_REPLACE from "two units", and "dot3" keeps the combine mode and first source that
  // "interpolate" set on unit 1.
  const struct {
    const char* name;
    std::function<void()> state;
  } cases[] = {
      {"modulate", [&] { set(0, GL_TEXTURE_ENV_MODE, GL_MODULATE); }},
      {"decal", [&] { set(0, GL_TEXTURE_ENV_MODE, GL_DECAL); }},
      {"blend", [&] { set(0, GL_TEXTURE_ENV_MODE, GL_BLEND); }},
      {"add with colour sum", [&] { set(0, GL_TEXTURE_ENV_MODE, GL_ADD), glEnable(GL_COLOR_SUM_EXT); }},
      {"two units",
       [&] {
         glDisable(GL_COLOR_SUM_EXT), set(0, GL_TEXTURE_ENV_MODE, GL_REPLACE), set(1, GL_TEXTURE_ENV_MODE, GL_ADD);
       }},
      {"interpolate",
       [&] {
         set(1, GL_TEXTURE_ENV_MODE, GL_COMBINE), set(1, GL_COMBINE_RGB, GL_INTERPOLATE);
         set(1, GL_SOURCE0_RGB, GL_TEXTURE0), set(1, GL_SOURCE1_RGB, GL_PREVIOUS), set(1, GL_SOURCE2_RGB, GL_CONSTANT);
       }},
      {"dot3", [&] { set(1, GL_COMBINE_RGB, GL_DOT3_RGBA), set(1, GL_SOURCE1_RGB, GL_PRIMARY_COLOR); }},
  };
  Texture(0, GL_RGBA);
  Texture(1, GL_RGBA, {0.1f, 0.9f, 0.4f, 0.3f});
  gl::glActiveTextureARB(GL_TEXTURE1);
  // Unit 1 has its texture ready but stays off, so the first four cases compile to programs of one
  // unit.
  glDisable(GL_TEXTURE_2D);
  // Red tells the unit, 0.5 or 0.75, and green and blue repeat the coordinates, so a wrong unit or
  // wrong coordinates change the colour. Both machines sample through this function; the uploaded
  // texels do not enter the results.
  const auto texel = [](uint32_t unit, const Vector& at) { return Vector{0.5f + 0.25f * unit, at[0], at[1], 0.75f}; };
  Library library;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.state();
    // The unit is enabled before the program is built and stays enabled for the remaining cases.
    if (std::string_view(c.name) == "two units") {
      gl::glActiveTextureARB(GL_TEXTURE1);
      glEnable(GL_TEXTURE_2D);
    }
    const Words pixel = Program();
    const std::optional<Library::Linked> linked = library.Link(vertex, pixel);
    ASSERT_TRUE(linked) << "the programs link";

    sim::g4::ShaderMachine vertexMachine;
    vertexMachine.literals = linked->literals;
    for (uint32_t k = 0; k < values.size(); ++k) vertexMachine.constants[k] = values[k];
    // The vertex program reads constants only, so there is no vertex data to fetch.
    vertexMachine.fetchWord = [](uint32_t, uint32_t) -> std::optional<uint32_t> { return std::nullopt; };
    ASSERT_TRUE(vertexMachine.Run(std::as_bytes(std::span(linked->vertex)))) << vertexMachine.fault;

    IlEvaluator evaluator;
    // The evaluator gets directly the values that the vertex program passes on, so both sides
    // start from the same colours and coordinates.
    evaluator.inputs = {{{gl::kIlColor0, 0}, values[1]},
                        {{gl::kIlColor1, 0}, values[2]},
                        {{gl::kIlTexCoord, 0}, values[3]},
                        {{gl::kIlTexCoord, 1}, values[4]}};
    evaluator.sample = [&](uint32_t unit, const IlEvaluator::Vector& at, float) { return texel(unit, at); };
    sim::g4::ShaderMachine machine;
    machine.literals = linked->literals;
    for (uint32_t k = 0; k < 16; ++k) {
      const gl::Vec4& constant = State().stateSet->banks[3].data[k];
      // Both machines take the same 16 constants from the driver's bank, environment colours and
      // matrices alike, so a difference in colour comes from the code or the link.
      evaluator.constants[k] = machine.constants[k] = {constant[0], constant[1], constant[2], constant[3]};
    }
    // Takes the place of interpolation: a vertex export becomes the pixel register of the same
    // number. The colour comes out right only if the link paired the outputs of one program with
    // the inputs of the other. Export 62 is not carried over.
    for (const auto& [reg, value] : vertexMachine.exports) {
      if (reg != 62 && reg < machine.registers.size()) machine.registers[reg] = value;
    }
    // The card's code names a texture by constant, 16 for unit 0 and 17 for unit 1, so 16 is taken
    // off to get the unit.
    machine.sample = [&](uint32_t constant, const Vector& at, const sim::g4::ShaderMachine::Gradient&,
                         std::optional<float>) { return texel(constant - 16, at); };
    const Vector expected = Clamped(evaluator.Run(pixel).outputs.at({gl::kIlPixelColor, 0}));
    ASSERT_TRUE(machine.Run(std::as_bytes(std::span(linked->pixel)))) << machine.fault;
    EXPECT_THAT(machine.exports[kColourExport], Near(expected));
  }
}

}  // namespace
}  // namespace zrv::test
