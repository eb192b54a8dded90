// The first generation's transform and lighting engine: it takes a vertex in object space to clip space, lights it,
// fogs it and makes its texture coordinates, from the matrices, lights and control words that the driver loads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/raster/clip.h"
#include "platform/adapter/engine/tcl_memory.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g1 {

using raster::Vec4;

class VertexEngine {
 public:
  // `weights` is how many blend weights each vertex brings; `thirdIsR` has a bit for each set of coordinates whose
  // third output is r rather than q (raster::Texturing::ThirdCoordinateIsR).
  VertexEngine(const Chip& chip, const TclMemory& memory, uint32_t weights, uint32_t thirdIsR);

  raster::ClipVertex Transform(const DrawVertex& vertex) const;
  // The user's clip planes in eye space.
  std::vector<Vec4> ClipPlanes() const;
  // Whether the engine culls a triangle whose corners in normalised device coordinates wind as `counterClockwise`.
  bool Culls(bool counterClockwise) const;
  const UnknownField& UnknownState() const { return unknownState_; }
  // Back faces are lit on their own, with the normal reversed.
  bool TwoSided() const;
  // The engine hands on the eye's distance, which each fragment turns into its share of fog by the same function.
  void SetFogFunction(raster::RasterState& state) const;

 private:
  struct LightSource {
    Vec4 ambient, diffuse, specular, position, spot;
    std::array<float, 3> attenuation;  // Constant, linear, quadratic.
    float spotCutoff, spotExponent;
    bool positional, spotLight;
  };

  Vec4 Row(uint32_t slot, uint32_t row) const { return memory_.Vector(4 * slot + row); }
  Vec4 Apply(uint32_t slot, const Vec4& v) const;
  // By the blend weights of the vertex units, or by unit 0's matrix alone.
  Vec4 Blended(const DrawVertex& vertex, uint32_t slot, const Vec4& v) const;
  std::array<float, 3> EyeNormal(const DrawVertex& vertex) const;
  // Writes the primary colour and then the secondary colour, four floats each.
  void Light(const DrawVertex& vertex, const Vec4& eye, const std::array<float, 3>& normal, float* colours) const;
  void TextureCoordinates(const DrawVertex& vertex, const Vec4& eye, const std::array<float, 3>& normal,
                          raster::ClipVertex& out) const;

  const Chip& chip_;
  const TclMemory& memory_;
  uint32_t weights_;
  uint32_t thirdIsR_;
  uint32_t outputFormat_, outputSelect_, control_, textureControl_, lightControl_;
  std::vector<LightSource> lights_;
  UnknownField unknownState_;
};

}  // namespace sim::g1
