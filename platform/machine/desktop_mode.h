// A display mode as a person names it.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace sim {

struct DesktopMode {
  uint32_t width = 1024;
  uint32_t height = 768;
  uint32_t bitsPerPixel = 32;
  uint32_t refresh = 60;

  // "1024x768x32@60"
  std::string Name() const {
    using std::to_string;
    return to_string(width) + 'x' + to_string(height) + 'x' + to_string(bitsPerPixel) + '@' + to_string(refresh);
  }

  auto operator<=>(const DesktopMode&) const = default;
};

}  // namespace sim
