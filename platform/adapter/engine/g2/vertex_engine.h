// The second generation's fixed-function vertex engine: it takes a vertex to clip space, lights it with the materials
// of its registers and the lights of its memory, and hands on its fog and texture coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/raster/raster_state.h"
#include "platform/adapter/engine/tcl_memory.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g2 {

using raster::Vec4;

class VertexEngine {
 public:
  // `fromInputArrays`: the draw's vertices come from the input arrays, which read the coordinates register as a count.
  VertexEngine(const Chip& chip, const TclMemory& memory, bool fromInputArrays = false);

  // With `material`, the vertex is lit with those registers' words rather than with the registers' present ones.
  raster::ClipVertex Transform(const DrawVertex& vertex, const MaterialWords* material = nullptr) const;
  const UnknownField& UnknownState() const { return unknownState_; }
  // Back faces are lit on their own, with the back material and the normal reversed.
  bool TwoSided() const;
  // Fog from the eye's distance goes through the function of the output control.
  void SetFogFunction(raster::RasterState& state) const;
  // The user's clip planes that the output control enables, in eye space.
  std::vector<Vec4> ClipPlanes() const;

 private:
  using Vec3 = std::array<float, 3>;

  struct LightSource {
    Vec4 ambient, diffuse, specular, place, axis;
    std::array<float, 3> attenuation;  // Constant, linear, quadratic.
    float spotCosine, spotExponent;
    bool local, spot, attenuated;
  };

  struct Material {
    Vec4 emission, ambient, diffuse, specular;
    float shininess;
  };

  Vec4 Row(uint32_t slot, uint32_t row) const { return memory_.Vector(slot + row); }
  Vec4 Apply(uint32_t slot, const Vec4& v) const;
  Vec3 Normal(const DrawVertex& vertex) const;
  Material MaterialOf(const DrawVertex& vertex, bool back, const MaterialWords* words) const;
  // Writes the primary colour and then the secondary colour, four floats each.
  void Light(const DrawVertex& vertex, const Vec4& place, const Vec3& normal, bool back, float* colours,
             const MaterialWords* words) const;

  const Chip& chip_;
  const TclMemory& memory_;
  uint32_t lightControl_, outputControl_, colourSources_, inputFormat_, inputCoordinates_;
  std::vector<LightSource> lights_;
  UnknownField unknownState_;
};

}  // namespace sim::g2
