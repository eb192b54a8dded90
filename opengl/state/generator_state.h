// What a context keeps for turning its fixed-function state into vertex programs, and the layer's part in that.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

struct FixedFunctionCacheEntry;
struct GlContext;
struct VertexProgramBuilder;
struct VpDestination;
struct VpSource;

// The operations that generated programs are made of, in the order of their builders.
enum class VpOperation : uint32_t {
  kDp4,
  kMov,
  kMul,
  kAdd,
  kMad,
  kMad2x,     // 2ab + c
  kMulClamp,  // ab, within c.x and c.w
  kMin,
  kMax,
  kSlt,
  kSge,
  kArl,
  kRcp,
  kRsq,
  kEx2,
  kExpE,
  kPow,
  kPowClamp,  // to [0, 1]
  kLit,       // from N.H, N.L and the exponent; y is the diffuse factor and z the specular one
};
inline constexpr size_t kVpOperationCount = 19;

// Appends one instruction, or sets the builder's outOfMemory.
using VpBuildProc = void (*)(VertexProgramBuilder&, const VpDestination&, std::span<const VpSource>);

struct VertexProgramProcs {
  uint32_t (*PrintVertexProgram)(const VertexProgramBuilder&, std::FILE*) = nullptr;
  // Fills the builder's output map and answers the number of output registers.
  uint32_t (*AssignVertexProgramOutputs)(GlContext&, VertexProgramBuilder&) = nullptr;
  void (*UploadVertexProgramConstants)(GlContext&, FixedFunctionCacheEntry&) = nullptr;
  void (*VpUploadCode)(GlContext&, FixedFunctionCacheEntry&) = nullptr;
  void (*VpBuilderCreated)(GlContext&, VertexProgramBuilder&) = nullptr;  // these two may be null
  void (*VpBuilderFinished)(GlContext&, VertexProgramBuilder&) = nullptr;
  std::array<VpBuildProc, kVpOperationCount> VpBuildInstruction{};
};

inline constexpr int32_t kVpAbsent = -1;

template <size_t kCount>
constexpr std::array<int32_t, kCount> AbsentRegisters() {
  std::array<int32_t, kCount> registers;
  registers.fill(kVpAbsent);
  return registers;
}

// Primary, secondary, back primary and back secondary. As inputs there are four more, for materials.
inline constexpr uint32_t kVpColorOutputs = 4;
inline constexpr uint32_t kVpColorInputs = 8;

// The input register in which the layer delivers each attribute.
struct VpInputMap {
  std::array<int32_t, kVertexStreamSlots> positions = AbsentRegisters<kVertexStreamSlots>();
  std::array<int32_t, kVertexStreamSlots> normals = AbsentRegisters<kVertexStreamSlots>();
  std::array<int32_t, kVpColorInputs> colors = AbsentRegisters<kVpColorInputs>();
  std::array<int32_t, kTextureCoordSlots> texCoords = AbsentRegisters<kTextureCoordSlots>();
  int32_t pointSize = kVpAbsent;
  int32_t fogCoord = kVpAbsent;
  int32_t fogCoordComponent = kVpAbsent;  // an Axis
  int32_t shininess = kVpAbsent;          // z for the front, w for the back
  int32_t weights = kVpAbsent;
};

enum class PrimitiveEmulation : uint32_t { kNone, kStipple, kPoint };

// Where the material colours come from: all with the vertices, or from constants unless they track the colour.
enum class MaterialLayout : uint32_t { kPerVertex, kMapped };

// Zero costs nothing, and one costs no multiplication.
enum class ColorClass : uint8_t { kZero, kOne, kGeneral };
enum class AttenuationClass : uint8_t { kNone = 0, kDistance = 1, kConstant = 3 };

struct ClassifiedLight {
  ColorClass ambient = ColorClass::kZero;
  ColorClass diffuse = ColorClass::kZero;
  ColorClass specular = ColorClass::kZero;
  AttenuationClass attenuation = AttenuationClass::kNone;

  Vec4 place{};  // the position or, for a directional light, the direction
  Vec4 axis{};   // the negated spot direction or the half vector

  bool HasSpecular() const { return specular != ColorClass::kZero; }
  bool Contributes() const { return ambient != ColorClass::kZero || diffuse != ColorClass::kZero || HasSpecular(); }
};

enum MaterialColor : uint32_t { kMaterialEmission, kMaterialAmbient, kMaterialDiffuse, kMaterialSpecular };
inline constexpr uint32_t kMaterialColors = 4;

// A colour source is a colour input or, from kVpColorInputs on, the material constant of a face. A shininess source
// is a face's component of the input or, from kFirstShininessConstant on, a face's constant.
inline constexpr uint32_t kFirstShininessConstant = 2;
struct MaterialSources {
  std::array<uint32_t, kMaterialColors> colors{};
  uint32_t shininess = 0;
};

// A material-source map has a colour source in each four bits: the front's colours, then the back's.
inline constexpr uint32_t kMaterialSourceBits = 4;
inline constexpr uint32_t kConstantMaterialsMap = 0x99998888;

// The intermediate values that the program being generated works with.
struct FixedFunctionNeeds {
  bool eyeDirection = false;
  bool eyePosition = false;
  bool normalize = false;
  bool eyeNormal = false;
  bool positionResult = false;
  PerFace<MaterialSources> materials{};
};

struct FixedFunctionState {
  // The layer's.
  VertexProgramProcs procs;
  std::array<VpInputMap, 2> inputLayouts{};  // by MaterialLayout
  MaterialLayout materialLayout = MaterialLayout::kPerVertex;
  PrimitiveEmulation emulation = PrimitiveEmulation::kNone;
  uint32_t layerValue = 0;
  bool eyeSpace = false;  // set whenever anything needs the eye position or the eye normal
  bool passThroughMode = false;
  float fogScale = 0.0f;  // linear fog is scale + factor x d; the others are e to the factor x d, or x d squared
  float fogFactor = 0.0f;
  Vec3 pointValues{};

  // Kept by ProgClassifyLights.
  std::array<ClassifiedLight, kMaxLights> lights{};
  uint32_t materialSourceMap = kConstantMaterialsMap;
  // Set by a layer whose vertices bring material colours as inputs: the map that the colours not tracking the colour
  // come from, in place of kConstantMaterialsMap; 0 for none.
  uint32_t vertexMaterialMap = 0;
  bool specularSum = false;
  bool objectSpaceLighting = false;

  FixedFunctionNeeds needs;
  bool ffProgramFailed = false;

  // Read through ProgCurrentFixedFunctionProgram: the entry is gone once the cache has been emptied.
  FixedFunctionCacheEntry* program = nullptr;
  uint32_t programEpoch = 0;
};

}  // namespace zrv::gl
