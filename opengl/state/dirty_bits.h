// The marks of what has changed since derived state was last brought up to date: groups of state, parts of a topic,
// and where a primitive stands. Setters mark them (see state_change.h) in the context's ValidationState.
#pragma once

#include <cstdint>

#include "common/flags.h"

namespace zrv::gl {

enum class BeginState : uint32_t {
  kOutside,          // derived state is valid
  kInsidePrimitive,  // between glBegin and glEnd
  kNeedsValidation,
};

// Changes on the transform and primitive side.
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

// Changes on the fragment side.
enum class DirtyBitB : uint32_t {
  kDepth = 0x1,
  kScissor = 0x2,
  kTextureResidency = 0x4,
  kBlend = 0x8,
  kAlphaTest = 0x10,
  kStencil = 0x20,
  kColorMask = 0x40,
  kCurrentAttributes = 0x80,
  kBufferSelection = 0x100,
  kRenderTarget = 0x200,
  kTextureEnv = 0x400,
  kSwap = 0x800,
  kMultisample = 0x1000,
  kFull = 0x80000000,  // validate the software pipeline too
};
inline constexpr DirtyBitB DIRTY_FULL = DirtyBitB::kFull;  // the name that callers outside the core use

// Changed matrices. The low half has a bit for the texture matrix of each unit.
enum class DirtyBitC : uint32_t {
  kTextureMatrices = 0xFFFF,
  kModelview = 0x10000,
  kProjection = 0x20000,
  kColorOrProgramMatrix = 0x40000,
  kAll = 0x7FFFF,
};
constexpr DirtyBitC TextureMatrixBit(uint32_t unit) { return static_cast<DirtyBitC>(1u << unit); }

// Tables of the software pipeline that have to be rebuilt.
enum class DirtyGroup : uint32_t { kAlphaTest = 0x1, kStencilTest = 0x2, kStencilOps = 0x4, kAll = 0xFFFFFFFF };

// The part words tell a hook which pieces of its group to emit.
enum class VertexShaderPart : uint32_t { kConstants = 0x1, kBoundState = 0x2, kBinding = 0x4, kAll = 0xF };
enum class FragmentProgramPart : uint32_t { kBinding = 0x1, kBoundState = 0x2, kAll = 0x3 };
enum class CurvettaPart : uint32_t { kLevel = 0x1, kPointMode = 0x2, kNormalMode = 0x4, kAll = 0x7 };
enum class LightingPart : uint32_t { kSceneColor = 0x1, kModel = 0x4, kAll = 0x5 };
enum class SpotPart : uint32_t { kExponent = 0x1, kCutoff = 0x2, kAll = 0x3 };
enum class MaterialPart : uint32_t {
  kShininess = 0x1,
  kEmission = 0x2,
  kAmbient = 0x4,
  kDiffuse = 0x8,
  kSpecular = 0x10,
  kAll = 0x1F,
};
enum class LightPart : uint32_t {
  kAmbient = 0x1,
  kDiffuse = 0x2,
  kSpecular = 0x4,
  kColors = 0x7,
  kPosition = 0x8,
  kSpotDirection = 0x10,
  kAttenuation = 0x20,
  kAll = 0x3F,
};

}  // namespace zrv::gl
