// The marks of changed state on the transform and primitive side. Setters mark them (see state_change.h) in the
// context's DirtyState, and a vertex shader's record keeps a mask of those that its bindings read.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum class DirtyBitA : uint32_t {
  kGeneral = 0x1,  // anything without a group of its own; runs every picker
  kLine = 0x2,
  kPolygon = 0x4,
  kPoint = 0x8,
  kPixel = 0x10,
  kLighting = 0x20,
  kArrays = 0x40,
  kTransform = 0x80,
  kFog = 0x100,
  kTexture = 0x200,
  kDrawBuffer = 0x400,
  kVertexBlend = 0x800,
  kVertexShader = 0x1000,
  kFragmentProgram = 0x2000,
  kCull = 0x4000,
  kTexGen = 0x8000,
  kMaterial = 0x10000,
  kClipPlanes = 0x20000,
  kCurvetta = 0x40000,
};

}  // namespace zrv::gl
