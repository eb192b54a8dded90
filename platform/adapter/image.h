// A picture as a monitor shows it.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, the top row first.

  uint32_t At(uint32_t x, uint32_t y) const { return pixels.at(size_t{y} * width + x); }
};

}  // namespace sim
