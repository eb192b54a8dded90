// Which of the accumulation, depth and stencil buffers a pixel format has, and their sizes.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct AncillaryFormat {
  bool hasAccum = false;
  bool hasDepth = false;
  bool hasStencil = false;
  int32_t accumRedBits = 0;
  int32_t accumGreenBits = 0;
  int32_t accumBlueBits = 0;
  int32_t accumAlphaBits = 0;
  int32_t depthBits = 0;
  int32_t stencilBits = 0;

  friend bool operator==(const AncillaryFormat&, const AncillaryFormat&) = default;
};

}  // namespace zrv::gl
