// The second-generation layer's private state of a context: the register shadow, its dirty words and the flags that
// the state procedures share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "opengl/base/allocation.h"
#include "opengl/base/limits.h"
#include "opengl/base/vector.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/g2/draw/fast_path.h"
#include "opengl/layers/g2/draw/primitive_codes.h"
#include "opengl/layers/g2/programs/vertex_engine/array_fields.h"
#include "opengl/layers/g2/registers.h"

namespace zrv::gl {

struct MaterialRecord;

namespace g2 {

struct ConstantAttributeRing;  // constant_ring.h
inline constexpr size_t kConstantRingBytes = 40;
struct StagedBatch;  // staged_batch.h
inline constexpr size_t kStagedBatchBytes = 19456;

// What the vertex engine does with the vertices that it is given; each mode has an emitter of the engine state that it
// needs.
enum class VertexMode : uint32_t { kFixedFunction, kProcessor, kCount };

struct Viewport {
  float xScale, xOffset, yScale, yOffset, zScale, zOffset;
};

struct UnitShadow {
  uint32_t filter = 0;
  uint32_t format = 0;
  uint32_t address = 0;
  uint32_t levelOfDetail = 0;
  uint32_t border = 0;
  uint32_t environmentColor = 0;
  std::array<uint32_t, 2> size{};  // The size, then the pitch.
  uint32_t auxiliary = 0;
  uint32_t cubeFace0 = 0;
  std::array<uint32_t, kCubeFaceWords> cubeFaces{};
};

// The registers of the vertex engine, which are written as one block.
struct TclShadow {
  uint32_t control = 0;                    // 0x820
  std::array<uint32_t, 2> inputFormat{};   // 0x822, 0x823: what each vertex brings, and its coordinate sets
  std::array<uint32_t, 2> outputFormat{};  // 0x824, 0x825: what the engine hands on
  std::array<uint32_t, 2> clipMask{};      // 0x843, 0x844
  uint32_t colorSourceSelect = 0;          // 0x860
  std::array<uint32_t, 4> tessellation{};  // 0x884-0x887
  std::array<uint32_t, 6> inputRouting{};  // 0x88C-0x891
  std::array<uint32_t, 5> outputRouting{};
  std::array<uint32_t, 2> lightControl{};              // 0x89A, and the light-slot map 0x89B
  std::array<std::array<uint16_t, 2>, 4> halfPairs{};  // 0x89C-0x89F, the low half first.
  std::array<uint32_t, 5> limits{};                    // 0x8AA-0x8AE
  uint32_t controlB = 0;                               // 0x8B0
  uint32_t outputControl = 0;                          // 0x8B1
};

struct RegisterShadow {
  uint32_t alphaTest = 0;
  uint32_t fogControl = 0;
  uint32_t solidColor = 0;  // 0x707
  uint32_t blendFunction = 0;
  uint32_t depthAddress = 0;
  uint32_t depthPitch = 0;
  depth_control::Word depthControl;
  uint32_t depthClearValue = 0;  // 0x70C
  uint32_t depthTileStatus = 0;  // 0x70D
  uint32_t pixelControl = 0;
  render_control::Word renderControl;
  uint32_t colorAddress = 0;
  uint32_t colorLayout = 0;
  uint32_t rasterA = 0;
  uint32_t rasterB = 0;
  uint32_t scissorFirst = 0;
  uint32_t scissorLast = 0;
  std::array<uint32_t, 2> stippleControl{};
  std::array<uint32_t, 32> stipplePattern{};
  uint32_t lineStipple = 0;
  uint32_t stencil = 0;
  uint32_t logicOp = 0;
  uint32_t colorMask = 0;
  Viewport viewport{};
  std::array<float, 2> polygonOffset{};  // The factor, then the units.
  uint32_t lineWidth = 0;
  uint32_t pointRaster = 0;
  uint32_t depthCache = 0;  // 0x998
  std::array<uint32_t, 2> clipControl{};
  uint32_t stageEnables = 0;
  std::array<uint32_t, 2> bumpEnvironment{};
  uint32_t stageWord = 0;
  uint32_t textureState = 0;
  uint32_t unitRouting = 0;
  std::array<uint32_t, 2> blendColor{};  // The colour, then the alpha factors.
  std::array<uint32_t, 2> combinerConstants{};
  std::array<std::array<uint32_t, 4>, kCombinerBlocks> combiner{};
  std::array<UnitShadow, kTextureUnits> units{};
  TclShadow tcl;
};

// Up to eight words of two fields each.
struct ArrayFormatList {
  std::array<uint32_t, 8> words{};
  uint32_t count = 0;
};

// The three bytes that keep the depth fast mode from being used on a buffer that it left stale.
struct DepthFastMode {
  bool lessDirection = false;
  bool reset = false;
  bool stale = true;
};

// What the lighting procedures keep of each light, to send it again after a new stream.
struct TclLight {
  bool diffuse = false;           // Its diffuse colour is not black.
  std::array<Vec4, 2> vectors{};  // Its position or direction, then its spot or half-angle vector, as last sent.
};

// What the direct-write immediate path keeps of the primitive that glBegin opened in the stream.
struct ImmediatePrimitive {
  const std::array<uint32_t, GL_POLYGON + 1>* codes = nullptr;  // The primitive-code row that validation chose.
  GLenum mode = GL_POINTS;
  // The attributes in force when the primitive opened, as the values that a carried vertex is given again.
  Color color{};
  Vec3 normal{};
  Vec4 texCoord{};
  std::array<Vec4, kFetchedUnits - 1> laterUnitTexCoords{};  // Those of the second and third units.
  // With lighting on, the materials of both faces, which a fan's or polygon's first vertex is drawn with again; a
  // block that the layer makes when it attaches, so that only the code that keeps or writes them reads the record.
  bool lit = false;
  Owned<PerFace<MaterialRecord>> materials;
  // The twelve words before each opening packet that glEnd turns into the units' projective switches.
  bool preamble = false;
  uint32_t coordinateFlags = 0;  // Bits 0-15: units given s to r in the primitive; bits 16-21: units given q.
  uint32_t coordinateFlagsReset = 0;
  uint32_t previousMask = 0;  // The bits 16-31 that the last closed preamble applied.
  bool pointsFlag = false;    // Points are drawn as the engine's sprites: 0x714 bit 3 is cleared while they are.
  // A wrap's copy of the words it moves into the next stream, and the first vertex of a fan, polygon or loop.
  OwnedArray<uint32_t> carry;
  OwnedArray<uint32_t> firstVertex;
  bool firstVertexSaved = false;
  bool firstVertexResent = false;  // The saved vertex began this stream's part of the fan or polygon.
};

// The vertex engine while it runs a vertex shader or vertex program.
struct ShaderEngineState {
  bool active = false;              // validation runs the shader mode's steps
  std::array<uint32_t, 2> range{};  // 0x8B4: the program's slots; 0x8B5: its constants
  uint32_t guardedInputs = 0;       // a bit for each input that an unbound variant holds and the program does not
                                    // read as its attribute: the attribute entries leave those registers alone
  bool readsFogCoord = false;       // the attribute entries write these to the program's inputs
  bool readsWeights = false;
  G2ShaderArrayFormat arrays;
};

// The vertex engine's input streams for list replays: the position, then the attributes that the state makes it read
// (normal 5, colour 10, texture coordinates of the first unit 18), in that order.
inline constexpr uint32_t kStreamPosition = 0;
inline constexpr uint32_t kStreamNormal = 5;
inline constexpr uint32_t kStreamColor = 10;
inline constexpr uint32_t kStreamTexCoord0 = 18;
inline constexpr uint32_t kMostStreams = 4;

struct StreamChain {
  uint32_t count = 1;
  std::array<uint32_t, kMostStreams> slots{kStreamPosition};
};

// The arrays that the last array-pointer packet of a list replay named.
struct ArrayStreams {
  uint32_t count = 0;
  std::array<uint16_t, kMostStreams> formats{};  // Stride in words in bits 15-8, words of an element in bits 7-0.
  std::array<uint32_t, kMostStreams> addresses{};
  std::array<uint32_t, kMostStreams> strideBytes{};  // 0 for a constant.
};

}  // namespace g2

struct G2State : HwLayerState {
  g2::RegisterShadow shadow;
  std::array<uint32_t, 3> dirty{};
  std::array<std::array<uint32_t, 4>, g2::kCombinerBlocks> combinerSent{};  // What each block last wrote.
  g2::ArrayFormatList arrayFormat;
  g2::DepthFastMode depthFastMode;
  bool ordinaryDepthClear = false;  // The next depth clear does not trust the tile status.

  // Chosen by validation: whether vertices go through the staging arrays; and whether the processor transforms them
  // for the engine to pass on, where clear means that the engine's own path writes them straight into the stream.
  bool vertexBufferPath = false;
  bool immediatePath = false;
  // In place, as the copy procedures read it for every vertex; only the vertex-buffer path and the engine's inputs
  // name its record.
  InPlace<g2::StagedBatch, g2::kStagedBatchBytes> staged;
  bool softwareTexGen = false;  // The processor has to make some unit's coordinates (G2AnalyzeTexGen).
  g2::VertexMode vertexMode = g2::VertexMode::kFixedFunction;  // What the vertex engine was last set up for.
  bool engineDraws = false;  // The engine transformed the last vertices, and the processor has not taken over since.
  bool tclReemit = false;    // The next full state rewrites the vertex engine's block.
  bool blendControlSource = false;
  bool alphaKillCombiner = false;
  uint32_t alphaKillCount = 0;
  uint32_t pointExpansion = 0;  // Set by validation while points are drawn as quads.
  uint32_t secondFormat = 0;    // Non-zero while unit 1 takes unit 0's second format word.
  uint32_t bumpEnvironmentMask = 0;
  std::array<uint32_t, 2> bumpUnits{};  // The unit that samples the bump map, then the one whose coordinates it moves.
  bool drawSurfaceSet = false;
  bool colorCompressible = false;
  bool stencilInUse = false;
  bool dummyTriangle = false;
  // The layout of the arrays that selects the emitter of each array-draw table.
  G2FastPathFormat fastPathFormat = G2_FAST_PATH_NONE;
  uint32_t* openPrimitive = nullptr;  // The word after the primitive header of an open glBegin.
  g2::ImmediatePrimitive immediate;
  struct AttributePackets {
    const uint32_t* color = nullptr;
    const uint32_t* normal = nullptr;
    const uint32_t* texCoord0 = nullptr;
  } attributePackets;
  // Carries an open immediate-mode primitive into a new stream; a direct entry point that fills the stream inside
  // glBegin and glEnd calls it in place of the flush.
  void (*wrapImmediatePrimitive)(GlContext&) = nullptr;
  bool materialWritten = false;
  bool listReplayInstalled = false;  // The slots of geometry nodes hold this layer's replays.
  g2::StreamChain streamChain;
  g2::ArrayStreams listStreams;
  InPlace<g2::ConstantAttributeRing, g2::kConstantRingBytes> constantRing;
  // Of the hardware transform's culling and fog.
  bool tclClip = false;  // Validation sends the vertices through the vertex engine's clipper.
  bool tclCullingSuppressed = false;
  std::array<float, 2> fogConstants{};  // A and B of the fog factor A + B x distance.  // A direct glMaterial has
                                        // written the material registers since the last update.
  float specularCutoff = 0.0f;
  std::array<float, 3> viewportReciprocals{};  // 1/(2 x scale), 1/(2 y scale), and the length of that pair.

  // Values of the Curvetta and lighting procedures.
  std::array<uint32_t, 4> curvettaCoefficients{};  // Vector constant 0x66.
  bool softwareCurvetta = false;                   // Validation has the patches tessellated on the processor.
  uint32_t tclLighting = 0;                        // The map of the staged colours that the list replays read.
  bool infiniteLighting = false;                   // The lights' vectors are sent in object space.
  std::array<g2::TclLight, kMaxLights> tclLights{};
  uint32_t primitiveWord = 0;
  float primitiveScale = 0;
  float TexCoordScale = 1.0f;  // What the texture-coordinate paths multiply projective coordinates by.
  g2::ShaderEngineState shaderEngine;
  OwnedArray<uint8_t> accumScratch;  // The colours of an accumulation load or return; it only grows.
};

inline G2State& G2(const GlContext& ctx) { return static_cast<G2State&>(Hw(ctx)); }

// The word of register 0x821 that opens a primitive of the mode, from the row that validation chose.
inline uint32_t G2PrimitiveBeginWord(const GlContext& ctx, GLenum mode) {
  const auto* row = G2(ctx).immediate.codes;
  return (row != nullptr ? *row : g2::kPrimitiveCodes)[mode] | g2::kStreamedPrimitive;
}

}  // namespace zrv::gl
