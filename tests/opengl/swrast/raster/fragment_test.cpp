/*
 * Checks what happens to a fragment on its way into the buffers: depth, stencil, fog, blending,
 * logic operations, masks, dithering and pixel formats. The parameterized tests draw through
 * Touch, which covers pixel (5, 5) with a point, a line or a triangle, and compare that pixel with
 * a value worked out from the GL rules. Clears obey the write masks, so loops that narrow a mask
 * open it again before the next clear. The remaining tests look at larger areas, at clip
 * rectangles, at the accumulation return and at the hooks around buffer access.
 */
#include <cmath>

#include "opengl/base/repeated.h"
#include "opengl/base/surface_format.h"
#include "opengl/services/pixel_formats.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/stencil_state.h"
#include "tests/opengl/swrast/raster/raster_fixture.h"

namespace zrv::test {
namespace {

// Rows, runs along a line and single fragments take different ways to the buffers. Each way must give pixel (5, 5) the
// same treatment.
class EveryPrimitive : public SoftwareRaster, public ::testing::WithParamInterface<GLenum> {
 protected:
  // Each shape holds the centre (5.5, 5.5) at a constant depth z. The triangle's row there runs
  // from x = 3.375 to 7.125, while the vertical line has a single fragment in a row.
  static void Touch(float z = 0.5f) {
    if (GetParam() == GL_POINTS) Draw(GL_POINTS, {{5.5f, 5.5f, z}});
    if (GetParam() == GL_LINES) Draw(GL_LINES, {{5.5f, 3.5f, z}, {5.5f, 8.5f, z}});
    if (GetParam() == GL_TRIANGLES) Draw(GL_TRIANGLES, {{3, 4, z}, {9, 4, z}, {4, 8, z}});
  }

  // Goes through the colour mask in force and leaves the clear colour changed for later clears.
  static void ClearTo(const gl::Color& color) {
    glClearColor(color[0], color[1], color[2], color[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  void ExpectColor(const gl::Color& color) {
    constexpr std::array kShifts{16, 8, 0, 24};
    for (size_t c = 0; c < 4; ++c) {
      // The shifts list where red, green, blue and alpha lie in the usual format. One step of 255
      // is allowed for rounding.
      EXPECT_NEAR(Pixel(5, 5) >> kShifts[c] & 0xFF, std::clamp(color[c], 0.0f, 1.0f) * 255, 1) << "channel " << c;
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Fragments, EveryPrimitive, ::testing::Values(GL_POINTS, GL_LINES, GL_TRIANGLES));

// Starts from the usual format and replaces the colour masks and the depth. Stencil goes only with
// 24 bits of depth, where the two share a 32-bit word; with 16 or 32 the format has none.
gl::DrawableFormat FormatWith(int colorBits, const std::array<uint32_t, 4>& masks, int depthBits = 24) {
  gl::DrawableFormat format = UsualFormat();
  format.colorBits = colorBits;
  std::tie(format.redMask, format.greenMask, format.blueMask, format.alphaMask) = std::tuple_cat(masks);
  format.alphaBits = std::popcount(format.alphaMask);
  format.depthBits = depthBits;
  format.hasStencil = depthBits == 24;
  format.stencilBits = format.hasStencil ? 8 : 0;
  return format;
}

constexpr std::array<uint32_t, 4> k565{0xF800, 0x7E0, 0x1F, 0};
constexpr std::array<uint32_t, 4> k888{0xFF0000, 0xFF00, 0xFF, 0};

TEST_P(EveryPrimitive, DepthFunctionsCompareAndStoreAtEverySize) {
  // Whether a nearer, an equal and a further fragment pass.
  const std::pair<GLenum, std::string> kCases[]{{GL_NEVER, "..."},  {GL_LESS, "+.."},    {GL_EQUAL, ".+."},
                                                {GL_LEQUAL, "++."}, {GL_GREATER, "..+"}, {GL_NOTEQUAL, "+.+"},
                                                {GL_GEQUAL, ".++"}, {GL_ALWAYS, "+++"}};
  for (const int bits : {16, 24, 32}) {
    Start(FormatWith(32, k888, bits), 16, 16);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(0.5);
    for (const auto& [function, passes] : kCases) {
      for (const int place : {0, 1, 2}) {
        // Places 0, 1 and 2 draw at 0.25, 0.5 and 0.75 against a cleared 0.5. The furthest draws
        // with the depth mask off, so even where it passes, the stored depth must stay.
        const bool writes = place != 2;
        // Clearing the depth obeys this mask, which the previous turn may have left off.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const uint32_t before = Read(*drawable().depth, 5, 5);
        glDepthMask(writes);
        glDepthFunc(function);
        Touch(0.25f * static_cast<float>(place + 1));
        SCOPED_TRACE(::testing::Message() << bits << " bits, " << passes << ", place " << place);
        EXPECT_EQ(Red(5, 5) != 0, passes[place] == '+');
        // Storing 0.25 over 0.5 halves the integer and drops the odd bit: 0x7FFF becomes 0x3FFF at
        // 16 bits. An equal fragment that passes stores what was already there.
        EXPECT_EQ(Read(*drawable().depth, 5, 5), passes[place] == '+' && place == 0 ? before / 2 : before);
      }
    }
  }
}

TEST_P(EveryPrimitive, StencilOperationsGoThroughTheWriteMaskAndSurviveDepthWrites) {
  struct Case {
    GLenum op;
    int stored, mask, result;
  };
  glEnable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glStencilFunc(GL_ALWAYS, 0x5A, 0xFF);
  for (const Case& c : {Case{GL_DECR_WRAP_EXT, 0, 0xFF, 255},
                        {GL_DECR_WRAP_EXT, 0, 0x0F, 15},
                        {GL_DECR, 0, 0xFF, 0},
                        {GL_INCR_WRAP_EXT, 255, 0xFF, 0},
                        {GL_INCR, 255, 0xFF, 255},
                        {GL_INCR, 7, 0xFF, 8},
                        {GL_INVERT, 0x0F, 0xFF, 0xF0},
                        {GL_REPLACE, 0x01, 0xF0, 0x51},
                        {GL_ZERO, 9, 0xFF, 0}}) {
    // Opened for the clear; the mask of the previous case would otherwise hold back some bits.
    glStencilMask(0xFF);
    glClearStencil(c.stored);
    glClear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Bits outside the mask keep their stored value: replacing 0x01 by 0x5A under 0xF0 gives 0x50
    // | 0x01 = 0x51.
    glStencilMask(c.mask);
    glStencilOp(GL_KEEP, GL_KEEP, c.op);
    Touch();
    EXPECT_EQ(Stencil(5, 5), c.result) << std::hex << c.op;
    // The depth of 0.5 shares a word with the stencil, so writing either one must leave the other
    // whole.
    EXPECT_EQ(Depth(5, 5), 0x7FFFFFu);
  }
}

TEST_P(EveryPrimitive, EachOutcomeOfTheTestsHasItsStencilOperationEvenWithoutADrawBuffer) {
  glEnable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
  glClearStencil(0x14);
  glDrawBuffer(GL_NONE);
  // The stencil test passes when the masked reference is less than the masked stored value, 0x14 &
  // 0x0F = 4. Depth is not cleared between calls, as GL_ALWAYS and GL_NEVER do not look at it.
  const auto outcome = [&](int reference, GLenum depthFunction) {
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_LESS, reference, 0x0F);
    glDepthFunc(depthFunction);
    Touch();
    return Stencil(5, 5);
  };
  // 4 < 4 fails and increments. 0x23 masks to 3 and passes, so the failing depth test decrements.
  // 3 passes both tests, and inverting 0x14 gives 0xEB.
  EXPECT_EQ(outcome(4, GL_ALWAYS), 0x15);
  EXPECT_EQ(outcome(0x23, GL_NEVER), 0x13);
  EXPECT_EQ(outcome(3, GL_ALWAYS), 0xEB);
  EXPECT_EQ(LitPixels(), 0);
}

TEST_P(EveryPrimitive, BlendingFollowsItsEquations) {
  constexpr gl::Color s{0.2f, 0.6f, 0.8f, 0.4f}, d{0.6f, 0.2f, 0.4f, 0.8f}, k{0.1f, 0.3f, 0.5f, 0.7f};
  // The weight of a factor for component c, worked out from s, d and k apart from the rasterizer.
  // The default serves GL_ONE, the one factor in the table without a case of its own.
  const auto weight = [&](GLenum factor, size_t c) -> float {
    switch (factor) {
      case GL_ZERO: return 0;
      case GL_SRC_COLOR: return s[c];
      case GL_SRC_ALPHA: return s[3];
      case GL_ONE_MINUS_SRC_ALPHA: return 1 - s[3];
      case GL_ONE_MINUS_DST_COLOR: return 1 - d[c];
      case GL_DST_ALPHA: return d[3];
      case GL_CONSTANT_COLOR: return k[c];
      case GL_ONE_MINUS_CONSTANT_ALPHA: return 1 - k[3];
      // For the colours this is min(0.4, 1 - 0.8) = 0.2.
      case GL_SRC_ALPHA_SATURATE: return c == 3 ? 1 : std::min(s[3], 1 - d[3]);
      default: return 1;
    }
  };
  struct Case {
    GLenum equation;
    gl::BlendFactors f;
  };
  glEnable(GL_BLEND);
  gl::glBlendColorEXT(k[0], k[1], k[2], k[3]);
  glColor4fv(s.data());
  for (const auto& [equation, f] :
       {Case{GL_FUNC_ADD, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {GL_FUNC_ADD, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE}},
        {GL_FUNC_ADD, {GL_ONE, GL_ONE, GL_ONE, GL_ONE}},
        {GL_FUNC_ADD, {GL_SRC_ALPHA_SATURATE, GL_ZERO, GL_SRC_ALPHA_SATURATE, GL_ZERO}},
        {GL_FUNC_ADD, {GL_CONSTANT_COLOR, GL_ZERO, GL_ONE, GL_ZERO}},
        {GL_FUNC_ADD, {GL_ONE_MINUS_DST_COLOR, GL_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA}},
        {GL_FUNC_SUBTRACT, {GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE}},
        {GL_FUNC_REVERSE_SUBTRACT, {GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE}},
        {GL_MIN, {GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO}},
        {GL_MAX, {GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO}}}) {
    ClearTo(d);
    gl::glBlendEquationEXT(equation);
    gl::glBlendFuncSeparateEXT(f.sourceRgb, f.destinationRgb, f.sourceAlpha, f.destinationAlpha);
    Touch();
    gl::Color expected;
    for (size_t c = 0; c < 4; ++c) {
      // In the first case red is 0.2 * 0.4 + 0.6 * 0.6 = 0.44. Results outside [0, 1], such as 0.2
      // * 0.4 - 0.6 for the subtraction, are clamped in ExpectColor.
      const float a = s[c] * weight(c < 3 ? f.sourceRgb : f.sourceAlpha, c);
      const float b = d[c] * weight(c < 3 ? f.destinationRgb : f.destinationAlpha, c);
      expected[c] = equation == GL_FUNC_ADD ? a + b : equation == GL_FUNC_SUBTRACT ? a - b : b - a;
      // GL_MIN and GL_MAX disregard the factors. Those in the table are zero, so a weighted result
      // would show as 0.
      if (equation == GL_MIN) expected[c] = std::min(s[c], d[c]);
      if (equation == GL_MAX) expected[c] = std::max(s[c], d[c]);
    }
    SCOPED_TRACE(::testing::Message() << std::hex << equation << ' ' << f.sourceRgb << ' ' << f.destinationRgb);
    ExpectColor(expected);
  }
}

TEST_P(EveryPrimitive, LogicOperationsReplaceBlendingAndKeepToTheColourMask) {
  // With a source of 0xC and a destination of 0xA, by the operation's number.
  constexpr std::array kResults{0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
  glEnable(GL_BLEND);
  // Would turn the pixel black if blending still took part.
  glBlendFunc(GL_ZERO, GL_ZERO);
  glEnable(GL_COLOR_LOGIC_OP);
  glColor4ub(0xCC, 0xCC, 0xCC, 0xCC);
  for (GLenum op = GL_CLEAR; op <= GL_SET; ++op) {
    // Opened so that the clear sets all channels to 0xAA; the draw below may then change green
    // alone.
    glColorMask(1, 1, 1, 1);
    ClearTo(gl::Repeated<4>(0xAA / 255.0f));
    glColorMask(0, 1, 0, 0);
    glLogicOp(op);
    Touch();
    // Multiplying by 0x1100 puts the four-bit result into both halves of the green byte: GL_AND
    // gives 0x8, hence 0x8800.
    EXPECT_EQ(Pixel(5, 5), 0xAAAA00AA | kResults[op - GL_CLEAR] * 0x1100u) << std::hex << op;
  }
}

TEST_P(EveryPrimitive, FogComesAfterTheColourSum) {
  const GLfloat blue[]{0, 0, 1, 0};
  glEnable(GL_FOG);
  glFogfv(GL_FOG_COLOR, blue);
  glFogf(GL_FOG_DENSITY, 2);
  glEnable(GL_COLOR_SUM_EXT);
  glColor4f(0.5f, 0.25f, 0, 0.5f);
  // Red sums to 0.5 + 0.75 = 1.25 and is clamped to 1 before the fog; green comes to 0.5. Alpha is
  // neither summed nor fogged.
  gl::glSecondaryColor3fEXT(0.75f, 0.25f, 0);
  // The distance is 0.25. Linear fog over the default range of 0 to 1 leaves 0.75; with a density
  // of 2 the others leave exp(-0.5) and exp(-0.5 * 0.5).
  for (const auto& [mode, f] : {std::pair{GL_LINEAR, 0.75f}, {GL_EXP, std::exp(-0.5f)}, {GL_EXP2, std::exp(-0.25f)}}) {
    for (const GLenum hint : {GL_FASTEST, GL_NICEST}) {
      glFogi(GL_FOG_MODE, mode);
      glHint(GL_FOG_HINT, hint);
      Touch(0.25f);
      ExpectColor({f, 0.5f * f, 1 - f, 0.5f});
    }
  }
}

// The fringes of smoothed primitives are fogged by the same factor as the rest, whether it is stepped or the distance.
// Nothing but the hint changes from one draw to the next.
TEST_P(EveryPrimitive, SmoothedFragmentsAreFoggedLikeTheRestUnderEitherHint) {
  const GLfloat blue[]{0, 0, 1, 1};
  glEnable(GL_FOG);
  glFogfv(GL_FOG_COLOR, blue);
  glFogf(GL_FOG_DENSITY, 2);
  for (const GLenum smoothing : {GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH}) glEnable(smoothing);
  glPointSize(4);
  glLineWidth(3);
  glColor4f(1, 0, 0, 1);
  for (const GLenum hint : {GL_FASTEST, GL_NICEST}) {
    glClear(GL_COLOR_BUFFER_BIT);
    glHint(GL_FOG_HINT, hint);
    Touch(0.5f);
    int fringes = 0;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        if (Alpha(x, y) == 0) continue;
        // Blending is off, so coverage shows in alpha alone and the colour is stored undimmed.
        // That is why partly covered pixels can be held to the same red and blue as full ones.
        fringes += Alpha(x, y) < 255;
        SCOPED_TRACE(::testing::Message() << std::hex << hint << std::dec << " at " << x << ',' << y);
        // The default mode is GL_EXP: at a distance of 0.5 and a density of 2 the factor is
        // exp(-1), about 0.37.
        EXPECT_NEAR(Red(x, y), std::exp(-1.0) * 255, 1);
        EXPECT_NEAR(Pixel(x, y) & 0xFF, (1 - std::exp(-1.0)) * 255, 1);
      }
    }
    EXPECT_GT(fringes, 0);
  }
}

// A depth modulates the colour as a luminance, and so does the result of comparing r, which is 0, with it.
TEST_P(EveryPrimitive, ADepthTextureModulatesByTheDepthOrByTheComparison) {
  const std::array<float, 4> depths{0.2f, 0.2f, 0.2f, 0.2f};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 2, 2, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  glColor4ub(200, 100, 50, 255);
  Touch();
  // 0.2 of 200, 100 and 50 is 40, 20 and 10; alpha stays at 255.
  EXPECT_EQ(Pixel(5, 5), 0xFF28140Au);

  // The default comparison is GL_LEQUAL: 0 <= 0.2 holds, gives 1 and leaves the colour alone.
  // GL_GEQUAL below fails and gives 0.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  Touch();
  EXPECT_EQ(Pixel(5, 5), 0xFFC86432u);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_GEQUAL);
  Touch();
  EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
}

TEST_P(EveryPrimitive, FrontAndBackEachBlendWithTheirOwnPixels) {
  // Just the back buffer starts at 10. If the front were blended with the back's pixel, it would
  // end at 11 instead of 1.
  ClearTo({10 / 255.0f, 0, 0, 0});
  glDrawBuffer(GL_FRONT_AND_BACK);
  CountFragments();
  Touch();
  EXPECT_EQ(Red(5, 5), 11);
  EXPECT_EQ(Read(*drawable().frontLeft, 5, 5), 0x10000u);
}

TEST_P(EveryPrimitive, EveryPixelFormatIsWrittenAndReadBack) {
  struct Case {
    gl::DrawableFormat format;
    bool floating;
    // The colour (1, 0.5, 0, 0.25) in the format's own bits, rounded to nearest. With six bits of
    // green, 0.5 * 63 = 31.5 goes to 32, so the pixel is 0xF800 | 32 << 5 = 0xFC00. As half
    // floats, 1, 0.5 and 0.25 are 0x3C00, 0x3800 and 0x3400.
    std::array<uint64_t, 2> pixel;
  };
  constexpr std::array<uint32_t, 4> kWide{0xFFFF, 0xFFFF0000, 0xFFFF, 0xFFFF0000};
  for (Case c : {Case{FormatWith(8, {0xE0, 0x1C, 0x03, 0}), false, {0xF0}},
                 {FormatWith(16, k565), false, {0xFC00}},
                 {FormatWith(24, k888), false, {0xFF8000}},
                 {FormatWith(32, k888), false, {0xFF8000}},
                 {FormatWith(32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}), false, {0x400080FF}},
                 {FormatWith(64, kWide), false, {0x4000FFFF80000000}},
                 {FormatWith(64, kWide), true, {0x34003C0038000000}},
                 {FormatWith(128, gl::Repeated<4>(~0u)), true, {0x3F00000000000000, 0x3E8000003F800000}}}) {
    c.format.floatColor = c.floating;
    Start(c.format);
    glDisable(GL_DITHER);
    glColor4f(1, 0.5f, 0, 0.25f);
    Touch();
    // With these factors the second draw reads the pixel and stores it as it was, so unpacking and
    // packing must undo each other.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    Touch();
    EXPECT_EQ((Read<std::array<uint64_t, 2>>(*drawable().backLeft, 5, 5)), c.pixel) << c.format.colorBits;
  }
}

TEST_P(EveryPrimitive, TiledBuffersAreReachedThroughTheLayer) {
  // Columns stand in for tiles: nothing may be found by stepping along a row.
  const gl::PixelAddressProc transposed = [](gl::GlContext&, const gl::DrawableBuffer& buffer, int x, int y) {
    // Swaps the roles of x and y: a step in x moves by a whole pitch. Window coordinates carry
    // kWindowOrigin, which comes off first.
    return buffer.base + (x - gl::kWindowOrigin) * buffer.pitchBytes + (y - gl::kWindowOrigin) * buffer.bytesPerPixel;
  };
  ctx().layerSurfaces->GetPixelAddress = ctx().layerSurfaces->GetDepthAddress = ctx().layerSurfaces->GetStencilAddress =
      transposed;
  drawable().backLeft->tiling = drawable().depth->tiling = drawable().stencil->tiling = gl::kMicroTiled;
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_STENCIL_TEST);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  glEnable(GL_SCISSOR_TEST);
  // Holds both the clear and the draw to three pixels of row 5, with (5, 5) in the middle.
  glScissor(4, 5, 3, 1);
  glClear(GL_DEPTH_BUFFER_BIT);
  Touch();
  // Row 5 from the bottom of 32 is row 26 from the top, so with the axes swapped pixel (5, 5) is
  // found at (26, 26).
  EXPECT_EQ(Pixel(26, 26), kWhite);
  EXPECT_EQ(Read(*drawable().depth, 26, 26), 0x017FFFFFu);
}

TEST_F(SoftwareRaster, DitheringKeepsTheMeanAndNeverPassesTheMaximum) {
  Start(FormatWith(16, k565));
  const auto expectDithered = [&] {
    int blues = 0;
    for (int i = 0; i < 16; ++i) {
      // Red at its maximum and green at zero must come out the same at all 16 pixels; a dither
      // step past the maximum would spoil these bits.
      EXPECT_EQ(Pixel(i % 4, i / 4) & ~0x1Fu, 0xF800u);
      blues += Pixel(i % 4, i / 4) & 0x1F;
    }
    // A mean of 10.25 over the 4 by 4 block gives 164, as when four pixels take 11 and twelve take
    // 10.
    EXPECT_EQ(blues, 16 * 10 + 4);
  };
  glColor3f(1, 0, 10.25f / 31);
  Cover();
  expectDithered();
  glClear(GL_COLOR_BUFFER_BIT);
  // A clear to the same colour must dither to the same mean as the drawn quad.
  glClearColor(1, 0, 10.25f / 31, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  expectDithered();
}

TEST_F(SoftwareRaster, ASharedSurfaceIsTouchedOnlyWhereTheWindowShows) {
  // Confines drawing to the clip rectangles, which count rows from the top: the first covers the
  // two lowest rows of the window, the second the lowest one.
  drawable().backLeft->isPrivate = false;
  ASSERT_TRUE(drawable().clipRects.Allocate(2));
  drawable().clipRects[0] = {0, kSize - 2, 2, kSize};
  drawable().clipRects[1] = {4, kSize - 1, 6, kSize};
  CountFragments();
  Cover();
  EXPECT_EQ(Reds({0, 0, 7, 3}), (Picture{".......", "11.....", "11..11."}));
  glEnable(GL_SCISSOR_TEST);
  // Columns 1 to 4. The clear reaches pixels that lie in both the scissor and a rectangle: (1, 0),
  // (1, 1) and (4, 0).
  glScissor(1, 0, 4, 9);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Reds({0, 0, 7, 3}), (Picture{".......", "1#.....", "1#..#1."}));
}

TEST_F(SoftwareRaster, ClearsKeepToTheirMasksAndToEachOthersBits) {
  glClearColor(1, 1, 1, 1);
  glColorMask(1, 0, 1, 0);
  glClearStencil(0xFF);
  glStencilMask(0x3C);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Comes on its own and must leave the stencil byte in the same word alone. That byte is 0x3C,
  // the clear value of 0xFF cut to the mask.
  glClear(GL_DEPTH_BUFFER_BIT);
  EXPECT_EQ(Pixel(31, 31), 0x00FF00FFu);
  EXPECT_EQ(Read(*drawable().depth, 31, 31), 0x3CFFFFFFu);
}

TEST_F(SoftwareRaster, AccumulatedValuesReturnClampedAndUnblended) {
  Start(FormatWith(16, k565));
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ZERO);
  glClear(GL_COLOR_BUFFER_BIT);
  ctx().buffers->accum.returnScale = {1, 1, 1, 1};
  // Red, green, blue and alpha, to be doubled by the scale of 2 below: -10 is clamped to 0, 4
  // stays, and 200 is clamped to the blue maximum of 31.
  const int16_t row[]{-5, 2, 100, 0};
  gl::SwColorBufferRecord& record = ctx().buffers->backLeft;
  record.ReturnAccumulationRow(record, gl::kWindowOrigin, gl::kWindowOrigin, row, 2.0f, 1);
  EXPECT_EQ(Pixel(0, kSize - 1), 4u << 5 | 31);
  // The zero factors blacken a drawn pixel, which shows that blending was in force and the
  // returned row went past it.
  Cover();
  EXPECT_EQ(Pixel(0, kSize - 1), 0u);
}

TEST_F(SoftwareRaster, OnlyTheOutermostBracketBeginsAndEndsTheBuffers) {
  // Static, because the lambdas below become plain function pointers and cannot capture. It
  // outlives one run of the test, so it is emptied first.
  static std::string events;
  events.clear();
  glClear(GL_COLOR_BUFFER_BIT);
  drawable().backLeft->Revalidate = [](gl::DrawableBuffer&, gl::Drawable&) { events += '('; };
  drawable().backLeft->EndCpuAccess = [](gl::DrawableBuffer&, gl::Drawable&) { events += ')'; };
  ctx().procs->BeginBufferAccessProc(ctx(), gl::SW_ACCESS_BACK_LEFT);
  // This inner pair lies within the outer access, so it must add nothing between the opening
  // parenthesis and the dash.
  ctx().procs->BeginDrawBufferAccessProc(ctx());
  ctx().procs->EndDrawBufferAccessProc(ctx());
  events += '-';
  ctx().procs->EndBufferAccessProc(ctx(), gl::SW_ACCESS_BACK_LEFT);
  EXPECT_EQ(events, "(-)");
}

TEST_P(EveryPrimitive, AnOverlayReceivesItsIndexThroughTheMask) {
  gl::ContextDescription description = BareContext::UsualDescription();
  description.plane = 1;
  description.format = gl::IcdFormatOfPlane(description.format, description.plane);
  Start(description);
  const auto indexAt = [&](int x, int y) { return Read<uint8_t>(drawable().overlayBack, x, y); };

  for (int index = 0; index < 256; ++index) {
    glIndexi(index);
    Touch();
    ASSERT_EQ(indexAt(5, 5), index);
  }
  glClearIndex(0x53);
  glClear(GL_COLOR_BUFFER_BIT);
  glIndexMask(0x0F);
  glIndexi(0x2C);
  Touch();
  // 0x53 keeps its high four bits and takes the low four of 0x2C.
  EXPECT_EQ(indexAt(5, 5), 0x5C);
  EXPECT_EQ(indexAt(20, 20), 0x53);

  // Coverage takes the place of the low four bits.
  glIndexMask(0xFF);
  for (const GLenum smoothing : {GL_POINT_SMOOTH, GL_LINE_SMOOTH}) glEnable(smoothing);
  // Steps of 16 leave the low four bits free for the coverage. The line covers the pixel wholly,
  // 15 of 15, and the round point less, 11. Triangles sit out, as polygon smoothing is not
  // enabled.
  for (int index = 0; index < 256 && GetParam() != GL_TRIANGLES; index += 16) {
    glIndexi(index);
    Touch();
    EXPECT_EQ(indexAt(5, 5), index + (GetParam() == GL_POINTS ? 11 : 15));
  }
}

TEST_P(EveryPrimitive, EachNameOfADrawBufferReachesItsOwnMemory) {
  gl::DrawableFormat format = UsualFormat();
  format.stereo = true;
  format.auxBuffers = 2;
  // Must come before the table, which takes its pointers from the new drawable.
  Start(format);
  const std::pair<GLenum, const gl::DrawableBuffer*> kBuffers[]{
      {GL_FRONT_LEFT, drawable().frontLeft}, {GL_FRONT_RIGHT, drawable().frontRight},
      {GL_BACK_LEFT, drawable().backLeft},   {GL_BACK_RIGHT, drawable().backRight},
      {GL_AUX0, &drawable().aux[0]},         {GL_AUX1, &drawable().aux[1]}};
  GLubyte blue = 0;
  for (const auto& [name, buffer] : kBuffers) {
    glDrawBuffer(name);
    // Gives each buffer a number from 1 to 6. Reading starts after the last draw, so if two names
    // shared memory, the earlier one would show the later number.
    glColor4ub(0, 0, ++blue, 0);
    Touch();
  }
  blue = 0;
  for (const auto& [name, buffer] : kBuffers) {
    GLubyte read = 0;
    glReadBuffer(name);
    glReadPixels(5, 5, 1, 1, GL_BLUE, GL_UNSIGNED_BYTE, &read);
    EXPECT_EQ(read, ++blue) << std::hex << name;
    EXPECT_EQ(Read(*buffer, 5, 5), blue) << std::hex << name;
  }
}

}  // namespace
}  // namespace zrv::test
