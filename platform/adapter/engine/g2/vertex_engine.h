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

  // A matrix of the memory by its columns, read once for the draw.
  struct Columns {
    std::array<Vec4, 4> column;
  };

  Vec4 Row(uint32_t slot, uint32_t row) const { return memory_.Vector(slot + row); }
  Columns ColumnsOf(uint32_t slot) const;
  // Each row's dot product with `v`, its terms added in order.
  static Vec4 Apply(const Columns& matrix, const Vec4& v);
  Vec3 Normal(const DrawVertex& vertex) const;
  // With `registersAlone`, the registers' material whatever the colour sources say.
  Material MaterialOf(const DrawVertex& vertex, bool back, const MaterialWords* words,
                      bool registersAlone = false) const;
  // Writes the primary colour and then the secondary colour, four floats each.
  void Light(const DrawVertex& vertex, const Vec4& place, const Vec3& normal, bool back, float* colours,
             const MaterialWords* words) const;

  const Chip& chip_;
  const TclMemory& memory_;
  uint32_t lightControl_, outputControl_, colourSources_, inputFormat_, inputCoordinates_;
  std::vector<LightSource> lights_;
  Columns combined_, modelview_, normal_, texture0_;
  // The front and back materials as the registers hold them; a vertex may bring its own colours or words.
  std::array<Material, 2> registerMaterials_{};
  UnknownField unknownState_;
};

}  // namespace sim::g2
