// The first-generation layer's private state of a context.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/g1/draw/draw_state.h"
#include "opengl/layers/g1/software/layout.h"
#include "opengl/layers/g1/state/shadow.h"

namespace zrv::gl {

// By the coordinates that are generated.
enum class TexGenKind : uint32_t { kNone, kS, kSt, kStr, kStrq, kStq, kOther };

struct G1UnitAnalysis {
  bool coordinatesNeeded = false;
  bool texGenOn = false;
  bool sphereMap = false;
  bool rReflects = false;  // r is generated from the normal.
  bool normalNeeded = false;
  TexGenKind kind = TexGenKind::kNone;
  bool softwareTexGen = false;       // The processor generates the coordinates,
  bool genericTexGen = false;        // each by its own mode,
  bool textureMatrixNeeded = false;  // and applies the texture matrix too.

  bool HardwareTexGen() const { return texGenOn && !softwareTexGen; }
};

// Kept by G1AnalyzeTexGen.
struct G1TexGenAnalysis {
  std::array<G1UnitAnalysis, g1::kTextureUnits> units{};
  std::array<uint32_t, g1::kTextureUnits> coordinateUnits{};  // Those that need coordinates.
  uint32_t coordinateUnitCount = 0;
  bool anyCoordinates = false;
  bool highUnit = false;  // One other than unit 0 needs coordinates.
  bool coordinatesFromTexGenOnly = false;
  bool eyeNormalNeeded = false;
  bool eyePositionNeeded = false;
  bool sphereMapUsed = false;
  bool cubeMapUsed = false;
  bool hardwareTexGenUsed = false;
  bool softwareTexGenUsed = false;
  bool volumeOnUnit0 = false;
};

// The number of weights is VertexBlendState::WeightsPerVertex.
struct G1VertexBlend {
  std::array<uint32_t, kVertexUnitSlots> units{};
  uint32_t unitCount = 0;     // 0 while blending is off.
  bool secondStream = false;  // Some unit is fed by the second vertex stream.
};

// What validation derives from the GL state for the hardware transform path. The unfilled-edge flag is
// G2VertexBuffer::G1UnfilledEdgeFlags, the two-sided shortcut DerivedLighting::FrontBackMaterialShortcut.
struct G1DerivedState {
  G1TexGenAnalysis texGen;
  G1VertexBlend blend;
  std::array<bool, g1::kTextureUnits> projectiveTextureMatrix{};
  bool unfilledSplit = false;  // Unfilled polygons have to be taken apart by the driver.
  bool widePoints = false;
  bool simpleVertex = false;  // A position and a colour are all that a vertex needs.
  bool eyeSpaceNeeded = false;
  bool localLighting = false;
  bool fogSignFlipped = false;  // The projection looks along +z.
};

struct G1State : HwLayerState {
  g1::RegisterShadow shadow;
  Flags<g1::RegisterGroup> dirty;
  G1DerivedState derived;
  G1DrawState draw;
  G1SoftwareTransformState software;

  uint32_t matrixUploadGroup = 0;
  uint32_t fastTrilinearUnits = 0;  // A bit for each unit whose texture can do with it.
  // The coordinate that each unit's vertices carry after s and t.
  std::array<Axis, g1::kTextureUnits> thirdCoordinate{kW, kW, kW};
  bool stencilInUse = false;  // The stencil buffer has been cleared or tested, so its values matter.
};

inline G1State& G1(const GlContext& ctx) { return static_cast<G1State&>(Hw(ctx)); }

}  // namespace zrv::gl
