// The planes that both clippers cut against, and the vertex that a cut makes.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "opengl/context/context.h"
#include "opengl/state/clip_interpolate_proc.h"
#include "opengl/state/vertex_flags.h"

namespace zrv::gl {

// In the order of their clip codes. The inside is where the product with the clip position is not negative.
inline constexpr std::array<Vec4, 6> SW_FRUSTUM_PLANES{
    {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}}};

class ClipPlane {
 public:
  // Wide enough that the sign of a distance is the true one, and that no product of floats overflows.
  using Distance = long double;

  // `code` is a single clip code.
  ClipPlane(const GlContext& ctx, uint32_t code);

  Distance DistanceOf(const SwVertex& vertex) const;

  // Makes `result`, which may be `outside`, the point at which the edge between the two meets the plane. Working from
  // the inside gives the same point to both triangles that share the edge. The flags are left to the caller.
  void Cut(ClipInterpolateProc interpolate, SwVertex& result, const SwVertex& outside, Distance outsideDistance,
           const SwVertex& inside, Distance insideDistance) const;

 private:
  bool isUserPlane_;
  int index_;
  const Vec4& equation_;
};

// Gives a vertex that a cut made, whose flags are set, the fog of its own distance from the eye, when fixed function
// fogged the vertices that it lies between.
void FogCutVertex(GlContext& ctx, SwVertex& cut);

// Calls `clip(plane)` for the user's planes among `codes` and then for the frustum's, for as long as it answers true.
template <typename Clip>
bool ForEachClipPlane(const GlContext& ctx, uint32_t codes, Clip clip) {
  constexpr uint32_t kFrustumCodes = SW_CLIP_MASK & (SW_CLIP_USER0 - 1);
  for (uint32_t group : {codes & SW_CLIP_MASK & ~kFrustumCodes, codes & kFrustumCodes}) {
    for (; group != 0; group &= group - 1) {
      if (!clip(ClipPlane(ctx, 1u << std::countr_zero(group)))) return false;
    }
  }
  return true;
}

bool HasFinitePosition(const SwVertex& vertex);

// What the ends of an edge need before it is cut, since nothing can be computed for a vertex that a cut has made.
uint32_t NeedsBeforeClipping(const GlContext& ctx);

}  // namespace zrv::gl
