// The pattern that stipples polygons.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

struct PolygonStippleState {
  static constexpr int32_t kSize = 32;

  std::array<uint8_t, kSize * kSize / 8> bytes{};
  std::array<uint32_t, kSize> rows{};  // the same rows as words; bit 31 is the leftmost pixel
};

}  // namespace zrv::gl
