// Primitives larger than a recording: each goes on in the next recording, and the frame keeps recording and then
// replays; the card sees every line and triangle once, as immediate mode draws them.
#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Gt;

class G3VetchCarry : public G3VetchTest {
 protected:
  // Recordings of 0x4000 words: each of the primitives below crosses at least one.
  void AdjustSettings(gl::DeviceProcRecord& driver) override { driver.VETCHBufferSize = 0x4000; }

  // A strip, a fan and a loop of 2500 coloured vertices each, after array draws that make the frame large enough.
  static void SendFrame(const Scene& scene) {
    Send(scene);
    const GLenum modes[] = {GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_LINE_LOOP};
    for (uint32_t m = 0; m < 3; ++m) {
      glBegin(modes[m]);
      for (uint32_t v = 0; v < 2500; ++v) {
        const auto f = static_cast<float>(v);
        glColor4f(0.0003f * f, 0.5f, 1.0f - 0.0002f * f, 1.0f);
        // Fans turn about their first vertex; the others zigzag along x.
        const float x = m == 1 && v == 0 ? 0.0f : -0.95f + 0.00076f * f;
        const float y =
            m == 1 && v == 0 ? 0.0f : -0.5f + 0.3f * static_cast<float>(m) + 0.05f * static_cast<float>(v % 2);
        glVertex3f(x, y, 0.0001f * static_cast<float>(v % 5));
      }
      glEnd();
    }
  }

  uint32_t CarriedRecordings() {
    uint32_t carried = 0;
    for (const gl::VetchRecording* r = Recorder().firstRecording; r != nullptr; r = r->next) {
      carried += r->carriedBegin == 0 ? 1 : 0;
    }
    return carried;
  }
};

TEST_F(G3VetchCarry, PrimitivesAcrossFullRecordingsAreRecordedReplayedAndDrawnOnce) {
  const Scene scene = LargeScene(30);
  const FrameSeen immediate = RunFrame([&] { SendFrame(scene); });
  ASSERT_EQ(Recorder().state, gl::VetchState::kIdle);
  uint32_t calls = 0;
  for (int frame = 0; frame < 5; ++frame) {
    const FrameSeen seen = RunFrame([&] { SendFrame(scene); });
    ExpectSame(seen.primitives, immediate.primitives);
    if (frame >= 2) calls += seen.calls;
  }
  EXPECT_EQ(Recorder().state, gl::VetchState::kReplay);
  EXPECT_THAT(CarriedRecordings(), Gt(2u));
  EXPECT_THAT(calls, Gt(0u));
}

}  // namespace
}  // namespace zrv::test
