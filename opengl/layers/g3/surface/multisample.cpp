/*
 * Derives the multisample fields of the register shadow from the drawable, the drawn buffers and
 * GL's multisample and alpha-test state. The update first clears the fields that turn
 * multisampling and resolving on, then fills them for a multisampled buffer with a known sample
 * layout, or sets single-sample positions and a full mask otherwise. Its helpers choose the
 * layout, work out which samples of a four-pixel quad are covered, and decide whether the alpha
 * test can act as coverage. The changes stay in the shadow, with two state groups marked dirty.
 */
#include "opengl/layers/g3/surface/multisample.h"

#include <GL/gl.h>

#include <array>

#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/dirty_groups.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/resolve.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/multisample_state.h"
#include "opengl/state/surface_selection.h"

namespace zrv::gl {
namespace {

using namespace g3;

// By samples / 2.
constexpr std::array<G3SampleLayout, 4> kSampleLayouts{
    {{},
     {1, multisample::kTwoSamplesA, multisample::kTwoSamplesB, false},
     {5, multisample::kFourSamplesA, multisample::kFourSamplesB, false},
     {7, multisample::kSixSamplesA, multisample::kSixSamplesB, true}}};
constexpr uint32_t kGroupBits = 6;
constexpr uint32_t kQuadPixels = 4;
constexpr uint32_t kFineGrid = 16;
constexpr uint32_t kCoverageMode = 3;  // the slower mode, whose alpha test may become coverage

// Goes by the first draw surface alone; a missing surface or buffer counts as not multisampled.
bool CurrentBufferMultisampled(const GlContext& ctx) {
  const SwColorBufferRecord* record = ctx.surfaces->DrawSurfaces[0];
  return record != nullptr && record->buffer != nullptr && record->buffer->supersampled;
}

// Writes resolve into the single-sample buffer while it is the one drawn buffer whose samples hold a clear.
bool OneClearedDrawBuffer(const GlContext& ctx) {
  // Needs a bound drawable when drawing to front and back, since its buffers are then read
  // directly. Two cleared buffers give 2, and so no resolve on write.
  uint32_t cleared = 0;
  const auto count = [&](const DrawableBuffer* buffer) {
    cleared += buffer != nullptr && buffer->supersampled && buffer->sampleState == kSamplesCleared;
  };
  if (ctx.surfaces->DrawFrontAndBack) {
    count(ctx.drawable->frontLeft);
    count(ctx.drawable->backLeft);
  } else {
    for (const SwColorBufferRecord* record : ctx.surfaces->DrawSurfaces) {
      if (record != nullptr) count(record->buffer);
    }
  }
  return cleared == 1;
}

}  // namespace

std::optional<G3SampleLayout> G3SampleLayoutOf(int32_t samples) {
  // Other counts, 0 and odd ones among them, have no layout and must be turned away before the
  // division: 3 / 2 would pick the two-sample entry, and 8 / 2 would run past the table.
  if (samples != 2 && samples != 4 && samples != 6) return std::nullopt;
  return kSampleLayouts[static_cast<size_t>(samples / 2)];
}

// Builds one 6-bit group for each of the quad's four pixels, so samples must not exceed 6. Without
// sample coverage every group is full, and invert is ignored: four samples give 0x3CF3CF.
uint32_t G3ComputeCoverageMask(int32_t samples, bool sampleCoverage, float value, bool invert) {
  const uint32_t full = (1u << samples) - 1;
  std::array<uint32_t, kQuadPixels> counts{};
  if (!sampleCoverage) {
    counts.fill(static_cast<uint32_t>(samples));
  } else {
    // What is left over goes to the quad's pixels in the order 0, 2, 1.
    const auto d = static_cast<uint32_t>(static_cast<float>(samples) * value * 4.0f + 0.5f);
    // d is the number of covered samples in the whole quad, rounded to nearest. Four samples at
    // 0.6 give d = 10, e = 2 and r = 2, so the counts are 3, 2, 3, 2 and the mask is 0xC70C7. The
    // remainder is at most 3, so the last pixel never gets an extra sample.
    const uint32_t e = d >> 2, r = d - 4 * e;
    counts = {e + (r > 0), e + (r > 2), e + (r > 1), e};
  }
  uint32_t mask = 0;
  for (uint32_t pixel = 0; pixel < kQuadPixels; ++pixel) {
    uint32_t group = (1u << counts[pixel]) - 1;
    // Flips only the bits of real samples: with four samples, 0x7 becomes 0x8.
    if (sampleCoverage && invert) group ^= full;
    mask |= (group & full) << (kGroupBits * pixel);
  }
  return mask;
}

bool G3AlphaTestGivesCoverage(const GlContext& ctx) {
  const Drawable* drawable = ctx.drawable;
  if (drawable == nullptr || !drawable->supersample.Interleaved() || drawable->supersample.mode != kCoverageMode ||
      !drawable->supersample.alphaToCoverage || !CurrentBufferMultisampled(ctx)) {
    return false;
  }
  // Blending must be off, and only the two functions that pass higher alphas qualify, since
  // coverage also grows with alpha.
  const GLenum function = ctx.colorBuffer->alphaFunction;
  return ctx.fragmentEnables->Has(FragmentEnable::kAlphaTest) && !ctx.fragmentEnables->Has(FragmentEnable::kBlend) &&
         (function == GL_GREATER || function == GL_GEQUAL);
}

void G3UpdateMultisampleState(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  RegisterShadow& s = state.registerShadow;
  // A reference into the shadow: the Set calls change single fields of the alpha-test word and
  // leave the rest of it alone.
  uint32_t& alpha = s[alpha_test::kRegister];
  alpha_test::AlphaToCoverage::Set(alpha, false);
  alpha_test::SixSamples::Set(alpha, false);
  // Clearing comes first because the branches below set these fields only where they apply;
  // without it, six-sample or resolve bits would outlast a change of buffer. The single-sample
  // branch relies on this zero.
  s[multisample::kControl] = 0;
  surface::ResolveOnWrite::Set(s[surface::kColorControl], false);
  surface::ResolveMode::Set(s[surface::kColorControl], false);

  const Drawable* drawable = ctx.drawable;
  const std::optional<G3SampleLayout> layout =
      drawable != nullptr && drawable->supersample.Interleaved() && CurrentBufferMultisampled(ctx)
          ? G3SampleLayoutOf(drawable->supersample.samples)
          : std::nullopt;
  if (layout) {
    alpha_test::SixSamples::Set(alpha, layout->sixSamples);
    s[multisample::kControl] = layout->mode;
    s[multisample::kPositionsA] = layout->positionsA;
    s[multisample::kPositionsB] = layout->positionsB;
    // Only the faster mode follows GL's multisample switches.
    bool coverage = false;
    // With GL's multisample switch off, mode 4 can reach the second branch too, but
    // G3AlphaTestGivesCoverage accepts only kCoverageMode, so alpha to coverage stays off.
    if (drawable->supersample.mode == 4 && ctx.fragmentEnables->Has(FragmentEnable::kMultisample)) {
      alpha_test::AlphaToCoverage::Set(alpha, ctx.fragmentEnables->Has(FragmentEnable::kSampleAlphaToCoverage));
      coverage = ctx.fragmentEnables->Has(FragmentEnable::kSampleCoverage);
    } else if (drawable->supersample.alphaToCoverage) {
      alpha_test::AlphaToCoverage::Set(alpha, G3AlphaTestGivesCoverage(ctx));
    }
    s[multisample::kMask] = G3ComputeCoverageMask(drawable->supersample.samples, coverage,
                                                  ctx.multisample->coverageValue, ctx.multisample->coverageInvert);
    if (OneClearedDrawBuffer(ctx)) {
      surface::ResolveOnWrite::Set(s[surface::kColorControl], true);
      // Only resolveMode is used from the description, so the board word is passed as 0.
      surface::ResolveMode::Set(s[surface::kColorControl], G3DescribeBlitTarget(*drawable, 0).resolveMode);
    }
  } else {
    // The positions of single samples on the board's grid.
    const bool fine = state.subpixelGrid == kFineGrid;
    s[multisample::kPositionsA] = fine ? multisample::kFineA : multisample::kCoarseA;
    s[multisample::kPositionsB] = fine ? multisample::kFineB : multisample::kCoarseB;
    s[multisample::kMask] = multisample::kAllSamples;
  }
  // The alpha-test group is marked as well because its register carries the alpha-to-coverage and
  // six-sample fields.
  state.layerDirty |= G3_DIRTY_MULTISAMPLE | G3_DIRTY_ALPHA_TEST;
}

}  // namespace zrv::gl
