// A colour buffer whose pixels own 2, 4 or 6 samples: where each sample lies, and the resolve that averages them into
// a buffer of one sample a pixel.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/surface.h"

namespace sim::g3 {

inline constexpr uint32_t kSampleMode = 0x1008;      // 1 for 2 samples, 5 for 4, 7 for 6; 0 for one.
inline constexpr uint32_t kSampleBuffer = 0x1395;    // The samples that the resolve pass reads; 0: colour buffer 0.
inline constexpr uint32_t kResolveControl = 0x13A2;  // 3 while a point resolves instead of drawing.
inline constexpr uint32_t kResolveAddress = 0x13A0;
inline constexpr uint32_t kResolvePitch = 0x13A1;      // Pixels 13-1.
inline constexpr uint32_t kResolvePointSize = 0x1087;  // Height 15-0 and width 31-16, six sub-pixels a pixel.

// The samples of each pixel that the mode names, none for a mode that names none.
std::optional<uint32_t> SamplesOfMode(uint32_t mode);

// Sample `sample` of pixel (x, y): quads of 2 x 2 pixels interleave their samples in 16 bytes, and blocks of 4 x 8
// pixels follow one another along a row of blocks that is the surface's pitch in pixels long.
uint32_t SamplePlaceOf(const Surface& surface, uint32_t samples, uint32_t x, uint32_t y, uint32_t sample);

// The resolve pass's point: each pixel that it covers takes the mean of its samples in the sample buffer, written to
// the resolve surface. Answers false when the registers name no resolve.
bool ResolveSamples(const Chip& chip, float centreX, float centreY);

}  // namespace sim::g3
