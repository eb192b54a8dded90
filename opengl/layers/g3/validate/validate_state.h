// The third-generation layer's records of path selection, validation, primitive emulation and the vertex engine's
// fixed-function hooks. Only this layer sees them, through G3ContextState.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"
#include "opengl/state/context_proc.h"

namespace zrv::gl {

struct DispatchTable;
struct G3DrawEntries;
struct GlContext;
struct LayerListSlots;
struct PrimitiveEmulationVariant;
struct SwRenderTables;
struct SwVertex;

namespace g3 {

inline constexpr uint32_t kCoordinateSets = 8;
inline constexpr uint32_t kArrayFormatNone = 32;
inline constexpr uint32_t kCurvettaRampSlots = 24;

// The staging path's render procedures by primitive mode, and the rows that a state picks.
using RenderRow = std::array<ContextProc, 10>;
inline constexpr uint32_t kStagingRows = 33;  // row 0 measures a captured primitive; then 4 coordinate kinds x 8
inline constexpr uint32_t kCurvettaRows = 8;
inline constexpr uint32_t kCaptureStageSlots = 16;

struct RenderRows {
  const RenderRow* staging = nullptr;   // kStagingRows of them
  const RenderRow* curvetta = nullptr;  // kCurvettaRows of them
  const RenderRow* capture = nullptr;
};

// Procedures of the layer's other parts that path selection and emulation call: the primitive emitters and render
// rows of immediate mode, the pass-through program and the pixel-shader selection. Each part fills its own when it
// comes up; while one is missing, the pickers leave the software pipeline's procedures in place and the rest is
// skipped.
struct PeerProcs {
  void (*emitPoint)(GlContext&, SwVertex&) = nullptr;
  void (*emitLine)(GlContext&, SwVertex&, SwVertex&) = nullptr;
  void (*emitTriangle)(GlContext&, SwVertex&, SwVertex&, SwVertex&) = nullptr;
  void (*setupTriangle)(GlContext&, SwVertex&, SwVertex&, SwVertex&) = nullptr;
  const SwRenderTables* rows = nullptr;          // the render procedures that write draw packets, range and indexed
  ContextProc bindPassThroughProgram = nullptr;  // programs the chip's inputs for vertices transformed in software
  // With 0 the pixel shader of the fragment state; with 2 or 3 the same, ending in a lookup of the emulation unit.
  void (*selectPixelShader)(GlContext&, int32_t emulation) = nullptr;
  ContextProc markPixelShadersStale = nullptr;  // every fragment shader's and program's compiled form
  // Whether the shader in force can take the lookup that selection adds to it.
  bool (*pixelShaderTakesPattern)(GlContext&) = nullptr;
  // Compiles or refreshes the enabled fragment program or shader, and answers whether the chip can run it.
  bool (*updateFragmentStage)(GlContext&) = nullptr;
  ContextProc selectFixedFunctionProgram = nullptr;  // the fixed-function vertex program of the state
  ContextProc fixedFunctionValidate = nullptr;       // validation, then that program: the hardware path's validator
  RenderRows renderRows;
  ContextProc assignVertexInputSlots = nullptr;
  ContextProc routeInterpolators = nullptr;
  ContextProc installTclStateHooks = nullptr;
  ContextProc installNonTclStateHooks = nullptr;
  // The glBegin, glEnd and draw entries that each path wants, and the columns of attribute entries.
  const G3DrawEntries* drawEntries = nullptr;
  void (*writeDirectEntries)(GlContext&, DispatchTable&) = nullptr;
  void (*writeStagingEntries)(GlContext&, DispatchTable&) = nullptr;
  void (*installListBlockProcs)(LayerListSlots&) = nullptr;
  // Shader mode, and the fog coordinate of the direct and the staging path.
  ContextProc validateVertexShaderState = nullptr;
  ContextProc shaderModeArrayFormats = nullptr;
  ContextProc applyShaderOutputs = nullptr;
  void (*writeFogCoordinatePacket)(GlContext&, float) = nullptr;
  void (*stageFogCoordinate)(GlContext&, float) = nullptr;
  ContextProc selectMultisampleProcs = nullptr;
  // The register groups' own updates, which the hardware-transform hooks run.
  ContextProc updateCullState = nullptr;
  ContextProc updateFogState = nullptr;
  ContextProc updateLightingState = nullptr;
  ContextProc mergeSampleMask = nullptr;
};

// The fields of CurvettaProgram::controlWord, which also opens the fixed-function program's key.
namespace curvetta_control {
using Level = BitField<2, 0>;
using Modes = BitField<4, 3>;  // the point mode, and the normal mode less its lowest bit
using CubicPoints = Bit<3>;
using QuadraticNormals = Bit<4>;
}  // namespace curvetta_control

// The instructions that evaluate a curved patch on the vertex engine, appended to a fixed-function program.
struct CurvettaProgram {
  bool active = false;
  bool changed = false;
  uint32_t controlWord = 0;  // curvetta_control
  uint32_t constantsPerVertex = 3;
  uint32_t rampCount = 0;
  uint32_t rampBase = 0;
  uint32_t extraInstructions = 0;
  uint32_t streamCount = 0;
  uint32_t attributeMask = 0;
  uint32_t rampIndex = 0;
  std::array<float*, kCurvettaRampSlots> cachedRamps{};
  const float* currentRamp = nullptr;
  uint32_t programLength = 0;
  uint32_t constantBase = 0;
  // The layout that the code reads, from the render-procedure selection.
  uint32_t streams = 0;
  uint32_t positionStream = 0;
  uint32_t normalStream = 0;
};

// The three words that say what the vertex engine hands on to the rasteriser.
struct VertexOutputWords {
  uint32_t outputMask = 0;
  uint32_t colorWord = 0;
  uint32_t textureComponents = 0;
  friend bool operator==(const VertexOutputWords&, const VertexOutputWords&) = default;
};

struct VertexBlendUnits {
  std::array<uint32_t, 4> units{};
  uint32_t count = 0;
  uint32_t weights = 0;  // the count less one when the weights sum to one
  uint32_t blendClass = 1;
};

struct PathRecords {
  // The raster path and the vertex layout of the chip path.
  uint32_t vertexLayoutIndex = 0;
  std::array<int32_t, kCoordinateSets> texCoordUnits{};
  uint32_t texCoordSetCount = 0;
  PeerProcs peers;

  // Primitive emulation.
  PrimitiveEmulationVariant* emulationVariants = nullptr;
  PrimitiveEmulationVariant* currentEmulationVariant = nullptr;
  int32_t stippleOffsetX = 0;
  int32_t stippleOffsetY = 0;
  int32_t emulationPrimitiveMode = -1;

  // Validation.
  uint32_t carriedDirtyA = 0;
  uint32_t carriedDirtyB = 0;
  bool texturesReady = true;
  bool eyeSpaceNeeded = false;
  bool polygonModeUnfilled = false;
  bool largePointState = false;
  bool curvettaActive = false;
  bool vertexBufferPathActive = false;
  bool projectionAffine = true;
  bool shaderOutputsPending = false;  // the shader's output words go into the shadow before the next emission
  bool shaderModeEntered = false;     // shader mode was entered and has not been left
  VertexBlendUnits blend;

  // Transform path and procedure selection.
  bool softwarePathMarker = false;
  bool fixedFunctionProgramFailed = false;
  bool curvettaDrawEligible = false;  // set by the draws that may run the patch code ahead of the program
  bool curvettaUploadActive = false;  // the upload procedures of the patch code are installed
  bool vertexProgramReselect = false;
  bool directPathFlag = false;
  bool listBlockProcsHardware = false;
  uint32_t arrayFormatIndex = kArrayFormatNone;
  uint32_t vetchListMask = 0;
  VertexOutputWords outputs;
  const RenderRow* renderRow = nullptr;
  const RenderRow* savedRenderRow = nullptr;
  const RenderRow* captureDrawRow = nullptr;
  void (*snapshotCopyProc)(GlContext&, const struct CurrentAttributes&, std::array<float, 4>&) = nullptr;
  bool captureActive = false;                                // geometry capture records what is drawn
  std::array<uint32_t, kCaptureStageSlots> captureStages{};  // the attribute slots of the staged vertex, in order
  uint32_t captureStageCount = 0;

  CurvettaProgram curvetta;
};

}  // namespace g3
}  // namespace zrv::gl
