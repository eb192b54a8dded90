// The attributes of a line or a triangle as linear functions, from which spans and single fragments take their values.
// A triangle's are functions of the window position relative to its first vertex; a line's of the number of pixels
// from its first vertex, which stands in for x.
#pragma once

#include <array>

#include "opengl/base/rect.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/span.h"
#include "opengl/state/vertex.h"
#include "opengl/swrast/float4.h"

namespace zrv::gl {

template <typename Value>
struct Plane {
  Value At(float x, float y) const { return origin + dx * x + dy * y; }

  Value origin{};
  Value dx{};
  Value dy{};
};

// Only those that the raster flags call for are set.
struct AttributePlanes {
  // Sets the span's steps, which hold for the whole primitive, and its values at a point.
  void SetSpanSteps(GlContext& ctx) const;
  void SetSpanStart(GlContext& ctx, float x, float y) const;

  // The z and the finished colour of a single fragment of a triangle.
  void Shade(GlContext& ctx, float x, float y, SwFragment& fragment) const;

  Plane<Float4> color;
  Plane<Float4> secondaryColor;
  Plane<double> depth;  // in [0, 1]
  Plane<float> fog;
  Plane<float> invW;
  std::array<Plane<Float4>, kTextureCoordSlots> strq;
};

// From the first vertex along the major axis: a fragment takes the values at the place of its centre, as GL has it.
AttributePlanes SwBuildLinePlanes(const GlContext& ctx, const SwVertex& first, const SwVertex& second,
                                  float majorLength);

// A triangle, ready to have its rows drawn.
class TriangleRows {
 public:
  TriangleRows(GlContext& ctx, const SwVertex& p, const SwVertex& q, const SwVertex& r);

  // By window y.
  const std::array<const SwVertex*, 3>& sorted() const { return sorted_; }
  const Rect& bounds() const { return bounds_; }

  // Runs the fragment stages over the pixels [left, right) of a row inside the bounds, or the fused stage where it can.
  void Draw(int32_t y, int32_t left, int32_t right) const;

  // Shades a fragment as at a point of the window; false when a fragment program discards it.
  bool Shade(Vec2 point, SwFragment& fragment) const;

 private:
  GlContext& ctx_;
  std::array<const SwVertex*, 3> sorted_;
  Rect bounds_;
  AttributePlanes planes_;
  SwFusedSpanProc fused_ = nullptr;
  SwRowAddresses rows_;
};

}  // namespace zrv::gl
