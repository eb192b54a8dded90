// The recorder's decisions at a frame boundary, and the box test of its replay groups.
#include "tests/opengl/layers/g2_vetch/vetch_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

struct Boundary {
  const char* name;
  uint32_t lastFrame, thisFrame, clipHints;
  bool records;
};

// The word counts sit on either side of each limit: 0x1FFFF is one word short of the least size,
// and a difference of 1024 words between the two frames still passes where 1025 does not.
const Boundary kBoundaries[] = {
    {"too small", 0x1FFFF, 0x1FFFF, 0, false},
    {"large and stable", 0x20000 + 1024, 0x20000, 0, true},
    {"large but grown", 0x20000 + 1025, 0x20000, 0, false},
    {"three clip hints", 0x20000, 0x20000, 3, true},
    {"four clip hints", 0x20000, 0x20000, 4, false},
};

TEST_F(VetchTest, AFrameBoundaryRecordsOnlyALargeStableFrame) {
  for (const Boundary& each : kBoundaries) {
    SCOPED_TRACE(each.name);
    // Starts each case from a fresh recorder; otherwise the state that the case before left would
    // carry over.
    VetchDiscardRecordings(*ctx);
    ASSERT_TRUE(VetchInit(*ctx));
    Settle();
    VetchContextState& recorder = Recorder();
    recorder.wordsLastFrame = each.lastFrame;
    recorder.wordsThisFrame = each.thisFrame;
    // The same hint repeated: it is the number of calls that counts, not a change of value.
    for (uint32_t i = 0; i < each.clipHints; ++i) glHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_NICEST);
    VetchOnClear(*ctx);
    EXPECT_EQ(recorder.state, each.records ? VetchState::kRecord : VetchState::kIdle);
    EXPECT_EQ(recorder.active, each.records);
  }
}

TEST_F(VetchTest, AReplayThatIssuedNinetyPercentGoesOn) {
  for (const auto& [issued, keeps] : {std::pair{900u, true}, std::pair{899u, false}}) {
    VetchDiscardRecordings(*ctx);
    ASSERT_TRUE(VetchInit(*ctx));
    Settle();
    VetchContextState& recorder = Recorder();
    recorder.wordsLastFrame = recorder.wordsThisFrame = 0x20000;
    VetchOnClear(*ctx);
    ASSERT_EQ(recorder.state, VetchState::kRecord);
    Send(ShapeOf(GL_TRIANGLES, 0, 30));
    VetchOnClear(*ctx);
    ASSERT_EQ(recorder.state, VetchState::kReplay);
    // Replaces the real totals just before the boundary that compares them: 900 of 1000 is exactly
    // ninety percent, 899 falls short.
    recorder.wordsRecorded = 1000;
    recorder.wordsIssued = issued;
    VetchOnClear(*ctx);
    EXPECT_EQ(recorder.state, keeps ? VetchState::kReplay : VetchState::kIdle) << issued;
    EXPECT_EQ(recorder.enabled, keeps);
  }
}

struct BoxCase {
  const char* name;
  // Least and greatest x, then y, then z.
  VetchGroupRecord box;
  // 0 inside, 1 across, 2 outside.
  uint32_t result;
};

const BoxCase kBoxes[] = {
    {"inside", {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}, 0},
    {"beyond x", {2, 3, -0.5f, 0.5f, -0.5f, 0.5f}, 2},
    {"across x", {0.5f, 1.5f, -0.5f, 0.5f, -0.5f, 0.5f}, 1},
    {"behind", {-0.5f, 0.5f, -0.5f, 0.5f, -3, -2}, 2},
};

TEST_F(VetchTest, AGroupBoxIsInsideOutsideOrAcrossTheViewVolume) {
  Settle();
  for (const BoxCase& each : kBoxes) EXPECT_EQ(VetchClipBoundingBox(*ctx, each.box), each.result) << each.name;
  glHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_FASTEST);
  // Box 1 gave 2 above; with this hint the view volume no longer rejects it, so the results below
  // come from the clip plane alone.
  EXPECT_EQ(VetchClipBoundingBox(*ctx, kBoxes[1].box), 0u);
  const GLdouble plane[] = {-1, 0, 0, 0};  // Keeps x <= 0.
  glClipPlane(GL_CLIP_PLANE0, plane);
  glEnable(GL_CLIP_PLANE0);
  Settle();
  // Here -x runs from -0.5 to -0.25, all on the cut side; box 0 has x on both sides of 0.
  EXPECT_EQ(VetchClipBoundingBox(*ctx, {0.25f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}), 2u);
  EXPECT_EQ(VetchClipBoundingBox(*ctx, kBoxes[0].box), 1u);
}

}  // namespace
}  // namespace zrv::test
