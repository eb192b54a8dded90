// The alpha test as a table of levels, for the software path.
#pragma once

#include <array>
#include <cstdint>

namespace zrv::gl {

// Whether each alpha level passes the alpha test on the software path.
struct AlphaTestTable {
  static constexpr int32_t kLevels = 256;

  std::array<bool, kLevels> passes{};
  float levelScale = 1.0f;  // from an alpha in frame-buffer units to its level
};

}  // namespace zrv::gl
