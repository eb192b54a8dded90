/*
 * Runs small ARB fragment programs through the software rasterizer and checks the pixels that come
 * out. Use wraps a few statements into a whole program, loads it and turns fragment programs on; a
 * draw helper then covers pixels, and Pixel or ExpectColor reads them back. Programs, parameters,
 * textures and enables are context state, so they must be in place before the draw they are meant
 * for, and they hold for later draws until changed. The sampling tests add a small texture and
 * texture coordinates that carry a q.
 */
#include <cmath>
#include <functional>
#include <string>

#include "opengl/base/vector.h"
#include "tests/opengl/swrast/raster/raster_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

constexpr Vec4 Same(float value) { return {value, value, value, value}; }

class FragmentProgramRaster : public SoftwareRaster {
 protected:
  // Loads into whichever program object is bound, replacing the text it held. A failed ASSERT
  // returns from this helper but not from the calling test, which then goes on with the enable
  // below skipped.
  void Use(const std::string& statements) {
    const std::string text = "!!ARBfp1.0\n" + statements + "\nEND";
    glProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                       text.data());
    ASSERT_EQ(TakeError(), GLenum{GL_NO_ERROR})
        << reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB)) << "\n"
        << text;
    // The enable outlasts the call; a test that wants the primary colour afterwards turns it off
    // itself.
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
  }

  static void CoverGreen(float z = 0.5f) {
    glColor4f(0, 1, 0, 1);
    Cover(z);
  }

  // Red, green, blue and alpha of a pixel, in [0, 1].
  Vec4 ColorAt(int x, int y) {
    const uint32_t pixel = Pixel(x, y);
    // The pixel holds alpha, red, green and blue from the top byte down: 0xFF00FF00 gives {0, 1,
    // 0, 1}.
    return {(pixel >> 16 & 0xFF) / 255.0f, (pixel >> 8 & 0xFF) / 255.0f, (pixel & 0xFF) / 255.0f,
            (pixel >> 24) / 255.0f};
  }

  void ExpectColor(int x, int y, const Vec4& expected, const std::string& what) {
    const Vec4 actual = ColorAt(x, y);
    for (size_t c = 0; c < 4; ++c) {
      // The buffer holds nothing outside [0, 1], so the expected value is clamped first. The
      // tolerance allows for either rounding: 0.3 is 76.5 steps of 255, and 76 and 77 both pass.
      EXPECT_NEAR(actual[c], std::clamp(expected[c], 0.0f, 1.0f), 1.5f / 255) << what << " component " << c;
    }
  }
};

TEST_F(FragmentProgramRaster, AProgramThatWritesRedTurnsAGreenQuadRed) {
  Use("MOV result.color, {1, 0, 0, 1};");
  CoverGreen();
  EXPECT_EQ(Pixel(5, 7), 0xFFFF0000u);

  // The quad left this area red; without the clear, the line and point checks would pass even if
  // neither drew anything.
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(0, 1, 0, 1);
  Draw(GL_LINES, {{0, 20.5f, 0.5f}, {kSize, 20.5f, 0.5f}});
  EXPECT_EQ(Pixel(9, 20), 0xFFFF0000u) << "a line";

  glPointSize(4);
  Draw(GL_POINTS, {{8, 8, 0.5f}});
  EXPECT_EQ(Pixel(7, 7), 0xFFFF0000u) << "a point";

  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  CoverGreen();
  EXPECT_EQ(Pixel(5, 7), 0xFF00FF00u);
}

// At the pixel (3, 5), whose fragment lies at (3.5, 5.5) and a depth of 0.5 with w of 1.
struct InstructionCase {
  const char* name;
  const char* statements;
  Vec4 expected;
};

const float kPositionX = 3.5f;

const InstructionCase kInstructionCases[] = {
    {"ABS", "ABS result.color, -{0.25, 0.5, 0.75, 1};", {0.25f, 0.5f, 0.75f, 1}},
    {"ADD", "ADD result.color, fragment.position.z, {0.1, 0.2, 0.3, 0.4};", {0.6f, 0.7f, 0.8f, 0.9f}},
    {"CMP", "CMP result.color, {-1, 1, -1, 0}, {0.2, 0.2, 0.2, 0.2}, {0.8, 0.8, 0.8, 0.8};", {0.2f, 0.8f, 0.2f, 0.8f}},
    {"COS", "TEMP t; MUL t, fragment.position.x, 0.1; COS result.color, t.x;", Same(std::cos(kPositionX * 0.1f))},
    {"DP3", "DP3 result.color, {0.1, 0.2, 0.3, 0.9}, {1, 1, 1, 1};", {0.6f, 0.6f, 0.6f, 0.6f}},
    {"DP4", "DP4 result.color, {0.1, 0.1, 0.1, 0.2}, {1, 1, 1, 1};", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"DPH", "DPH result.color, {0.1, 0.1, 0.1, 0.9}, {1, 1, 1, 0.2};", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"DST", "DST result.color, {9, 0.5, 0.25, 9}, {9, 0.6, 9, 0.75};", {1, 0.3f, 0.25f, 0.75f}},
    {"EX2", "EX2 result.color, -{1.5}.x;", Same(std::exp2(-1.5f))},
    {"FLR", "TEMP t; FLR t, {1.25, 2.75, -0.5, 3.5}; MUL result.color, t, 0.25;", {0.25f, 0.5f, 0, 0.75f}},
    {"FRC", "FRC result.color, {1.25, 2.75, -0.25, 3.5};", {0.25f, 0.75f, 0.75f, 0.5f}},
    {"LG2", "LG2 result.color, {1.5}.x;", Same(std::log2(1.5f))},
    {"LIT", "LIT result.color, {0.5, 0.5, 0, 2};", {1, 0.5f, 0.25f, 1}},
    {"LIT without diffuse", "LIT result.color, {-0.5, 0.5, 0, 2};", {1, 0, 0, 1}},
    {"LRP", "LRP result.color, 0.25, {1, 1, 1, 1}, {0.2, 0.2, 0.2, 0.2};", {0.4f, 0.4f, 0.4f, 0.4f}},
    {"MAD", "MAD result.color, {0.5, 0.5, 0.5, 1}, 0.5, 0.1;", {0.35f, 0.35f, 0.35f, 0.6f}},
    {"MAX", "MAX result.color, {0.1, 0.9, 0.3, 0.7}, {0.5, 0.5, 0.5, 0.5};", {0.5f, 0.9f, 0.5f, 0.7f}},
    {"MIN", "MIN result.color, {0.1, 0.9, 0.3, 0.7}, {0.5, 0.5, 0.5, 0.5};", {0.1f, 0.5f, 0.3f, 0.5f}},
    {"MOV", "MOV result.color, {0.1, 0.2, 0.3, 0.4};", {0.1f, 0.2f, 0.3f, 0.4f}},
    {"MUL",
     "MUL result.color, fragment.position.x, {0.1, 0.2, 0.05, 0.25};",
     {kPositionX * 0.1f, kPositionX * 0.2f, kPositionX * 0.05f, kPositionX * 0.25f}},
    {"POW", "POW result.color, {0.25}.x, {0.5}.x;", {0.5f, 0.5f, 0.5f, 0.5f}},
    {"RCP", "RCP result.color, fragment.position.y;", Same(1 / 5.5f)},
    {"RSQ", "RSQ result.color, {-16}.x;", {0.25f, 0.25f, 0.25f, 0.25f}},
    {"SCS",
     "TEMP t; SCS t.xy, {0.5}.x; MOV result.color, t.xyxy;",
     {std::cos(0.5f), std::sin(0.5f), std::cos(0.5f), std::sin(0.5f)}},
    {"SGE", "SGE result.color, {0.5, 0.2, 0.7, 0.5}, 0.5;", {1, 0, 1, 1}},
    {"SIN", "SIN result.color, {0.5}.x;", Same(std::sin(0.5f))},
    {"SLT", "SLT result.color, {0.5, 0.2, 0.7, 0.4}, 0.5;", {0, 1, 0, 1}},
    {"SUB", "SUB result.color, fragment.position.y, {5, 5.25, 4.75, 5.5};", {0.5f, 0.25f, 0.75f, 0}},
    {"SWZ", "TEMP t; SWZ t, {0.25, 0.5, 0.75, 1}, -x, w, 0, 1; MUL result.color, t, {-1, 1, 1, 1};", {0.25f, 1, 0, 1}},
    {"XPD",
     "TEMP t; XPD t, {1, 0, 0, 0}, {0, 1, 0, 0}; MOV result.color.xyz, t; MOV result.color.w, 0.5;",
     {0, 0, 1, 0.5f}},
    {"saturation before the write",
     "TEMP t; ADD_SAT t, 0.75, 0.75; MUL result.color, t, 0.5;",
     {0.5f, 0.5f, 0.5f, 0.5f}},
    {"a write mask", "MOV result.color, 0; MOV result.color.xz, 1;", {1, 0, 1, 0}},
    {"a swizzle and negation", "MOV result.color, -{-0.25, -0.5, -0.75, -1}.wzyx;", {1, 0.75f, 0.5f, 0.25f}},
    {"the primary colour", "MUL result.color, fragment.color, 0.5;", {0, 0.5f, 0, 0.5f}},
    {"parameters",
     "PARAM p = program.env[1]; PARAM q = program.local[2]; ADD result.color, p, q;",
     {0.25f, 0.5f, 0.75f, 1}},
};

TEST_F(FragmentProgramRaster, EachInstructionFollowsItsEquation) {
  for (const InstructionCase& row : kInstructionCases) {
    // A row whose draw wrote nothing would otherwise be compared with the previous row's pixel.
    glClear(GL_COLOR_BUFFER_BIT);
    Use(row.statements);
    // The last row adds these two: 0.125 + 0.125 gives its red of 0.25. The indices differ, so
    // mistaking one set of parameters for the other finds a slot that is not set here.
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 1, 0.125f, 0.25f, 0.375f, 0.5f);
    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 2, 0.125f, 0.25f, 0.375f, 0.5f);
    CoverGreen();
    ExpectColor(3, 5, row.expected, row.name);
  }
}

TEST_F(FragmentProgramRaster, KilledFragmentsLeaveColourAndDepthAlone) {
  glEnable(GL_DEPTH_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // KIL drops a fragment when a component is negative: pixel 15 lies at 15.5 and gives -0.5, while
  // pixel 16 gives 0.5 and stays.
  Use("TEMP t; SUB t, fragment.position.x, 16; KIL t.x; MOV result.color, {1, 0, 0, 1};");
  Cover(0.5f);
  EXPECT_EQ(Pixel(4, 4), 0u);
  EXPECT_EQ(Pixel(20, 4), 0xFFFF0000u);

  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  // Had the killed fragments stored their depth of 0.5, this quad would fail the depth test on the
  // left and (4, 4) would stay black.
  CoverGreen(0.75f);  // behind the red half, in front of the cleared depth
  EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
  EXPECT_EQ(Pixel(20, 4), 0xFFFF0000u);

  // The right half still holds a depth of 0.5, which points at that same depth do not pass under
  // the default GL_LESS.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_FRAGMENT_PROGRAM_ARB);
  glPointSize(4);
  // The first point covers pixels 13 to 16 and so straddles the kill boundary between 15 and 16.
  Draw(GL_POINTS, {{15, 8, 0.5f}, {22, 8, 0.5f}});
  EXPECT_EQ(Pixel(14, 7), 0u) << "a point left of the middle";
  EXPECT_EQ(Pixel(21, 7), 0xFFFF0000u);
}

// Each fragment of a span runs on its own: a row of 80 takes three runs of lanes, KIL leaves gaps in them, and an
// instruction whose components read each other's sources must read them before it writes any.
TEST_F(FragmentProgramRaster, EveryFragmentOfALongSpanGetsItsOwnResult) {
  constexpr int kWidth = 80, kHeight = 4;
  Start(UsualFormat(), kWidth, kHeight);
  // t holds the fractions of x / 32, y / 4, x / 8 and y / 2. KIL removes the first two pixels of
  // each eight, where the third fraction is 0.0625 or 0.1875. The MUL into u.xy needs the old u.x
  // for its second component: at (30, 1) that is 0.953 * 0.75 = 0.715, but 0.305 * 0.75 = 0.229 if
  // the new u.x were read.
  Use("TEMP t, u, k;"
      "MUL t, fragment.position.xyxy, {0.03125, 0.25, 0.125, 0.5};"
      "FRC t, t;"
      "SUB k, t.z, 0.25;"
      "KIL k.x;"
      "MOV u, t;"
      "MUL u.xy, u.yxzw, u.zwxy;"
      "ADD u.z, -u.z, 1;"
      "MOV u.w, 1;"
      "MOV result.color, u;");
  glColor4f(0, 1, 0, 1);
  Draw(GL_QUADS, {{0, 0, 0.5f}, {kWidth, 0, 0.5f}, {kWidth, kHeight, 0.5f}, {0, kHeight, 0.5f}});
  const auto fraction = [](float x) { return x - std::floor(x); };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      // The factors are powers of two, so these products carry no rounding. At pixel centres the
      // third fraction is an odd number of sixteenths and cannot equal the kill limit of 0.25.
      const float tx = fraction(px * 0.03125f), ty = fraction(py * 0.25f), tz = fraction(px * 0.125f),
                  tw = fraction(py * 0.5f);
      if (tz - 0.25f < 0) {
        EXPECT_EQ(Pixel(x, y), 0u) << "killed at " << x << ", " << y;
        continue;
      }
      ExpectColor(x, y, {ty * tz, tx * tw, 1 - tz, 1}, "at " + std::to_string(x) + ", " + std::to_string(y));
    }
  }
}

// Values computed into temporaries that nothing reads may be left out, but every component that something reads,
// through a swizzle or a kill, must still be computed.
TEST_F(FragmentProgramRaster, OnlyUnreadComponentsOfTemporariesGoUncomputed) {
  constexpr int kWidth = 80, kHeight = 4;
  Start(UsualFormat(), kWidth, kHeight);
  // Overwritten unread are a.x of the first FRC, b.w of the second, and the first three components
  // of the MOV into b. Still needed are a.z, which just the kill reads, a.w, which is read through
  // the swizzle alone, and the 0.5 in b.w.
  Use("TEMP a, b, k;"
      "MUL a, fragment.position.xyxy, {0.0625, 0.25, 0.125, 0.5};"
      "FRC a, a;"
      "FRC b.w, 0.5;"
      "MOV b, {0.75, 0.75, 0.75, 0.5};"
      "MOV a.x, 0.25;"
      "SUB k.y, a.z, 0.25;"
      "KIL k.y;"
      "MUL b.xy, a.wyzw, 0.5;"
      "MOV b.z, a.x;"
      "MOV result.color, b;");
  Draw(GL_QUADS, {{0, 0, 0.5f}, {kWidth, 0, 0.5f}, {kWidth, kHeight, 0.5f}, {0, kHeight, 0.5f}});
  const auto fraction = [](float x) { return x - std::floor(x); };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      if (fraction(px * 0.125f) < 0.25f) {
        EXPECT_EQ(Pixel(x, y), 0u) << "killed at " << x << ", " << y;
        continue;
      }
      // Red comes from a.w and green from a.y, both halved: row 1 expects 0.375 and 0.1875.
      ExpectColor(x, y, {0.5f * fraction(py * 0.5f), 0.5f * fraction(py * 0.25f), 0.25f, 0.5f},
                  "at " + std::to_string(x) + ", " + std::to_string(y));
    }
  }
}

// What a span runs follows the program bound and loaded, and the parameters set, at the draw.
TEST_F(FragmentProgramRaster, ASpanRunsTheProgramAndParametersInForceAtItsDraw) {
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 1);
  Use("PARAM p = program.local[0]; MUL result.color, p, {1, 1, 1, 1};");
  glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 1, 0, 0, 1);
  CoverGreen();
  EXPECT_EQ(Pixel(5, 7), 0xFFFF0000u);
  // Just the parameter changes, with no load or bind; anything prepared from the old value would
  // still draw red.
  glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, 0, 0, 1, 1);
  CoverGreen();
  EXPECT_EQ(Pixel(5, 7), 0xFF0000FFu) << "a new local parameter";

  Use("MOV result.color, {1, 1, 0, 1};");
  CoverGreen();
  EXPECT_EQ(Pixel(5, 7), 0xFFFFFF00u) << "the same program loaded again";

  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 2);
  Use("MOV result.color, {0, 1, 1, 1};");
  CoverGreen();
  EXPECT_EQ(Pixel(5, 7), 0xFF00FFFFu) << "another program";
  // Program 1 must come back with the second text it was given, the yellow one, without another
  // load.
  glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 1);
  CoverGreen();
  EXPECT_EQ(Pixel(5, 7), 0xFFFFFF00u) << "the first bound again";
}

// A 2 by 2 texture of four colours, over the whole window.
class SampledProgram : public FragmentProgramRaster {
 protected:
  // In little-endian memory the first texel is the bytes FF 00 00 FF, which is red. A pixel read
  // back has red above blue, so that texel shows as 0xFFFF0000.
  static constexpr uint32_t kTexels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};  // as RGBA bytes

  void DefineTexture() {
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kTexels);
    // The default minifying filter needs mipmaps, and this texture has one level alone. Nearest
    // sampling also gives unmixed texels that can be compared exactly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }

  // Scales s, t and q alike, so that dividing by q gives 0 to 1 across the window, while an
  // undivided read runs from 0 to q.
  static void CoverTextured(float q) {
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {gl::Vec2{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
      glTexCoord4f(x * q, y * q, 0, q);
      glVertex2f(x * kSize, y * kSize);
    }
    glEnd();
  }
};

TEST_F(SampledProgram, SamplesReadTheTexelWithoutTheEnvironment) {
  DefineTexture();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);  // has no effect on a program
  Use("TEX result.color, fragment.texcoord[0], texture[0], 2D;");
  CoverTextured(1);
  EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
  EXPECT_EQ(Pixel(20, 4), 0xFF00FF00u);
  EXPECT_EQ(Pixel(4, 20), 0xFF0000FFu);
  EXPECT_EQ(Pixel(20, 20), 0xFFFFFFFFu);
}

TEST_F(SampledProgram, AProjectedSampleDividesByQ) {
  DefineTexture();
  Use("TEX result.color, fragment.texcoord[0], texture[0], 2D;");
  CoverTextured(2);  // (s, t) runs from 0 to 1 once divided by q, and to 2 as the program reads it
  // Undivided, pixel 12 has s = 12.5 / 32 * 2 = 0.78 and lands in the second texel; pixel 20 has
  // 1.28, which repeats to 0.28 in the first.
  EXPECT_EQ(Pixel(12, 12), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(20, 20), 0xFFFF0000u);

  Use("TXP result.color, fragment.texcoord[0], texture[0], 2D;");
  CoverTextured(2);
  EXPECT_EQ(Pixel(12, 12), 0xFFFF0000u);
  EXPECT_EQ(Pixel(20, 4), 0xFF00FF00u);
  EXPECT_EQ(Pixel(20, 20), 0xFFFFFFFFu);
}

// Every lane of a projected sample divides by its own q, and a q of zero samples at the origin. The edges are
// clamped, so that a coordinate divided by zero would land on the far texel.
TEST_F(SampledProgram, AProjectedSampleAtAnyQLandsOnItsTexel) {
  DefineTexture();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  Use("TXP result.color, fragment.texcoord[0], texture[0], 2D;");
  struct Case {
    Vec4 strq;
    float rightQ;  // of the right edge, where q differs from the left's
    uint32_t pixel;
  };
  // The second case divides to s = 0.5 and t = 1.5, clamped to the white texel. The fourth stays
  // at (0.25, 0.75) while q grows from 1 to 1000 along the row.
  for (const auto& [strq, rightQ, pixel] :
       {Case{{0.75f, 0.25f, 0, 0}, 0, 0xFFFF0000u}, Case{{-1, -3, 0, -2}, -2, 0xFFFFFFFFu},
        Case{{1.5f, 0.5f, 0, 2}, 2, 0xFF00FF00u}, Case{{0.25f, 0.75f, 0, 1}, 1000, 0xFF0000FFu}}) {
    glBegin(GL_QUADS);
    for (const auto& [x, y] : {gl::Vec2{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
      // Scaling s, t and q together keeps s / q and t / q equal at both edges while q itself
      // changes. A q of zero would make this 0 / 0, hence the separate branch below.
      const float scale = x == 0 ? 1 : rightQ / strq[3];
      if (strq[3] == 0) {
        glTexCoord4f(strq[0], strq[1], 0, 0);
      } else {
        glTexCoord4f(strq[0] * scale, strq[1] * scale, 0, strq[3] * scale);
      }
      glVertex2f(x * kSize, y * kSize);
    }
    glEnd();
    for (int x = 0; x < kSize; ++x) {
      ASSERT_EQ(Pixel(x, 5), pixel) << "at " << x << " for q " << strq[3] << " to " << rightQ;
    }
  }
}

TEST_F(SampledProgram, ABiasedSampleMovesTheLevelOfDetail) {
  glBindTexture(GL_TEXTURE_2D, 1);
  // A mipmapped filter needs the levels down to 1 by 1. Level 0 is red, level 1 green and the rest
  // blue, so the colour tells which level was sampled.
  for (int level = 0; level <= 5; ++level) {
    const int side = kSize >> level;
    std::vector<uint32_t> texels(side * side, level == 0 ? 0xFF0000FF : level == 1 ? 0xFF00FF00 : 0xFFFF0000);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  Use("TEX result.color, fragment.texcoord[0], texture[0], 2D;");
  CoverTextured(1);  // a texel to a pixel
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);

  // TXB adds c.w to the level of detail, and 0 + 1.1 is nearest to level 1.
  Use("TEMP c; MOV c, fragment.texcoord[0]; MOV c.w, 1.1; TXB result.color, c, texture[0], 2D;");
  CoverTextured(1);
  EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u);
}

TEST_F(FragmentProgramRaster, TheLinearFogOptionBlendsTowardsTheFogColour) {
  const float fogColor[] = {0, 0, 1, 1};
  glFogfv(GL_FOG_COLOR, fogColor);
  glFogf(GL_FOG_START, 0);
  glFogf(GL_FOG_END, 4);
  glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
  // The option fogs the output whatever GL_FOG says. The factor is (4 - 1) / (4 - 0) = 0.75, which
  // keeps 0.75 of the red and adds 0.25 of the blue.
  Use("OPTION ARB_fog_linear; MOV result.color, {1, 0, 0, 1};");
  glFogCoordfEXT(1);
  CoverGreen();
  ExpectColor(3, 5, {0.75f, 0, 0.25f, 1}, "fog coordinate 1 of 4");
}

}  // namespace
}  // namespace zrv::test
