// The size of a level image, border included.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zrv::gl {

struct TextureLevel;

// The sizes include the border, in the dimensions that the texture lacks too.
struct LevelShape {
  int32_t width;
  int32_t height;
  int32_t depth;
  int32_t border;

  static constexpr LevelShape Of(int dimensions, int width, int height, int depth, int border) {
    const int32_t oneTexel = border == 1 ? 3 : 1;
    return {width, dimensions >= 2 ? height : oneTexel, dimensions >= 3 ? depth : oneTexel, border};
  }
  // Defined with the operations on texture objects (levels.h), where the level's record is complete.
  static constexpr LevelShape Of(const TextureLevel& level);

  // Of the next mipmap level.
  constexpr LevelShape Halved() const {
    const auto halve = [&](int32_t size) { return std::max((size - 2 * border) / 2, 1) + 2 * border; };
    return {halve(width), halve(height), halve(depth), border};
  }

  bool operator==(const LevelShape&) const = default;
};

}  // namespace zrv::gl
