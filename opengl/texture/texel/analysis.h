// Judging whether an image will suffer visibly from compression that the application did not ask for.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/texture/texel/s3tc_encode.h"

namespace zrv::gl {

inline constexpr int kDctEdge = 8;
using DctBlock = std::array<int32_t, kDctEdge * kDctEdge>;  // row by row

// In place. The coefficients are eight times those of the orthonormal transform.
void TexForwardDct8x8(DctBlock& block);

// Sets smoothPercent: gentle slopes are where banding shows. An image smaller than one block is left unmeasured.
void TexCountSmoothBlocks(CompressionStats& stats, const ByteImage& image);

// The level runs from 1, the strictest, to 3; any other accepts nothing.
bool TexAcceptCompression(const CompressionStats& stats, int32_t level);

}  // namespace zrv::gl
