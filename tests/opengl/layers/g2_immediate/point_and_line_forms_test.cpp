// The line stipple's mode and starting position that glBegin gives the engine for each kind of line primitive, and
// the smooth points that the engine cannot draw.
#include <GL/glext.h>

#include <algorithm>
#include <array>

#include "opengl/state/path_state.h"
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

// The engine's rasteriser draws every point as a square, so smooth points are transformed and drawn on the processor;
// sprites are squares, and stay on the engine.
TEST_F(PointAndLineForms, SmoothPointsAreTheProcessorsUnlessTheyAreSprites) {
  struct Case {
    const char* name;
    void (*set)();
    bool processor;
  };
  const Case cases[] = {
      {"square points", [] {}, false},
      {"smooth points", [] { glEnable(GL_POINT_SMOOTH); }, true},
      {"smooth sprites", [] { glEnable(GL_POINT_SPRITE_NV); }, false},
      {"square sprites", [] { glDisable(GL_POINT_SMOOTH); }, false},
      {"square points again", [] { glDisable(GL_POINT_SPRITE_NV); }, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.set();
    Settle();
    EXPECT_EQ(ctx->path->SoftwareTransformActive, each.processor);
  }
}

}  // namespace
}  // namespace zrv::test
