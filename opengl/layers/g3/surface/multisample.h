// Multisampling on the third generation: the sample mode, the sample positions and the coverage mask of a drawable
// that keeps 2, 4 or 6 samples of each pixel side by side.
#pragma once

#include <cstdint>
#include <optional>

namespace zrv::gl {

struct Drawable;
struct GlContext;

struct G3SampleLayout {
  uint32_t mode = 0;  // The engine's sample-mode word.
  uint32_t positionsA = 0;
  uint32_t positionsB = 0;
  bool sixSamples = false;
};

// For 2, 4 or 6 samples; nothing for any other count.
std::optional<G3SampleLayout> G3SampleLayoutOf(int32_t samples);

// Four 6-bit groups, one for each pixel of a 2 x 2 quad, of the samples that a fragment covers: all of them without
// sample coverage, else `value` of them spread over the quad, the others when inverted.
uint32_t G3ComputeCoverageMask(int32_t samples, bool sampleCoverage, float value, bool invert);

// In the slower mode, with the drawable's alpha-to-coverage flag, a multisampled draw buffer and no blending, an alpha
// test of GL_GREATER or GL_GEQUAL is the samples' coverage, and the test itself passes every fragment.
bool G3AlphaTestGivesCoverage(const GlContext& ctx);

// The state hook of the multisample group.
void G3UpdateMultisampleState(GlContext& ctx);

}  // namespace zrv::gl
