// A vertex of the software pipeline. Its derived values are computed on demand; `flags` says which are present.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

struct SwVertex {
  Vec4 obj;
  Vec4 streamObj;  // vertex stream 1
  Vec4 normal;     // in object space until SW_VTX_EYE_NORMAL is set
  Vec4 streamNormal;
  Vec4 clip;
  uint32_t flags;
  Face colorSet;  // the face whose colours the vertex is being drawn with
  float fogFactor;
  float fogCoord;
  Vec3 win;
  float invW;
  Vec4 eye;
  std::array<Vec4, kTextureCoordSlots> texCoord;
  Color frontColor;  // a colour index is kept in the red channel
  Color backColor;
  Color frontSecondary;
  Color backSecondary;
  std::array<float, kVertexUnitSlots> weights;
  float pointSize;

  // Vertex-shader variant values; the vertex owns the block and its buffer releases it.
  float* variants;
  int32_t variantCount;
  int32_t variantBytes;

  Color& Primary(Face face) { return face == kFrontFace ? frontColor : backColor; }
  Color& Secondary(Face face) { return face == kFrontFace ? frontSecondary : backSecondary; }
  const Color& Primary(Face face) const { return face == kFrontFace ? frontColor : backColor; }
  const Color& Secondary(Face face) const { return face == kFrontFace ? frontSecondary : backSecondary; }
};

}  // namespace zrv::gl
