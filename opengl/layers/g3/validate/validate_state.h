// The third-generation layer's records of path selection, validation, primitive emulation and the vertex engine's
// fixed-function hooks. Only this layer sees them, through G3ContextState.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/bit_field.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/fragment_program_state.h"

namespace zrv::gl {

struct G3DrawEntries;
struct GlContext;
struct PrimitiveEmulationVariant;

namespace g3 {

inline constexpr uint32_t kCoordinateSets = 8;
inline constexpr uint32_t kArrayFormatNone = 32;
inline constexpr uint32_t kCurvettaRampSlots = 24;

// The staging path's render procedures by primitive mode.
using RenderRow = std::array<ContextProc, 10>;
// The attribute slots of a staged vertex that geometry capture records at most.
inline constexpr uint32_t kCaptureStageSlots = 16;

// What the command buffers carried while geometry capture was on: host-data blits, primitives written as register
// packets, and draw packets that read their vertices from streams. A full list takes no more.
inline constexpr uint32_t kCommandRecordEntries = 1000;
enum class CommandRecordKind : uint32_t { kHostBlit = 7, kPacketPrimitive = 8, kStreamDraw = 9 };
struct CommandRecord {
  CommandRecordKind kind = CommandRecordKind::kHostBlit;
  uint32_t position = 0;  // dwords from the start of the command buffer that held it
  uint32_t words = 0;
};
struct CommandRecordList {
  std::array<CommandRecord, kCommandRecordEntries> entries{};
  uint32_t count = 0;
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

// What a pass derives the texture units, coordinate sets and interpolators from, of the fragment program's needs:
// while these stay, a program bound in place of another changes only the pixel shader.
struct FragmentProgramNeeds {
  DerivedFragmentProgramState derived;
  uint32_t texCoordUnits = 0;
  uint32_t enabledUnitLimit = 0;
  uint32_t inputEnables = 0;
  friend bool operator==(const FragmentProgramNeeds&, const FragmentProgramNeeds&) = default;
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
  // The glBegin, glEnd and draw entries that each way of drawing wants in the dispatch slots.
  const G3DrawEntries* drawEntries = nullptr;
  // Vertex shaders that fit the engine run there, with their own validation and vertex streams.
  bool vertexShadersOnEngine = false;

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
  // As the last pass on the fixed functions' path that finished found them; empty before one, and after another path.
  std::optional<FragmentProgramNeeds> programNeeds;
  bool fragmentProgramAlone = false;  // the last pass followed only a fragment program bound in another's place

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
  void (*snapshotCopyProc)(GlContext&, const struct CurrentAttributes&, std::array<float, 4>&) = nullptr;
  bool captureActive = false;                                // geometry capture records what is drawn
  std::array<uint32_t, kCaptureStageSlots> captureStages{};  // the attribute slots of the staged vertex, in order
  uint32_t captureStageCount = 0;
  // What the capture row measured of the staged batch: its vertices, each stage's elements (one for a stage that every
  // vertex reads), and the stream words that they take.
  uint32_t capturedVertexCount = 0;
  std::array<uint32_t, kCaptureStageSlots> capturedElements{};
  uint32_t capturedWords = 0;
  CommandRecordList commandRecords;  // kept while capture is on

  CurvettaProgram curvetta;
};

}  // namespace g3
}  // namespace zrv::gl
