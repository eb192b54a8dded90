// The size and depth of the desktop, and how many monitors show it.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct DesktopShape {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t monitors = 0;

  friend bool operator==(const DesktopShape&, const DesktopShape&) = default;
};

}  // namespace zrv::gl
