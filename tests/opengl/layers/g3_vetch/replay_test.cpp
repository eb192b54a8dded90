// Frames of array draws that repeat are recorded and then replayed as calls of the recordings; what the card decodes
// is what the application drew, also in the frame where the application changes a vertex or leaves a draw out.
#include <algorithm>

#include "tests/opengl/layers/g3_vetch/g3_vetch_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Each;
using ::testing::Eq;
using ::testing::Gt;

class G3VetchReplay : public G3VetchTest, public ::testing::WithParamInterface<bool> {
 protected:
  // With the parameter false the recorder is switched off by the capability bit.
  void AdjustSettings(gl::DeviceProcRecord& driver) override {
    if (!GetParam()) driver.Capabilities |= gl::kCapsNoVetch;
  }
};

TEST_P(G3VetchReplay, RepeatedFramesDrawWhatTheApplicationDrew) {
  const Scene scene = LargeScene();
  const Primitives expected = Expected(scene);
  uint32_t calls = 0;
  for (int frame = 0; frame < 6; ++frame) {
    const FrameSeen seen = RunFrame(scene);
    ExpectSame(seen.primitives, expected);
    if (frame >= 4) calls += seen.calls;
  }
  if (GetParam()) {
    EXPECT_EQ(Recorder().state, gl::VetchState::kReplay);
    EXPECT_THAT(calls, Gt(0u));
  } else {
    EXPECT_EQ(calls, 0u);
    EXPECT_FALSE(Recorder().active);
  }
}

INSTANTIATE_TEST_SUITE_P(RecorderOnAndOff, G3VetchReplay, ::testing::Bool());

struct Change {
  const char* name;
  std::function<void(Scene&)> apply;
};

class G3VetchChanges : public G3VetchTest, public ::testing::WithParamInterface<Change> {};

TEST_P(G3VetchChanges, AChangedFrameShowsTheChangeAndTheNextFrameIsWhole) {
  const Scene scene = LargeScene();
  ASSERT_TRUE(RunUntilReplaying(scene));
  const FrameSeen replayed = RunFrame(scene);
  ExpectSame(replayed.primitives, Expected(scene));
  EXPECT_THAT(replayed.calls, Gt(0u));

  Scene changed = scene;
  GetParam().apply(changed);
  ExpectSame(RunFrame(changed).primitives, Expected(changed));
  ExpectSame(RunFrame(scene).primitives, Expected(scene));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, G3VetchChanges,
    ::testing::Values(Change{"OneX", [](Scene& s) { s[20].positions[3 * 5] += 0.125f; }},
                      Change{"OneYOfTheLastDraw", [](Scene& s) { s.back().positions.back() += 0.25f; }},
                      Change{"ADrawLeftOut", [](Scene& s) { s.erase(s.begin() + 10); }},
                      Change{"ADrawAdded", [](Scene& s) { s.insert(s.begin() + 30, G3VetchTest::DrawOf(99, 60)); }},
                      Change{"TheLastDrawLeftOut", [](Scene& s) { s.pop_back(); }}),
    [](const auto& info) { return info.param.name; });

// A draw left out: the stream is found again at the next draw, and the rest of the frame still replays.
TEST_F(G3VetchTest, ADrawLeftOutIsSkippedAndTheRestReplays) {
  const Scene scene = LargeScene();
  ASSERT_TRUE(RunUntilReplaying(scene));
  Scene changed = scene;
  changed.erase(changed.begin() + 10);
  const FrameSeen seen = RunFrame(changed);
  ExpectSame(seen.primitives, Expected(changed));
  EXPECT_THAT(seen.calls, Gt(0u));
  EXPECT_EQ(Recorder().skippedWords, 3u);
  EXPECT_TRUE(Recorder().active);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// Immediate-mode primitives between the draws: a frame that holds them still draws each call once and in order,
// whether the recorder takes the primitive or hands it back to the layer's own entries.
TEST_F(G3VetchTest, ImmediatePrimitivesBetweenDrawsKeepTheirPlace) {
  const Scene scene = LargeScene();
  const Scene before(scene.begin(), scene.begin() + 30), after(scene.begin() + 30, scene.end());
  const Draw strip = DrawOf(90, 5, 0, GL_TRIANGLES);
  const auto frame = [&] {
    Send(before);
    glColor3f(0.5f, 0.25f, 1);
    glBegin(GL_TRIANGLES);
    for (size_t v = 0; v + 3 <= 9; v += 3) glVertex3fv(&strip.positions[v]);
    glEnd();
    Send(after);
  };
  Scene expectedScene = before;
  expectedScene.push_back(DrawOf(90, 3));
  expectedScene.insert(expectedScene.end(), after.begin(), after.end());
  uint32_t calls = 0;
  for (int f = 0; f < 7; ++f) {
    const FrameSeen seen = RunFrame(frame);
    ExpectSame(seen.primitives, Expected(expectedScene));
    calls += seen.calls;
  }
  // The draws in front of the primitive were recorded and replayed.
  EXPECT_THAT(calls, ::testing::Gt(0u));
}

}  // namespace
}  // namespace zrv::test
