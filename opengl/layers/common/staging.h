// The arrays in which a layer collects the vertices of a batch. The positions, the count and the size codes are in
// GlContext::staging, where the shared entries reach them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"
#include "opengl/state/staging_layout.h"

namespace zrv::gl {

template <typename T>
using Staged = std::array<T, kStagingSlots>;

inline constexpr uint32_t kCoordinateArrays = STREAM_WEIGHTS - STREAM_TEXCOORD0;
inline constexpr uint32_t kStagingIndices = 192;

struct StagedMaterial {
  Staged<Color> emission;
  Staged<Color> ambient;
  Staged<Color> diffuse;
  Staged<Color> specular;
  Staged<float> shininess;
};

struct VertexStaging {
  std::span<const uint32_t> CoordinateUnits() const { return {coordinateUnits.data(), coordinateUnitCount}; }

  Staged<Color> colors;
  Staged<Color> secondaryColors;
  Staged<Vec4> normals;
  std::array<Staged<Vec4>, kCoordinateArrays> coordinates;  // Those past the layer's units are its own to use.
  Staged<Vec4> weights;
  Staged<Vec4> streamPositions;  // These two are of vertex stream 1.
  Staged<Vec4> streamNormals;
  PerFace<StagedMaterial> materials;
  Staged<float> fog;
  std::array<int32_t, kStagingIndices> indexList;

  std::array<uint32_t, kTextureCoordSlots> coordinateUnits{};  // Those whose coordinates are staged, ascending.
  uint32_t coordinateUnitCount = 0;
  CopyVertexProc savedCopyProc = nullptr;  // What a material snapshot copies the other attributes with.
  bool materialSnapshot = false;  // Since a material change inside the primitive, each vertex stages the material.
  uint32_t materialChanges = 0;   // MaterialChange bits that glMaterial set outside a primitive.
};

// How one attribute of a batch is sent.
struct SourceFormat {
  uint32_t stride;  // In words; 0 when one element serves every vertex.
  uint32_t words;
};

// From the forms of the attribute that the primitive has supplied.
SourceFormat HwSourceFormat(const GlContext& ctx, uint32_t slot);

// One attribute that the vertices of a batch are sent with.
struct AttributeSource {
  uint32_t slot = 0;  // A SourceSlot.
  const Vec4* elements = nullptr;
  bool flat = false;  // Only the provoking vertex's value counts.
  SourceFormat format{};
};

void HwInitVertexStaging(GlContext& ctx);

}  // namespace zrv::gl
