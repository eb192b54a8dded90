// Turns points, lines and triangles in window coordinates into fragments, by GL's rules: pixel centres, a top-left
// fill rule, attributes interpolated with perspective correction, polygon offset and culling.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/engine/raster/fragment.h"

namespace sim::raster {

// The attributes that are interpolated across a primitive, in this order.
inline constexpr uint32_t kColour = 0;
inline constexpr uint32_t kSecondary = 4;
inline constexpr uint32_t kFog = 8;
inline constexpr uint32_t kTexture = 9;  // s, t, r and q of each unit.
inline constexpr uint32_t kAttributes = kTexture + 4 * kTextureUnits;

struct WindowVertex {
  float x = 0;  // In the colour surface's pixels; y grows downwards.
  float y = 0;
  float z = 0;     // From 0 to 1.
  float invW = 1;  // Of clip space, by which the attributes are corrected for perspective.
  std::array<float, kAttributes> attributes{};
  std::array<float, 8> back{};  // The colour and secondary colour of a back face, when two-sided.
};

// The winding of a triangle as the surface shows it, for the offset and culling of its outline or corners.
struct TrianglePlane {
  float offset = 0;  // The polygon offset of its depth.
  bool front = true;
};

// The pixels [first, end) of one axis that a point's square covers.
struct PixelRun {
  int32_t first = 0;
  int32_t end = 0;
};

// A point's square covers the pixels whose centres it holds. A centre on its edge goes to the pixel on the right and,
// rows running down the surface, to the one above, as GL places a point: an odd square at a whole coordinate is then
// centred on the pixel right of and above it, an even one at a half on the corner right of and above it.
PixelRun PointColumns(float centre, float half);
PixelRun PointRows(float centre, float half);

// A fragment as the walk fills it in: what the shading reads, in the form that it reads it, and the rest beside.
struct WalkedFragment {
  TexturedFragment shading;
  float z = 0;
  float coverage = 1;
};

class Rasteriser {
 public:
  // The stipple of lines goes on from one draw to the next, so its place is kept outside.
  Rasteriser(FragmentStage& stage, uint32_t& stippleCounter) : stage_(stage), stippleCounter_(stippleCounter) {}

  // The colours of the provoking vertex shade a flat primitive; `twoSided` takes a back face's from `back`.
  void Triangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, const WindowVertex& provoking,
                bool twoSided);
  void Line(const WindowVertex& a, const WindowVertex& b, const WindowVertex& provoking, float depthOffset = 0);
  void Point(const WindowVertex& vertex, float depthOffset = 0);

  // What a triangle would be culled by, and the offset of its outline (kind 1) or corners (kind 0).
  TrianglePlane PlaneOf(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, int kind) const;
  bool Culls(const TrianglePlane& plane) const;

 private:
  void Emit(WalkedFragment& fragment, const std::array<float, kAttributes>& values, bool polygon);

  FragmentStage& stage_;
  uint32_t& stippleCounter_;
};

}  // namespace sim::raster
