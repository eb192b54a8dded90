// Which colour buffers a pixel format has, how a swap shows the back one, and its planes and samples.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct BufferSetFormat {
  bool doubleBuffered = false;
  bool stereo = false;
  bool swapByCopy = false;
  int32_t auxBuffers = 0;
  uint8_t layerPlanes = 0;  // Overlays in the low four bits, underlays in the high.
  int32_t samples = 0;

  friend bool operator==(const BufferSetFormat&, const BufferSetFormat&) = default;
};

}  // namespace zrv::gl
