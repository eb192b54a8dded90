// How the viewport and the scissor box map onto the current drawable, in the coordinates that the hardware takes.
#pragma once

#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

// Where the viewport and the scissor box lie on the current drawable.
struct WindowMapping {
  Vec3 ViewportScale{};  // device = normalised x scale + centre
  Vec3 ViewportCentre{};
  Vec2 ViewportCentreRelative{};                   // the centre less layerOrigin
  Vec2 layerOrigin{kWindowOrigin, kWindowOrigin};  // the origin of the coordinates that the hardware takes
  Bounds<int32_t> WindowViewportBounds;
  Bounds<float> viewportBoundsFloat;
  Bounds<int32_t> WindowScissorBounds;  // the part of the window that may be drawn to
  bool viewportInsideClip = false;
};

}  // namespace zrv::gl
