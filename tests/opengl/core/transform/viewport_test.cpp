/*
 * Checks how viewport, scissor and depth range become the mapping to window coordinates. Most
 * tests set a rectangle through GL and then project points through the combined matrix and that
 * mapping together, since a viewport that had to be cut is right only if both agree. Results are
 * turned back into GL's bottom-up coordinates before they are compared.
 */
#include "opengl/core/transform/viewport.h"

#include "opengl/state/current_state.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/raster_position.h"
#include "opengl/state/transform_state.h"
#include "opengl/state/viewport_state.h"
#include "opengl/state/window_mapping.h"
#include "tests/support/core_fixture.h"

namespace zrv::gl {
namespace {

using test::Near;

class Viewports : public test::CoreFixture {
 protected:
  // Where an object-space point ends up, as the application would see it.
  Vec2 Project(const Vec3& point) {
    // The combined matrix may be stale until it is validated. There is no division by w below, so
    // this holds just for matrices that leave w at 1.
    CoreValidateMatrices(ctx());
    const MatrixRecord& combined = ctx().transform->Modelview().combined;
    Vec4 clip;
    combined.transform3(clip, point.data(), combined);
    const auto device = [&](size_t axis) {
      return clip[axis] * ctx().mapping->ViewportScale[axis] + ctx().mapping->ViewportCentre[axis];
    };
    return {CoreWindowToGlX(ctx(), device(kX)), CoreWindowToGlY(ctx(), device(kY))};
  }
};

TEST_F(Viewports, CornersLandOnTheViewportWhicheverWayTheRowsRun) {
  for (bool inverted : {true, false}) {
    drawable().yInverted = inverted;
    // The direction of the rows is changed behind the viewport's back, so a different rectangle
    // comes first to make the next call a real change in the second pass too.
    glViewport(0, 0, 1, 1);
    glViewport(10, 20, 40, 30);
    EXPECT_EQ(ctx().mapping->ViewportScale[kY], inverted ? -15 : 15);
    EXPECT_THAT(Project({-1, -1, 0}), Near(Vec2{10, 20}, 1e-3f));
    EXPECT_THAT(Project({1, 1, 0}), Near(Vec2{50, 50}, 1e-3f));
  }
}

TEST_F(Viewports, ExtremeRectanglesAreClamped) {
  glViewport(INT_MAX, INT_MIN, 4096, 4096);
  // The size is cut to 2048, while the origin is kept even at the ends of the integer range.
  EXPECT_EQ(ctx().viewport->Viewport, (WindowRect{INT_MAX, INT_MIN, 2048, 2048}));
  glViewport(0, 0, 2047, 2047);
  // The plain half of 2047 would be 1023.5; the scale at this width is 0.3125 larger.
  EXPECT_EQ(ctx().mapping->ViewportScale[kX], 1023.8125f);
  ExpectRefused(GL_INVALID_VALUE, [&] { glViewport(0, 0, -1, 1); });
  ExpectRefused(GL_INVALID_VALUE, [&] { glScissor(0, 0, 1, -1); });
}

TEST_F(Viewports, ACutSupersampledViewportShowsTheSamePicture) {
  drawable().supersample = {.mode = 1, .enabled = true, .scale = {2, 2}};
  glViewport(0, 0, 1500, 50);
  // Two samples per pixel make 1500 into 3000, which is cut to 2047. The centre must still land on
  // sample 1500, not near 1023.
  EXPECT_EQ(ctx().viewport->Viewport, (WindowRect{0, 0, 2047, 100}));
  EXPECT_THAT(Project({0, 0, 0}), Near(Vec2{1500, 50}, 0.5f));

  glViewport(0, 0, 100, 50);
  // An uncut viewport must not inherit the correction of the one before.
  EXPECT_THAT(Project({0, 0, 0}), Near(Vec2{100, 50}, 0.5f));
  glViewport(0, 0, 200, 100);
  EXPECT_EQ(ctx().viewport->Viewport, (WindowRect{0, 0, 400, 200}));
}

TEST_F(Viewports, TheAttributeStackBringsACutViewportBackWithItsCorrection) {
  drawable().supersample = {.mode = 1, .enabled = true, .scale = {2, 2}};
  glViewport(0, 0, 1500, 50);
  glPushAttrib(GL_VIEWPORT_BIT);
  glViewport(0, 0, 100, 50);
  glPushAttrib(GL_VIEWPORT_BIT);
  // This one is cut as well, so the first pop goes from a cut viewport to a whole one, and the
  // second back to a cut one.
  glViewport(0, 0, 1400, 50);

  glPopAttrib();
  EXPECT_EQ(ctx().viewport->Viewport, (WindowRect{0, 0, 200, 100}));
  EXPECT_THAT(Project({0, 0, 0}), Near(Vec2{100, 50}, 0.5f));
  glPopAttrib();
  EXPECT_EQ(ctx().viewport->Viewport, (WindowRect{0, 0, 2047, 100}));
  EXPECT_THAT(Project({0, 0, 0}), Near(Vec2{1500, 50}, 0.5f));
}

TEST_F(Viewports, TheWindowClipIsTheScissorBoxInsideTheDrawable) {
  const auto clip = [&] {
    const auto [left, top, right, bottom] = ctx().mapping->WindowScissorBounds;
    return Rect{left, top, right, bottom}.Moved(-kWindowOrigin, -kWindowOrigin);
  };
  glScissor(-5, 10, INT_MAX, 20);
  // The test is still disabled, so the box is stored but the whole drawable counts.
  EXPECT_EQ(clip(), (Rect{0, 0, kWidth, kHeight}));
  glEnable(GL_SCISSOR_TEST);
  // The box covers y from 10 to 30 counted from the bottom, while the bounds count rows from the
  // top.
  EXPECT_EQ(clip(), (Rect{0, kHeight - 30, kWidth, kHeight - 10}));
  // The right edge would overflow an int; the result has to be empty and not wrap around into the
  // drawable.
  glScissor(INT_MAX, 0, INT_MAX, 20);
  EXPECT_TRUE(clip().Empty());
}

TEST_F(Viewports, WindowPositionGoesThroughTheDepthRangeOnly) {
  glDepthRange(0.25, 7);
  glTranslatef(100, 100, 100);
  ctx().current->color = {0.5f, 2, 0, 1};
  ctx().raster->RasterPositionValid = false;
  const SwVertex& raster = ctx().raster->RasterVertex;

  // The far value 7 is clamped to 1, so z = 0.5 gives 0.25 + 0.5 * 0.75 = 0.625, and z outside 0
  // to 1 is clamped first. The translation by 100 has no effect.
  for (const auto& [z, depth] : {std::pair{0.5f, 0.625f}, {-1, 0.25f}, {9, 1}}) {
    glWindowPos3fARB(12, 34, z);
    EXPECT_FLOAT_EQ(raster.win[kZ], depth);
  }
  EXPECT_TRUE(ctx().raster->RasterPositionValid);
  EXPECT_EQ(CoreWindowToGlX(ctx(), raster.win[kX]), 12);
  EXPECT_EQ(CoreWindowToGlY(ctx(), raster.win[kY]), 34);
  // The current colour is taken along, with its 2 clamped to 1.
  EXPECT_EQ(raster.frontColor, (Color{0.5f, 1, 0, 1}));
}

}  // namespace
}  // namespace zrv::gl
