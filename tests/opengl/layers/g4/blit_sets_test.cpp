// The fourth generation's built-in programs and blit sets, made through a library context of its own.
#include "opengl/layers/g4/surface/blit_sets.h"

#include <gtest/gtest.h>

#include <bit>

#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/lwp/library/device.h"
#include "opengl/lwp/library/program_table.h"
#include "opengl/lwp/library/state_set.h"
#include "tests/opengl/lwp/lwp_client.h"

namespace zrv::test {
namespace {

using namespace gl;

// Builds the layer's four blit sets on a context created straight from the library and reads their
// state words back, so nothing is drawn. The fixture's host supplies the context's callbacks and
// counts its allocations. Each test releases the sets it built, and the teardown then destroys the
// context and expects no allocation to be left. One test compares the finished sets; the other
// makes allocations fail during a build and checks that the set comes back empty.
class G4BlitSets : public ::testing::Test {
 protected:
  void SetUp() override {
    client = {LwpCreateContext(nullptr, host.record(), LWP_CLIENT_VERSION), &kLwpLibrary};
    ASSERT_NE(client.handle, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(LwpDestroyContext(client.handle), LWP_OK);
    // Counted after the context is destroyed, so anything still live was never given back.
    EXPECT_EQ(host.LiveAllocations(), 0u);
  }

  static uint32_t Word(const G4BlitSet& blit, uint32_t number) { return G4GetStateWord(*blit.set, number); }

  LwpTestClient host;
  LwpClient client;
};

TEST_F(G4BlitSets, EachSetNamesItsProgramsAndDrawsInWindowCoordinates) {
  // All four sets are held at once, so equal program values mean a shared block, not one reused
  // after a release.
  G4BlitSet fill, copy, rect, drawable;
  ASSERT_TRUE(G4BuildFillStateSet(client, fill, 640, 480));
  ASSERT_TRUE(G4BuildSurfaceCopyStateSet(client, copy));
  ASSERT_TRUE(G4BuildRectStateSet(client, rect));
  ASSERT_TRUE(G4BuildDrawableCopySet(client, drawable));
  for (const G4BlitSet* blit : {&fill, &copy, &rect, &drawable}) {
    EXPECT_EQ(Word(*blit, lwp_word::kVertexProgram), blit->vertexProgram);
    EXPECT_EQ(Word(*blit, lwp_word::kPixelProgram), blit->pixelProgram);
    EXPECT_EQ(Word(*blit, lwp_word::kWindowCoordinatesX), 1u);
    EXPECT_EQ(Word(*blit, lwp_word::kViewportTransform), 0u);
    // The word holds the bits of a float, so 1.0f is stored as 0x3F800000.
    EXPECT_EQ(std::bit_cast<float>(Word(*blit, lwp_word::kViewport + 2)), 1.0f);
    EXPECT_EQ(Word(*blit, lwp_word::kBlitMode), 1u);
    EXPECT_EQ(Word(*blit, lwp_word::Stream(0) + lwp_stream_word::kType), 0x11u);
  }
  // Equal programs are one block: the copies share the pass-through vertex program.
  EXPECT_EQ(fill.vertexProgram, copy.vertexProgram);
  EXPECT_EQ(rect.vertexProgram, drawable.vertexProgram);
  EXPECT_NE(fill.pixelProgram, copy.pixelProgram);
  EXPECT_EQ(Word(fill, lwp_word::kColorPitch), 640u);
  EXPECT_EQ(Word(fill, lwp_word::Stream(1) + lwp_stream_word::kStride), 32u);
  EXPECT_EQ(Word(rect, lwp_word::Stream(0) + lwp_stream_word::kComponents), 3u);
  EXPECT_EQ(Word(drawable, lwp_word::TextureUnit(0) + lwp_unit_word::kDimension), 4u);
  EXPECT_EQ(Word(copy, lwp_word::kStencilFailOp), 2u);
  for (G4BlitSet* blit : {&fill, &copy, &rect, &drawable}) G4ReleaseBlitSet(client, *blit);
  EXPECT_FALSE(fill.Complete());
}

TEST_F(G4BlitSets, AFailedBuildKeepsNothing) {
  int failures = 0;
  // The limit moves from 0 to 7, so the build is cut short at different depths, each time with a
  // new set on the same context.
  for (size_t allowed = 0; allowed < 8; ++allowed) {
    host.FailAllocationsAfter(allowed);
    G4BlitSet blit;
    if (!G4BuildDrawableCopySet(client, blit)) {
      ++failures;
      EXPECT_EQ(blit.set, nullptr) << allowed;
      EXPECT_EQ(blit.vertexProgram, 0u) << allowed;
      EXPECT_EQ(blit.pixelProgram, 0u) << allowed;
    } else {
      G4ReleaseBlitSet(client, blit);
    }
    host.StopFailing();
  }
  // Without a failed build the checks above would never run, and the test would pass having shown
  // nothing.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace zrv::test
