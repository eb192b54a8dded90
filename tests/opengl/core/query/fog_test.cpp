/*
 * Checks how fog weighs a fragment's colour by its distance, for one fragment and along a span,
 * and how the fog coordinate is stored. The fixture sets black fog running from 0 to 10, so a
 * white fragment comes out holding the fog factor itself. The tests then choose a mode and compare
 * the colours with factors worked out by hand; the last one reads the coordinate back through the
 * general queries.
 */
#include "opengl/core/query/fog.h"

#include <cmath>

#include "opengl/context/context.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/pipeline_state.h"
#include "tests/opengl/core/query/query_fixture.h"

namespace zrv::gl {
namespace {

using namespace test;

class Fog : public GlTest {
 protected:
  Fog() {
    glFogfv(GL_FOG_COLOR, Floats{0, 0, 0, 0}.data());
    glFogf(GL_FOG_START, 0);
    glFogf(GL_FOG_END, 10);
  }

  // What is left of a white fragment of half coverage under black fog: the factor, in each colour channel.
  Color Fogged(float distance) {
    Color color{1, 1, 1, 0.5f};
    CoreFogFragmentColor(ctx(), color, distance);
    return color;
  }

  SwSpan& SpanOf(int32_t length, float first, float step) {
    SwSpan& span = ctx().pipeline->span;
    span.length = length;
    span.mask.Reset(length);
    span.fog = first;
    span.dFogDx = step;
    span.invW = 1;
    span.dInvWDx = 0;
    std::fill_n(span.colors.begin(), length, Color{1, 1, 1, 1});
    return span;
  }
};

TEST_F(Fog, EachModeWeighsTheColourByTheDistanceAndLeavesAlpha) {
  struct Case {
    GLenum mode;
    float density, distance, factor;
  };
  // Linear fog gives (10 - d) / 10, so 2.5 leaves 0.75 and 12 is clamped to 0. A negative distance
  // counts by its size: with GL_EXP, density 0.5 and distance -2 give exp(-1).
  const Case kCases[] = {
      {GL_LINEAR, 1, 2.5f, 0.75f},
      {GL_LINEAR, 1, -2.5f, 0.75f},
      {GL_LINEAR, 1, 12, 0},
      {GL_LINEAR, 1, 0, 1},
      {GL_EXP, 0, 7, 1},
      {GL_EXP, 0.5f, -2, std::exp(-1.0f)},
      {GL_EXP2, 1, 1, std::exp(-1.0f)},
      {GL_EXP2, 0.5f, 2, std::exp(-1.0f)},
      {GL_EXP2, 1, 100, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    glFogi(GL_FOG_MODE, static_cast<GLint>(c.mode));
    glFogf(GL_FOG_DENSITY, c.density);
    const Color fogged = Fogged(c.distance);
    for (const Channel channel : {kRed, kGreen, kBlue}) EXPECT_NEAR(fogged[channel], c.factor, 1e-6f);
    EXPECT_EQ(fogged[kAlpha], 0.5f);
  }
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(Fog, AFullyFoggedIndexGainsTheWholeFogIndex) {
  ctx().colorModeFormat->colorIndex = true;
  ctx().colorModeFormat->indexBits = 8;
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glFogf(GL_FOG_INDEX, 6);
  Color color{3, 0, 0, 0};
  // An index gains (1 - factor) * 6: at distance 20 the factor is 0 and 3 becomes 9, at distance 5
  // it is 0.5 and 9 becomes 12.
  CoreFogFragmentColor(ctx(), color, 20);
  EXPECT_EQ(color[kRed], 9);
  CoreFogFragmentColor(ctx(), color, 5);
  EXPECT_EQ(color[kRed], 12);
}

TEST_F(Fog, ASpanStageFogsOnlyTheLiveFragmentsAtTheirOwnStep) {
  glFogi(GL_FOG_MODE, GL_LINEAR);
  for (const auto stage : {CoreFogSpanFactor, CoreFogSpanDistance}) {
    const bool byFactor = stage == CoreFogSpanFactor;
    // Either way the factor falls by 0.02 from one fragment to the next.
    SwSpan& span = byFactor ? SpanOf(40, 1, -0.02f) : SpanOf(40, 0, 0.2f);
    // Word 0 keeps fragments 0 and 31 and drops those between; 32 to 39 are in the next word,
    // still live from Reset. Skipped fragments must still advance the fog, so fragment 31 expects
    // 1 - 0.62 = 0.38.
    span.mask.Words()[0] = 0x80000001;
    EXPECT_FALSE(stage(ctx()));
    for (int32_t i = 0; i < 40; ++i) {
      const bool live = i == 0 || i >= 31;
      const float expected = live ? 1 - 0.02f * static_cast<float>(i) : 1;
      EXPECT_NEAR(span.colors[i][kRed], expected, 1e-5f) << i << (byFactor ? " by factor" : " by distance");
      EXPECT_EQ(span.colors[i][kAlpha], 1) << i;
    }
  }
}

TEST_F(Fog, TheCoordinateIsACurrentValueThatABeginDoesNotRefuse) {
  glBegin(GL_POINTS);
  glFogCoordfEXT(1.5f);
  // glGetError is itself refused between glBegin and glEnd, so TakeError fetches the error here.
  EXPECT_EQ(TakeError(), GLenum{GL_NO_ERROR});
  glFogCoorddvEXT(std::array{-2.25}.data());
  glEnd();
  EXPECT_EQ(GetFloats(GL_CURRENT_FOG_COORDINATE_EXT), Floats{-2.25f});
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace zrv::gl
