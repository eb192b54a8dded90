// The third generation's multisample registers: sample mode, positions and the coverage mask of glSampleCoverage.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/surface/multisample.h"
#include "opengl/state/buffer_record.h"
#include "opengl/state/fragment_state.h"
#include "tests/opengl/layers/g3_pixel/g3_bare_context.h"

namespace zrv::test {
namespace {

using namespace gl;

// Four 6-bit groups, pixel 0 lowest.
constexpr uint32_t Groups(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
  return p0 | p1 << 6 | p2 << 12 | p3 << 18;
}

TEST(G3CoverageMask, AFractionOfTheSamplesIsSpreadOverTheQuad) {
  struct Case {
    int32_t samples;
    bool coverage;
    float value;
    bool invert;
    uint32_t mask;
  };
  const Case cases[] = {
      {4, false, 0.5f, false, Groups(0xF, 0xF, 0xF, 0xF)},
      {4, true, 0.5f, false, Groups(0x3, 0x3, 0x3, 0x3)},
      {4, true, 0.5f, true, Groups(0xC, 0xC, 0xC, 0xC)},
      // 6 samples, a quarter: six of the quad's 24 samples, the two left over to pixels 0 and 2.
      {6, true, 0.25f, false, Groups(0x3, 0x1, 0x3, 0x1)},
      {2, true, 1.0f, false, Groups(0x3, 0x3, 0x3, 0x3)},
      {2, true, 1.0f, true, 0},
      {6, true, 0.0f, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(G3ComputeCoverageMask(c.samples, c.coverage, c.value, c.invert), c.mask)
        << c.samples << " samples at " << c.value << (c.invert ? " inverted" : "");
  }
}

class G3Multisample : public G3BareTest {
 protected:
  void Interleave(uint32_t mode, int32_t samples) {
    Drawable& drawable = *ctx().drawable;
    drawable.supersample.enabled = true;
    drawable.supersample.mode = mode;
    drawable.supersample.samples = samples;
    ctx().surfaces->DrawSurfaces[0]->buffer->supersampled = true;
  }
  uint32_t Shadow(uint32_t index) { return G3(ctx()).registerShadow.words[index]; }
};

TEST_F(G3Multisample, AnInterleavedDrawableGetsItsSampleModeAndPositions) {
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x1008), 0u);
  EXPECT_EQ(Shadow(0x10FA), 0xFFFFFFu);

  Interleave(3, 2);
  G3(ctx()).layerDirty = 0;
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x1008), 1u);
  EXPECT_EQ(Shadow(0x1004), 0x33393993u);
  EXPECT_EQ(Shadow(0x1005), 0x03393939u);
  EXPECT_EQ(Shadow(0x10FA), Groups(0x3, 0x3, 0x3, 0x3)) << "every sample of each pixel";
  EXPECT_EQ(Shadow(0x12F5) >> 16 & 3, 0u);
  EXPECT_EQ(G3(ctx()).layerDirty & 0x80200, 0x80200u);

  Interleave(3, 6);
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x1008), 7u);
  EXPECT_EQ(Shadow(0x12F5) >> 17 & 1, 1u) << "six samples";

  // A buffer of single samples, in the same drawable, takes the defaults again.
  ctx().surfaces->DrawSurfaces[0]->buffer->supersampled = false;
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x1008), 0u);
  EXPECT_EQ(Shadow(0x12F5) >> 16 & 3, 0u);
  EXPECT_EQ(Shadow(0x10FA), 0xFFFFFFu);
}

TEST_F(G3Multisample, TheFasterModeFollowsSampleCoverageAndAlphaToCoverage) {
  Interleave(4, 4);
  glSampleCoverage(0.5f, GL_FALSE);
  glEnable(GL_SAMPLE_COVERAGE);
  glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x1008), 5u);
  EXPECT_EQ(Shadow(0x10FA), Groups(0x3, 0x3, 0x3, 0x3));
  EXPECT_EQ(Shadow(0x12F5) >> 16 & 1, 1u);

  glSampleCoverage(0.5f, GL_TRUE);
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x10FA), Groups(0xC, 0xC, 0xC, 0xC));

  // With GL_MULTISAMPLE off, neither applies.
  glDisable(GL_MULTISAMPLE);
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x10FA), Groups(0xF, 0xF, 0xF, 0xF));
  EXPECT_EQ(Shadow(0x12F5) >> 16 & 1, 0u);

  // The other mode keeps every sample whatever GL asks.
  glEnable(GL_MULTISAMPLE);
  Interleave(3, 4);
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x10FA), Groups(0xF, 0xF, 0xF, 0xF));
}

}  // namespace
}  // namespace zrv::test
