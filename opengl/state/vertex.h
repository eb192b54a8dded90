// A vertex of the software pipeline. Its derived values are computed on demand; `flags` says which are present.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

// Derived values. The same bits make up the masks of what a vertex needs.
inline constexpr uint32_t SW_VTX_FRONT_LIT = 0x1;
inline constexpr uint32_t SW_VTX_BACK_LIT = 0x2;
inline constexpr uint32_t SW_VTX_TEXCOORDS = 0x4;
inline constexpr uint32_t SW_VTX_EYE_NORMAL = 0x8;
inline constexpr uint32_t SW_VTX_EYE = 0x10;
inline constexpr uint32_t SW_VTX_CLIP = 0x20;
inline constexpr uint32_t SW_VTX_FOG = 0x40;
inline constexpr uint32_t SW_VTX_WINDOW = 0x80;
inline constexpr uint32_t SW_VTX_POINT_SIZE = 0x100;

inline constexpr uint32_t SW_VTX_EDGE = 0x1000;

// The components that the position was given with, less one.
inline constexpr uint32_t SW_VTX_SIZE_MASK = 0xC000;
inline constexpr uint32_t kVertexSizeShift = 14;
constexpr uint32_t VertexSizeBits(uint32_t components) { return (components - 1) << kVertexSizeShift; }

// The planes that the vertex lies outside of.
inline constexpr uint32_t SW_CLIP_LEFT = 0x10000;
inline constexpr uint32_t SW_CLIP_RIGHT = 0x20000;
inline constexpr uint32_t SW_CLIP_BOTTOM = 0x40000;
inline constexpr uint32_t SW_CLIP_TOP = 0x80000;
inline constexpr uint32_t SW_CLIP_NEAR = 0x100000;
inline constexpr uint32_t SW_CLIP_FAR = 0x200000;
inline constexpr uint32_t SW_CLIP_USER0 = 0x400000;  // shifted left by the plane's number
inline constexpr uint32_t SW_CLIP_MASK = 0xFFF0000;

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

  uint32_t SizeClass() const { return (flags & SW_VTX_SIZE_MASK) >> kVertexSizeShift; }
  Color& Primary(Face face) { return face == kFrontFace ? frontColor : backColor; }
  Color& Secondary(Face face) { return face == kFrontFace ? frontSecondary : backSecondary; }
  const Color& Primary(Face face) const { return face == kFrontFace ? frontColor : backColor; }
  const Color& Secondary(Face face) const { return face == kFrontFace ? frontSecondary : backSecondary; }
};

}  // namespace zrv::gl
