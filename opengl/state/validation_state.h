// What has changed since derived state was last brought up to date. Setters store a value and mark it here (see
// state_change.h); the next command that needs derived state runs ValidateProc.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "opengl/base/limits.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

using ContextProc = void (*)(GlContext&);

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
inline constexpr DirtyBitB DIRTY_FULL = DirtyBitB::kFull;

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

// The layer's state hooks that the next validation runs, in the order in which their groups were first marked.
struct HookQueue {
  static constexpr uint32_t kCapacity = 32;

  uint32_t count = 0;
  std::array<ContextProc, kCapacity> hooks{};
};

struct ValidationState {
  BeginState BeginMode = BeginState::kOutside;
  bool StateChangePending = false;

  Flags<DirtyBitA> DirtyA;
  Flags<DirtyBitB> DirtyB;
  Flags<DirtyBitC> DirtyC;
  uint32_t DirtyD = 0;  // units whose texture has to be resolved again
  Flags<DirtyGroup> DirtyGroups = DirtyGroup::kAll;

  // Changes that the hardware has seen and the software pipeline has not.
  Flags<DirtyBitA> SoftwarePendingA;
  Flags<DirtyBitB> SoftwarePendingB;

  uint32_t DirtyClipPlanes = 0;
  uint32_t DirtyTextureUnits = 0;  // units whose parameters or environment changed
  uint32_t DirtyTexGenUnits = 0;
  Flags<VertexShaderPart> DirtyVertexShaderParts;
  Flags<FragmentProgramPart> DirtyFragmentProgramParts;
  Flags<CurvettaPart> DirtyCurvettaParts;
  Flags<LightingPart> DirtyLightingParts;
  Flags<MaterialPart> DirtyMaterialParts;
  std::array<Flags<LightPart>, kMaxLights> DirtyLightParts{};
  std::array<Flags<SpotPart>, kMaxLights> DirtySpotParts{};

  HookQueue StateHookQueue;
  ContextProc ValidateProc = nullptr;
  DispatchTable* RestoreDispatchTable = nullptr;  // the context's own immediate table
  uint32_t ListCompileMode = 0;                   // GL_COMPILE or GL_COMPILE_AND_EXECUTE while a list is open
};

// Which of the hardware and software paths the last validation chose, and what each vertex needs on them.
struct PathState {
  bool ForceSoftwareTransform = false;
  bool SoftwareTransformActive = false;
  bool SoftwareRasterPath = false;
  bool BoundTexturesValid = false;

  // Masks of SW_VTX_* bits.
  uint32_t VertexNeeds = 0;        // computed for every vertex of a batch
  uint32_t LightingNeeds = 0;      // computed before a vertex is drawn
  PerFace<uint32_t> faceLitBit{};  // computed when that face of a two-sided polygon is drawn
};

}  // namespace zrv::gl
