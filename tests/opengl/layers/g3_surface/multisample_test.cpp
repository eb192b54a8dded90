// The third generation's multisample registers: sample mode, positions and the coverage mask of glSampleCoverage.
#include <gmock/gmock.h>

#include <GL/glext.h>

#include <set>
#include <vector>

#include "opengl/frontend/entry_stubs.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/state/fragment_hooks.h"
#include "opengl/layers/g3/surface/clear_point.h"
#include "opengl/layers/g3/surface/multisample.h"
#include "opengl/layers/g3/surface/sample_address.h"
#include "opengl/layers/g3/surface/tiling.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/validation_state.h"
#include "tests/opengl/layers/g3_pixel/g3_bare_context.h"

namespace zrv::test {
namespace {

using namespace gl;

// Four 6-bit groups, pixel 0 lowest.
constexpr uint32_t Groups(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
  // The groups are not masked, so a value above 0x3F would spill into the next pixel. Groups(0xF,
  // 0xF, 0xF, 0xF) gives 0x3CF3CF, and four groups of 0x3F would give 0xFFFFFF, the default that
  // the single-sample cases below expect.
  return p0 | p1 << 6 | p2 << 12 | p3 << 18;
}

// The fraction is taken of the whole quad's samples, then shared among its four pixels. Half of
// four samples is 8 of 16, so two a pixel and the mask 0x3.
TEST(G3CoverageMask, AFractionOfTheSamplesIsSpreadOverTheQuad) {
  struct Case {
    int32_t samples;
    bool coverage;
    float value;
    bool invert;
    uint32_t mask;
  };
  // With coverage off the value has no effect and every sample stays on. Inverting flips only the
  // bits of existing samples: 0x3 becomes 0xC for four samples, not 0x3C, and the full mask of two
  // samples becomes 0.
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
  // Both the drawable and its first draw buffer have to be marked, because a buffer without the
  // flag gets the single-sample defaults. The scale is left alone, so tests that work with sample
  // addresses set it themselves.
  void Interleave(uint32_t mode, int32_t samples) {
    Drawable& drawable = *ctx().drawable;
    drawable.supersample.enabled = true;
    drawable.supersample.mode = mode;
    drawable.supersample.samples = samples;
    ctx().surfaces->DrawSurfaces[0]->buffer->supersampled = true;
  }
  // Register values are read from the context's shadow, so the tests need not submit commands or
  // wait for the card.
  uint32_t Shadow(uint32_t index) { return G3(ctx()).registerShadow.words[index]; }
};

TEST_F(G3Multisample, AnInterleavedDrawableGetsItsSampleModeAndPositions) {
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x1008), 0u);
  EXPECT_EQ(Shadow(0x10FA), 0xFFFFFFu);

  Interleave(3, 2);
  // Cleared so that the dirty bits checked below can come only from the update that follows, not
  // from the single-sample one before it.
  G3(ctx()).layerDirty = 0;
  G3UpdateMultisampleState(ctx());
  // The codes for the sample mode are 1 for two samples, 5 for four and 7 for six, so they can't
  // be had by subtracting one from the count.
  EXPECT_EQ(Shadow(0x1008), 1u);
  EXPECT_EQ(Shadow(0x1004), 0x33393993u);
  EXPECT_EQ(Shadow(0x1005), 0x03393939u);
  EXPECT_EQ(Shadow(0x10FA), Groups(0x3, 0x3, 0x3, 0x3)) << "every sample of each pixel";
  // Two separate flags share this word: bit 16 turns alpha into coverage, and bit 17 is set for
  // six samples. Two samples in this mode, without the drawable's flag, need neither.
  EXPECT_EQ(Shadow(0x12F5) >> 16 & 3, 0u);
  EXPECT_EQ(G3(ctx()).layerDirty & 0x80200, 0x80200u);

  Interleave(3, 6);
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x1008), 7u);
  EXPECT_EQ(Shadow(0x12F5) >> 17 & 1, 1u) << "six samples";

  // A buffer of single samples, in the same drawable, takes the defaults again.
  ctx().surfaces->DrawSurfaces[0]->buffer->supersampled = false;
  // The drawable still asks for six samples here, so this shows that the buffer's own flag
  // decides. Bit 17 must go back to 0 as well, or the six-sample setting would leak into
  // single-sample drawing.
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x1008), 0u);
  EXPECT_EQ(Shadow(0x12F5) >> 16 & 3, 0u);
  EXPECT_EQ(Shadow(0x10FA), 0xFFFFFFu);
}

TEST_F(G3Multisample, TheFasterModeFollowsSampleCoverageAndAlphaToCoverage) {
  Interleave(4, 4);
  // Half of four samples leaves two, the low bits 0x3 of each group. The value is only stored by
  // this call; the enable on the next line makes it count.
  glSampleCoverage(0.5f, GL_FALSE);
  glEnable(GL_SAMPLE_COVERAGE);
  glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x1008), 5u);
  EXPECT_EQ(Shadow(0x10FA), Groups(0x3, 0x3, 0x3, 0x3));
  EXPECT_EQ(Shadow(0x12F5) >> 16 & 1, 1u);

  // Only the inversion changes, since the enables set above persist. The same half now selects the
  // other two samples, 0xC.
  glSampleCoverage(0.5f, GL_TRUE);
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x10FA), Groups(0xC, 0xC, 0xC, 0xC));

  // With GL_MULTISAMPLE off, neither applies.
  glDisable(GL_MULTISAMPLE);
  // The inverted half and both enables are still set in GL, yet the mask returns to all four
  // samples and bit 16 drops.
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x10FA), Groups(0xF, 0xF, 0xF, 0xF));
  EXPECT_EQ(Shadow(0x12F5) >> 16 & 1, 0u);

  // The other mode keeps every sample whatever GL asks.
  glEnable(GL_MULTISAMPLE);
  // GL's sample coverage and alpha to coverage are on again at this point, so the full mask can
  // only come from the change of mode from 4 to 3.
  Interleave(3, 4);
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x10FA), Groups(0xF, 0xF, 0xF, 0xF));
}

// In the slower mode with the drawable's flag, an alpha test of greater alphas on unblended fragments becomes the
// samples' coverage, and the test itself lets every fragment through; anything else keeps the ordinary test.
TEST_F(G3Multisample, TheSlowerModeTurnsAnAlphaTestOfGreaterAlphasIntoCoverage) {
  // The card's function codes follow the order of GL's enumerants, so subtracting GL_NEVER
  // converts them: GL_LESS gives 1, GL_GREATER 4, GL_GEQUAL 6 and GL_ALWAYS 7.
  constexpr uint32_t kAlways = 7, kGreater = GL_GREATER - GL_NEVER, kGreaterOrEqual = GL_GEQUAL - GL_NEVER;
  Interleave(3, 4);
  ctx().drawable->supersample.alphaToCoverage = true;
  glEnable(GL_ALPHA_TEST);
  struct Case {
    const char* name;
    GLenum function;
    bool blend;
    bool flag;
    bool multisampled;
    bool coverage;
    uint32_t code;
  };
  // The first two rows meet every condition. Each later row breaks just one of them: the function,
  // blending, the drawable's flag or the buffer's samples. In those the function's own code has to
  // survive.
  const Case cases[] = {
      {"greater", GL_GREATER, false, true, true, true, kAlways},
      {"greater or equal", GL_GEQUAL, false, true, true, true, kAlways},
      {"less", GL_LESS, false, true, true, false, GL_LESS - GL_NEVER},
      {"blended", GL_GREATER, true, true, true, false, kGreater},
      {"without the flag", GL_GEQUAL, false, false, true, false, kGreaterOrEqual},
      {"single samples", GL_GREATER, false, true, false, false, kGreater},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference of 0.25 becomes 0.25 * 255 = 63.75, rounded to the 64 that the low byte is
    // checked for. It is kept even when the test itself is turned off.
    glAlphaFunc(c.function, 0.25f);
    c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    ctx().drawable->supersample.alphaToCoverage = c.flag;
    ctx().surfaces->DrawSurfaces[0]->buffer->supersampled = c.multisampled;
    // Both updates are needed before the checks, as the results share the word 0x12F5: reference
    // in bits 0 to 7, function in bits 8 to 10, the test's enable in bit 11 and coverage in bit
    // 16.
    G3UpdateMultisampleState(ctx());
    G3UpdateAlphaTest(ctx());
    EXPECT_EQ(Shadow(0x12F5) >> 16 & 1, c.coverage ? 1u : 0u);
    EXPECT_EQ(Shadow(0x12F5) >> 8 & 7, c.code);
    EXPECT_EQ(Shadow(0x12F5) >> 11 & 1, c.code == kAlways ? 0u : 1u) << "the test's own enable";
    EXPECT_EQ(Shadow(0x12F5) & 0xFF, 64u);
  }

  // The fourth mode goes by GL's own switch, not by the alpha test.
  Interleave(4, 4);
  ctx().drawable->supersample.alphaToCoverage = true;
  glDisable(GL_BLEND);
  glAlphaFunc(GL_GREATER, 0.25f);
  G3UpdateMultisampleState(ctx());
  G3UpdateAlphaTest(ctx());
  EXPECT_EQ(Shadow(0x12F5) >> 16 & 1, 0u);
  EXPECT_EQ(Shadow(0x12F5) >> 8 & 7, kGreater);
}

// Blending and the alpha test decide the slower mode's coverage, so a change of either writes the multisample state
// again, and a change of blending the alpha test too.
TEST_F(G3Multisample, TheSlowerModesCoverageFollowsBlendingAndTheAlphaTest) {
  Interleave(3, 4);
  ValidationState& validation = *ctx().validation;
  DirtyState& dirty = *ctx().dirty;
  struct Case {
    bool flag;
    DirtyBitB changed;
    bool multisample;
    bool alphaTest;
  };
  const Case cases[] = {
      {true, DirtyBitB::kBlend, true, true},
      {true, DirtyBitB::kAlphaTest, true, true},
      {true, DirtyBitB::kDepth, false, false},
      {false, DirtyBitB::kBlend, false, false},
  };
  for (const Case& c : cases) {
    ctx().drawable->supersample.alphaToCoverage = c.flag;
    // Assigned rather than added, so that no bit raised by the previous row can satisfy this one.
    dirty.DirtyB = Flags<DirtyBitB>(c.changed);
    G3SelectMultisampleProcs(ctx());
    EXPECT_EQ(dirty.DirtyB.Has(DirtyBitB::kMultisample), c.multisample) << static_cast<uint32_t>(c.changed);
    // The alpha test's bit is also expected where the row itself raised it, since the selection
    // must not take away a change that is still to be handled.
    EXPECT_EQ(dirty.DirtyB.Has(DirtyBitB::kAlphaTest), c.alphaTest || c.changed == DirtyBitB::kAlphaTest);
  }
  // The dirty bits and the count of queued hooks are emptied by hand, so nothing from these
  // made-up changes is left for a later validation of the context.
  dirty.DirtyB = {};
  validation.StateHookQueue.count = 0;
}

// A write resolves into the single-sample buffer while the one buffer drawn holds a clear in its samples, and the
// faster mode says so too.
TEST_F(G3Multisample, WritesResolveWhileTheOneDrawnBufferHoldsAClear) {
  struct Row {
    uint32_t mode;
    uint32_t state;
    uint32_t bits;
  };
  DrawableBuffer& buffer = *ctx().surfaces->DrawSurfaces[0]->buffer;
  // Bit 0x400 asks for the resolve on write and 0x200 is added by mode 4, so a clear gives 0x600
  // there and 0x400 in mode 3. States 1 and 2 give neither bit, whatever the mode.
  for (const Row& row : {Row{4, 3, 0x600}, Row{3, 3, 0x400}, Row{4, 2, 0}, Row{3, 1, 0}}) {
    Interleave(row.mode, 4);
    buffer.sampleState = row.state;
    G3UpdateMultisampleState(ctx());
    EXPECT_EQ(Shadow(0x1380) & 0x600, row.bits) << "mode " << row.mode << ", state " << row.state;
  }

  // Two buffers drawn at once: neither resolves on write.
  Drawable& drawable = *ctx().drawable;
  // The loop below dereferences both pointers, so a missing buffer has to end the test here.
  ASSERT_NE(drawable.frontLeft, nullptr);
  ASSERT_NE(drawable.backLeft, nullptr);
  // Both buffers hold a clear in their samples, a state that would resolve on write if either were
  // drawn alone. Only the number of drawn buffers is left to explain the zero.
  for (DrawableBuffer* each : {drawable.frontLeft, drawable.backLeft}) {
    each->supersampled = true;
    each->sampleState = 3;
  }
  ctx().surfaces->DrawFrontAndBack = true;
  G3UpdateMultisampleState(ctx());
  EXPECT_EQ(Shadow(0x1380) & 0x600, 0u);
  ctx().surfaces->DrawFrontAndBack = false;
}

// A drawable of `samples` side by side and a buffer of it in `memory`.
struct SampledBuffer {
  // The buffer's address and base point into this block, so the vector must not be resized
  // afterwards. It starts zeroed, and its 65536 bytes have to hold all the samples of the sizes
  // used below.
  SampledBuffer(int32_t samples, int32_t bytesPerPixel, int32_t pitch) : memory(1 << 16) {
    drawable.supersample.enabled = true;
    drawable.supersample.mode = 3;
    drawable.supersample.samples = samples;
    drawable.supersample.scale = {static_cast<float>(samples), 1};
    buffer.bytesPerPixel = bytesPerPixel;
    buffer.pitchPixels = pitch;
    buffer.address = buffer.base = memory.data();
  }
  // Both helpers return byte offsets from the start of the block, which makes the expected values
  // independent of where the vector was allocated.
  ptrdiff_t Colour(int32_t x, int32_t y) const {
    return G3ComputeSampleAddress(drawable, buffer, x, y) - memory.data();
  }
  ptrdiff_t Depth(int32_t x, int32_t y) const {
    return G3ComputeSampleDepthAddress(drawable, buffer, x, y) - memory.data();
  }
  std::vector<std::byte> memory;
  Drawable drawable;
  DrawableBuffer buffer;
};

TEST(G3SampleAddress, AColourPixelsFirstSampleFollowsTheQuadsAndBlocks) {
  const SampledBuffer four(4, 4, 64);
  struct Case {
    int32_t x, y;
    ptrdiff_t bytes;
  };
  // A quad's four first samples take 16 bytes. A cell of 4 by 4 pixels holds 4 * 4 * 4 samples of
  // 4 bytes, 256 in all; the cell below follows at 256 and the one to the right at 512. Eight rows
  // of 64 pixels thus take 16 * 512 = 8192 bytes, the offset of (0, 8).
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 4}, Case{0, 1, 8}, Case{2, 0, 16}, Case{0, 2, 32},
                        Case{4, 0, 8 * 4 * 4 * 4}, Case{0, 4, 2 * 8 * 4 * 4}, Case{0, 8, 128 * 64}}) {
    EXPECT_EQ(four.Colour(c.x, c.y), c.bytes) << c.x << ", " << c.y;
  }
}

// Each sample that the replication writes belongs to its pixel alone: no pixel's samples overlap another's.
TEST(G3SampleAddress, TheReplicatedSamplesOfEveryPixelAreItsOwn) {
  for (const int32_t samples : {2, 4, 6}) {
    SampledBuffer sampled(samples, 4, 16);
    std::set<ptrdiff_t> taken;
    size_t written = 0;
    for (int32_t y = 0; y < 16; ++y) {
      for (int32_t x = 0; x < 16; ++x) {
        // Zeroed before each pixel, so every non-zero word found afterwards was written by this
        // pixel alone.
        std::fill(sampled.memory.begin(), sampled.memory.end(), std::byte{0});
        auto* pixel = reinterpret_cast<uint32_t*>(G3ComputeSampleAddress(sampled.drawable, sampled.buffer, x, y));
        *pixel = 0xA5A5A5A5u;
        G3ReplicatePixelToSamples(sampled.drawable, x, y, pixel);
        const auto* words = reinterpret_cast<const uint32_t*>(sampled.memory.data());
        for (size_t i = 0; i < sampled.memory.size() / 4; ++i) {
          if (words[i] != 0) {
            // The insertion fails when an earlier pixel already claimed the word, which is how an
            // overlap shows up.
            EXPECT_TRUE(taken.insert(static_cast<ptrdiff_t>(i)).second)
                << samples << " samples: pixel " << x << ", " << y << " writes word " << i << " of another";
            ++written;
          }
        }
      }
    }
    // The set finds overlaps but not samples that were skipped; the total does. Six samples must
    // give 16 * 16 * 6 = 1536 words.
    EXPECT_EQ(written, 16u * 16u * static_cast<size_t>(samples)) << samples << " samples";
  }
}

// The hooks run with device coordinates; the pixel's place in its quad picks the two extra samples of six.
TEST_F(G3Multisample, ADepthValueIsCopiedToThePixelsOtherSamples) {
  struct Case {
    int32_t samples, bytes, x, y;
    std::vector<size_t> elements;  // written, the first included
  };
  // Indices count elements, not bytes, from the pixel's first sample. The first four samples lie 4
  // apart. The two extra ones start at 64 - 8q for quad q of the 4 by 4 cell: (2, 0) is quad 1 and
  // gives 56, (0, 2) is quad 2 and gives 48, (2, 2) is quad 3 and gives 40.
  const Case cases[] = {
      {2, 2, 0, 0, {0, 4}},
      {4, 2, 0, 0, {0, 4, 8, 12}},
      {6, 4, 2, 0, {0, 4, 8, 12, 56, 60}},
      {6, 4, 0, 2, {0, 4, 8, 12, 48, 52}},
      {6, 2, 2, 2, {0, 4, 8, 12, 40, 44}},
      {6, 4, 0, 0, {0, 4, 8, 12, 64, 68}},
  };
  for (const Case& c : cases) {
    Interleave(3, c.samples);
    ctx().drawable->supersample.scale = {static_cast<float>(c.samples), 1};
    // Zeroed anew for each case; 128 elements leave room past the highest expected index, 68.
    std::vector<uint32_t> words(128, 0);
    std::vector<uint16_t> halves(128, 0);
    std::vector<size_t> written;
    if (c.bytes == 4) {
      words[0] = 0x12345678;
      G3ReplicateDepth32Write(ctx(), kWindowOrigin + c.x, kWindowOrigin + c.y,
                              reinterpret_cast<std::byte*>(words.data()));
      for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == 0) continue;
        written.push_back(i);
        EXPECT_EQ(words[i], 0x12345678u);
      }
    } else {
      halves[0] = 0xBEEF;
      G3ReplicateDepth16Write(ctx(), kWindowOrigin + c.x, kWindowOrigin + c.y,
                              reinterpret_cast<std::byte*>(halves.data()));
      for (size_t i = 0; i < halves.size(); ++i) {
        if (halves[i] == 0) continue;
        written.push_back(i);
        EXPECT_EQ(halves[i], 0xBEEF);
      }
    }
    // The scan runs upwards, so the expected indices must be listed in ascending order.
    EXPECT_EQ(written, c.elements) << c.samples << " samples of " << c.bytes << " bytes at " << c.x << ", " << c.y;
  }
}

TEST_F(G3Multisample, DepthSamplesOfAPixelLieApartFromOtherPixels) {
  for (const int32_t samples : {2, 4, 6}) {
    SampledBuffer sampled(samples, 4, 16);
    // Only first samples are compared here, not the copies made from them. Any two pixels with the
    // same offset make the insertion fail.
    std::set<ptrdiff_t> firsts;
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) EXPECT_TRUE(firsts.insert(sampled.Depth(x, y)).second) << x << ", " << y;
    }
  }
  const SampledBuffer four(4, 4, 16);
  EXPECT_EQ(four.Depth(0, 0), 0);
  EXPECT_EQ(four.Depth(1, 0), 4);
  EXPECT_EQ(four.Depth(0, 1), 8);
  // Eight rows of 16 pixels, with four samples of 4 bytes each, take 8 * 16 * 16 = 2048 bytes,
  // which is the product written here.
  EXPECT_EQ(four.Depth(0, 8), 8 * 32 * 8) << "A row of blocks is half the pitch of blocks";
}

// Validation gives the software paths the sampling procedures while the drawable keeps samples side by side, and the
// plain ones otherwise.
TEST_F(G3Multisample, ValidationPicksTheSampleProceduresForASampledBuffer) {
  Interleave(3, 4);
  ctx().drawable->supersample.scale = {4, 1};
  G3SelectMultisampleProcs(ctx());
  EXPECT_EQ(ctx().layerSurfaces->GetPixelAddress, &G3GetSupersamplePixelAddress);
  EXPECT_EQ(ctx().layerSurfaces->GetDepthAddress, &G3GetSupersampleDepthAddress);
  // Stencil shares the depth procedure in both halves of this test, so the two pointers have to
  // change together.
  EXPECT_EQ(ctx().layerSurfaces->GetStencilAddress, &G3GetSupersampleDepthAddress);
  EXPECT_EQ(G3(ctx()).ColorWriteHook32, &G3ReplicateColorWrite);
  EXPECT_EQ(G3(ctx()).DepthWriteHook16, &G3ReplicateDepth16Write);
  EXPECT_EQ(G3(ctx()).DepthWriteHook32, &G3ReplicateDepth32Write);

  // Only the drawable's switch is turned off; the buffer keeps its flag. The hooks must go back to
  // null, or software writes would go on copying to samples.
  ctx().drawable->supersample.enabled = false;
  G3SelectMultisampleProcs(ctx());
  // The plain colour procedure is compared with the one for reading rather than with a named
  // function, so the check holds whichever of them the context uses.
  EXPECT_EQ(ctx().layerSurfaces->GetPixelAddress, ctx().layerSurfaces->GetReadPixelAddress);
  EXPECT_EQ(ctx().layerSurfaces->GetDepthAddress, &G3GetDepthAddress);
  EXPECT_EQ(ctx().layerSurfaces->GetStencilAddress, &G3GetDepthAddress);
  EXPECT_EQ(G3(ctx()).ColorWriteHook32, nullptr);
  EXPECT_EQ(G3(ctx()).DepthWriteHook16, nullptr);
  EXPECT_EQ(G3(ctx()).DepthWriteHook32, nullptr);
}

}  // namespace
}  // namespace zrv::test
