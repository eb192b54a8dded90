// The line stipple's mode and starting position that glBegin gives the engine for each kind of line primitive, and
// the points, samples and blends that the engine cannot draw.
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <functional>

#include "opengl/state/dispatch_table.h"
#include "opengl/state/path_state.h"
#include "opengl/state/point_state.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

class PointAndLineForms : public G2Test {
 protected:
  PointAndLineForms() { hardwareTransform = true; }
};

// GL_LINES starts the pattern again at each line; a strip or loop runs it on across its segments. Either way the
// primitive starts from the pattern's first bit, so one strip's count does not carry into the next.
TEST_F(PointAndLineForms, GlBeginSetsThePatternsRestartAndStartsItFromItsFirstBit) {
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(3, 0x0F0F);
  Settle();
  constexpr uint32_t kRestartEachLine = 1u << 29;
  constexpr uint32_t kWords = 0x0F0F | 3u << 16;
  struct Case {
    GLenum mode;
    uint32_t stipple;
  };
  for (const Case& each : {Case{GL_LINES, kWords | kRestartEachLine}, Case{GL_LINE_STRIP, kWords},
                           Case{GL_LINE_LOOP, kWords}, Case{GL_LINES, kWords | kRestartEachLine}}) {
    SCOPED_TRACE(each.mode);
    const Words begun = Emitted([&] { glBegin(each.mode); });
    glEnd();
    const std::array<uint32_t, 3> expected{0x10734, each.stipple, 0x100};
    EXPECT_NE(std::ranges::search(begun, expected).begin(), begun.end()) << "0x734 and 0x735 as one packet";
    Settle();
  }
  // Other primitives leave the stipple as it is.
  const Words triangles = Emitted([&] { glBegin(GL_TRIANGLES); });
  glEnd();
  EXPECT_EQ(std::ranges::find(triangles, 0x10734u), triangles.end());
}

// The engine's rasteriser draws every point as a square of one size: under smoothing, sprites or a size that falls
// off with distance, the processor transforms and draws the points, and the engine the other primitives.
TEST_F(PointAndLineForms, PointsThatTheEngineCannotDrawAloneAreTheProcessors) {
  const gl::DispatchTable& ext = *ctx->immediate;
  struct Case {
    const char* name;
    std::function<void()> set;
    bool processor;
  };
  const float attenuated[] = {1, 0.5f, 0}, constant[] = {1, 0, 0};
  const Case cases[] = {
      {"square points", [] {}, false},
      {"smooth points", [] { glEnable(GL_POINT_SMOOTH); }, true},
      {"smooth sprites", [] { glEnable(GL_POINT_SPRITE_NV); }, true},
      {"square sprites", [] { glDisable(GL_POINT_SMOOTH); }, true},
      {"square points again", [] { glDisable(GL_POINT_SPRITE_NV); }, false},
      {"attenuated points", [&] { ext.glPointParameterfvARB(GL_DISTANCE_ATTENUATION_EXT, attenuated); }, true},
      {"points of one size", [&] { ext.glPointParameterfvARB(GL_DISTANCE_ATTENUATION_EXT, constant); }, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.set();
    Settle();
    EXPECT_FALSE(ctx->path->SoftwareTransformActive) << "the state alone";
    for (const GLenum mode : {GL_TRIANGLES, GL_POINTS, GL_TRIANGLES}) {
      glBegin(mode);
      EXPECT_EQ(ctx->path->SoftwareTransformActive, each.processor && mode == GL_POINTS) << mode;
      glEnd();
    }
  }
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// Its sampler mixes no border into a linear sample at the edge of a clamped or mirrored-once texture and filters
// along one axis at the level that the footprint gives, and its blend word has one pair of factors and no constant
// colour. A draw that uses any of these is transformed and drawn on the processor; one that does not stays on the
// engine.
TEST_F(PointAndLineForms, WhatTheEngineCannotDrawIsTheProcessors) {
  const gl::DispatchTable& ext = *ctx->immediate;
  const uint32_t texels[16] = {0xFF204080, 0xFF8040C0, 0xFFC08040, 0xFF40C080};
  glBindTexture(GL_TEXTURE_2D, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  struct Case {
    const char* name;
    std::function<void()> set;
    bool processor;
  };
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"blended by alpha",
       [] {
         glEnable(GL_BLEND);
         glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
       },
       false},
      {"blended by the constant colour", [] { glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO); }, true},
      {"the smallest, which takes no factors", [&] { ext.glBlendEquationEXT(GL_MIN); }, false},
      {"added again", [&] { ext.glBlendEquationEXT(GL_FUNC_ADD); }, true},
      {"alpha by factors of its own",
       [&] { ext.glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO); }, true},
      {"blending off", [] { glDisable(GL_BLEND); }, false},
      {"a nearest clamped texture",
       [] {
         glEnable(GL_TEXTURE_2D);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
       },
       false},
      {"a linear clamped texture", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR); }, true},
      {"mirrored once", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRROR_CLAMP_ZRV); }, true},
      {"mirrored once to the edge",
       [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRROR_CLAMP_TO_EDGE_ZRV); }, false},
      {"anisotropic", [] { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4); }, true},
      {"isotropic", [] { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1); }, false},
      {"a level bias", [] { glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 1); }, true},
      {"no bias", [] { glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0); }, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.set();
    Settle();
    EXPECT_EQ(ctx->path->SoftwareTransformActive, each.processor);
  }
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// The engine draws square points of any whole size up to 2047, and the processor, which draws them where the engine
// cannot, takes the same range: a size asked for is not cut to the smaller range of the first generation's.
TEST_F(PointAndLineForms, SquarePointsRangeUpToTheEnginesLargest) {
  GLint aliased[2] = {};
  GLfloat smooth[2] = {};
  glGetIntegerv(GL_ALIASED_POINT_SIZE_RANGE, aliased);
  glGetFloatv(GL_POINT_SIZE_RANGE, smooth);
  EXPECT_THAT(aliased, ::testing::ElementsAre(1, 2047));
  EXPECT_THAT(smooth, ::testing::ElementsAre(1.0f, 2047.0f));
  glPointSize(16);
  Settle();
  EXPECT_EQ(ctx->point->aliasedSize, 16);
}

}  // namespace
}  // namespace zrv::test
