// How the mipmap levels of a texture pbuffer follow one another in its block, unless the layer has a layout of its own.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "common/numeric.h"
#include "opengl/kernel/drawable/drawable.h"

namespace zrv::gl {

inline int LevelCountOf(int32_t width, int32_t height) {
  return std::bit_width(static_cast<uint32_t>(std::max(width, height)));
}

class MipChain {
 public:
  MipChain(const Drawable& drawable, const DrawableBuffer& buffer, int32_t width, int32_t height)
      : width_(width),
        height_(height),
        narrowest_(std::max(kShortestRowBytes / drawable.frontLeft->bytesPerPixel, 1)),
        bytesPerPixel_(buffer.bytesPerPixel),
        alignment_(buffer.isDepth && drawable.generation != kGenerationWithDepthPages ? kDepthAlignment : 1),
        smallest_(buffer.isDepth && drawable.generation == kGenerationWithDepthPages ? kDepthPageBytes : 0) {}

  int32_t Width(int level) const { return std::max(width_ >> level, narrowest_); }
  int32_t Height(int level) const { return std::max(height_ >> level, 1); }

  uint32_t OffsetOf(int level) const {
    uint32_t offset = 0;
    for (int i = 0; i < level; ++i) {
      offset += std::max(AlignUp<uint32_t>(Width(i) * Height(i) * bytesPerPixel_, alignment_), smallest_);
    }
    return offset;
  }

  // How many rows of the first level would hold all of them.
  int32_t Rows() const {
    return static_cast<int32_t>(
        DivideRoundingUp<uint32_t>(OffsetOf(LevelCountOf(width_, height_)), width_ * bytesPerPixel_));
  }

 private:
  static constexpr int32_t kShortestRowBytes = 32;
  static constexpr uint32_t kDepthAlignment = 256;
  static constexpr uint32_t kDepthPageBytes = 4096;
  static constexpr int kGenerationWithDepthPages = 2;

  int32_t width_;
  int32_t height_;
  int32_t narrowest_;
  int32_t bytesPerPixel_;
  uint32_t alignment_;
  uint32_t smallest_;
};

}  // namespace zrv::gl
