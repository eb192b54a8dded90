// A display mode as the miniport lists, reports and sets it.
#pragma once

#include <cstdint>

namespace zrv {

struct VoxModeRecord {
  uint32_t flags;
  uint32_t width;
  uint32_t height;
  uint32_t bitsPerPixel;
  uint32_t refresh;  // Hz

  friend constexpr bool operator==(const VoxModeRecord&, const VoxModeRecord&) = default;
};
static_assert(sizeof(VoxModeRecord) == 20);

}  // namespace zrv
