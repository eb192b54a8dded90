// The emulation class of each primitive mode: lines by the line stipple, filled primitives by the polygon stipple.
#include "opengl/layers/g3/draw/primitive_class.h"
#include "opengl/state/point_state.h"
#include "tests/opengl/layers/g3_arrays/g3_arrays_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

// Puts stipple, polygon mode and point state into the context, then asks `G3PrimitiveClassOf` for
// the class directly, so nothing has to be drawn. State carries over from step to step within a
// test, so the order of the calls matters.
class PrimitiveClasses : public G3ArraysTest {
 protected:
  PrimitiveClass Of(GLenum mode, PointEmulation points = PointEmulation::kSmooth) {
    return G3PrimitiveClassOf(ctx(), mode, points);
  }
};

TEST_F(PrimitiveClasses, EachStippleClassesItsOwnPrimitives) {
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0x0F0F);
  for (GLenum mode : {GL_LINES, GL_LINE_LOOP, GL_LINE_STRIP}) EXPECT_EQ(Of(mode), PrimitiveClass::kStippled) << mode;
  for (GLenum mode : {GL_TRIANGLES, GL_QUADS, GL_POLYGON}) EXPECT_EQ(Of(mode), PrimitiveClass::kPlain) << mode;
  // A pattern with all 16 bits set leaves no gaps, so the loop is plain although the stipple is
  // still enabled.
  glLineStipple(1, 0xFFFF);
  EXPECT_EQ(Of(GL_LINE_LOOP), PrimitiveClass::kPlain);

  glDisable(GL_LINE_STIPPLE);
  // The test sets no polygon pattern: enabling the stipple is enough here.
  glEnable(GL_POLYGON_STIPPLE);
  for (GLenum mode : {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS, GL_QUAD_STRIP, GL_POLYGON}) {
    EXPECT_EQ(Of(mode), PrimitiveClass::kStippled) << mode;
  }
  EXPECT_EQ(Of(GL_LINE_LOOP), PrimitiveClass::kPlain);
  // Triangles drawn as outlines are rasterized as lines, which the polygon stipple doesn't touch.
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  EXPECT_EQ(Of(GL_TRIANGLES), PrimitiveClass::kPlain);
}

TEST_F(PrimitiveClasses, PointsAreRoundBySmoothingOrByAttenuation) {
  glEnable(GL_POINT_SMOOTH);
  EXPECT_EQ(Of(GL_POINTS), PrimitiveClass::kRoundPoints);
  // Under `kAttenuated`, smoothing alone doesn't make points round.
  EXPECT_EQ(Of(GL_POINTS, PointEmulation::kAttenuated), PrimitiveClass::kPlain);
  ctx().point->attenuated = true;  // As a distance attenuation other than (1, 0, 0) leaves it.
  EXPECT_EQ(Of(GL_POINTS, PointEmulation::kAttenuated), PrimitiveClass::kRoundPoints);
}

}  // namespace
}  // namespace zrv::test
