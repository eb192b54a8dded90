// The pixel format of a drawable or a context, as the front end derives it from a pixel-format descriptor.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct DrawableFormat {
  bool rgba = false;
  bool colorIndex = false;
  bool doubleBuffered = false;
  bool stereo = false;
  bool hasAccum = false;
  bool hasDepth = false;
  bool hasStencil = false;
  bool swapByCopy = false;
  int32_t redBits = 0;
  int32_t greenBits = 0;
  int32_t blueBits = 0;
  int32_t alphaBits = 0;
  uint32_t redMask = 0;  // All ones for 128-bit colour.
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint32_t alphaMask = 0;
  int32_t colorBits = 0;
  int32_t indexBits = 0;
  int32_t accumRedBits = 0;
  int32_t accumGreenBits = 0;
  int32_t accumBlueBits = 0;
  int32_t accumAlphaBits = 0;
  int32_t depthBits = 0;
  int32_t stencilBits = 0;
  int32_t auxBuffers = 0;
  uint8_t layerPlanes = 0;  // Overlays in the low four bits, underlays in the high.
  int32_t samples = 0;
  bool floatColor = false;

  friend bool operator==(const DrawableFormat&, const DrawableFormat&) = default;
};

}  // namespace zrv::gl
