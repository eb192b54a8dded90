// Bounding-box groups: in replay a group that lies wholly outside the view volume sends no geometry, and one wholly
// inside is sent with the engine's clipping switched off around it.
#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Gt;

class G3VetchGroups : public G3VetchTest {
 protected:
  // Every draw closes a group of its own.
  void AdjustSettings(gl::DeviceProcRecord& driver) override {
    driver.VETCHBboxThreshold = 1;
    driver.VETCHBufferSize = 0x10000;
  }

  // Draws 20 to 39 lie beyond the right plane.
  static Scene HalfOutside() {
    Scene scene = LargeScene();
    for (uint32_t d = 20; d < 40; ++d) scene[d] = DrawOf(d, 800, 3.0f);
    return scene;
  }
  static Scene Inside(const Scene& scene) {
    Scene inside;
    std::ranges::copy_if(scene, std::back_inserter(inside), [](const Draw& draw) { return draw.positions[0] < 1; });
    return inside;
  }
};

TEST_F(G3VetchGroups, AGroupOutsideSendsNoGeometryAndOneInsideIsNotClipped) {
  const Scene scene = HalfOutside();
  ASSERT_TRUE(RunUntilReplaying(scene));
  const FrameSeen seen = RunFrame(scene);
  ExpectSame(seen.primitives, Expected(Inside(scene)));
  // Each of the 40 groups inside: the bypass bit set before its call, and cleared after it. The state that a frame
  // begins with writes the register too.
  uint32_t bracketed = 0;
  for (size_t i = 0; i + 1 < seen.clipControl.size(); ++i) {
    const uint32_t value = seen.clipControl[i];
    if ((value & kClipBypass) != 0 && seen.clipControl[i + 1] == (value & ~kClipBypass)) ++bracketed, ++i;
  }
  EXPECT_EQ(bracketed, 40u);
  EXPECT_EQ(seen.calls, 40u);
}

// While the frame records nothing is left out: the culling is replay's.
TEST_F(G3VetchGroups, TheRecordedFrameDrawsEveryGroup) {
  const Scene scene = HalfOutside();
  for (int frame = 0; frame < 6; ++frame) {
    const FrameSeen seen = RunFrame(scene);
    if (Recorder().active && Recorder().state == gl::VetchState::kRecord) {
      ExpectSame(seen.primitives, Expected(scene));
      EXPECT_THAT(seen.calls, Gt(0u));
      return;
    }
  }
  FAIL() << "no frame was recorded";
}

}  // namespace
}  // namespace zrv::test
