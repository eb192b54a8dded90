// The third generation's compiled form of a vertex shader, for one context and one variant of the state that the code
// depends on, and the register records that the compile hangs on the shader's symbols.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/allocation.h"
#include "opengl/base/vector.h"
#include "opengl/state/compiled_vertex_form.h"

namespace zrv::gl {

struct VertexEngineInstruction;

inline constexpr uint32_t G3_VS_MAX_CONSTANTS = 256;

// The engine's input registers.
inline constexpr uint32_t G3_VS_MAX_INPUTS = 32;
inline constexpr uint32_t kVsPositionInput = 0;
inline constexpr uint32_t kVsNormalInput = 1;
inline constexpr uint32_t kVsFirstSlotInput = 2;  // then the colour-class and texture-coordinate slots

inline constexpr uint32_t kVsColorSlots = 8;
inline constexpr uint32_t kVsTexCoordSlots = 8;

// The tables grow by this much whenever they are full; a grown table no longer fits the engine.
inline constexpr uint32_t kVsTableGrowth = 16;

// Bit numbers of inputRouteMask.
inline constexpr uint32_t kVsRoutePositionBit = 0;
inline constexpr uint32_t kVsRouteNormalBit = 1;
inline constexpr uint32_t kVsRouteFirstColorSlot = 2;
inline constexpr uint32_t kVsRouteFirstTexCoordSlot = 10;
inline constexpr uint32_t kVsRoutePackedScalarsBit = 18;
inline constexpr uint32_t kVsRouteWeightBit = 19;
inline constexpr uint32_t kVsRouteGenericBit = 20;

// One register of the input, temporary or constant table.
struct VertexShaderRegisterEntry {
  Vec4 value{};  // for the software path
  bool inUse = false;
  uint32_t componentCount = 0;
  std::array<uint32_t, 4> owners{};  // indices of the locals held, 0 where a slot is empty
};

// The registers of one symbol. It stays with the symbol; the symbol's usedByCompiled says whether it holds.
struct VsSymbolRegisters {
  uint32_t sendHeader = 0;     // of a variant: the packet header that sends its value to its input register
  uint32_t registerIndex = 0;  // input, constant or temporary, by its storage
  uint32_t component = 0;      // of a scalar
  std::array<uint32_t, 4> rows{};
};

using VsRegisterTable = OwnedArray<VertexShaderRegisterEntry>;

struct CompiledVertexShader {
  // Set and read by the storage and upload code.
  bool resident = false;
  uint32_t codeStart = 0;
  uint32_t codeEnd = 0;
  uint32_t constantBase = 0;

  uint32_t lastPositionWrite = 0;  // 0 when there is none
  uint32_t lastInputRead = 0;      // 0 when there is none

  uint32_t instructionCount = 0;
  OwnedArray<VertexEngineInstruction> code;  // its size is the capacity

  VsRegisterTable inputRegisters;
  VsRegisterTable temporaries;
  VsRegisterTable constants;

  // The state-bound variants that are read.
  bool usesPosition = false;
  bool usesNormal = false;
  std::array<bool, kVsTexCoordSlots> usesTexCoord{};
  std::array<bool, kVsColorSlots> usesColorSlot{};
  bool usesFogCoord = false;
  bool usesWeight = false;
  bool usesFrontShininess = false;
  bool usesBackShininess = false;

  // The outputs that are written.
  bool writesPosition = false;
  bool writesColor0 = false;
  bool writesColor1 = false;
  bool writesBackColor0 = false;  // and enabled
  bool writesBackColor1 = false;
  std::array<uint8_t, kVsTexCoordSlots> texCoordWriteMask{};  // x in bit 0
  bool writesFog = false;
  bool writesPointSize = false;  // and enabled
  bool fogInColor1W = false;
  // Of a vertex program, whatever the enables.
  bool programWritesPointSize = false;
  bool programWritesBackColors = false;

  uint32_t variantKey = 0;

  uint32_t constantRegistersUsed = 0;

  uint32_t positionInputRegister = 0;
  uint32_t normalInputRegister = 0;
  std::array<uint32_t, kVsTexCoordSlots> texCoordInputRegister{};
  std::array<uint32_t, kVsColorSlots> colorSlotInputRegister{};
  uint32_t packedScalarInputRegister = 0;  // y, z and w: the fog coordinate and the front and back shininess
  uint32_t weightInputRegister = 0;
  uint32_t inputRegisterCount = 0;

  uint32_t positionOutput = 0;
  uint32_t color0Output = 0;
  uint32_t color1Output = 0;  // with the fog in its w
  uint32_t backColor0Output = 0;
  uint32_t backColor1Output = 0;
  uint32_t pointSizeOutput = 0;
  std::array<uint32_t, kVsTexCoordSlots> texCoordOutput{};

  // Symbol indices, in symbol order: invariants not bound to GL state and local constants, and the bound invariants.
  OwnedArray<uint32_t> constantSymbols;
  OwnedArray<uint32_t> stateInvariantSymbols;
  OwnedArray<Vec4> constantShadow;  // one for each constant register given out

  uint32_t stateDependencyMask = 0;  // DirtyBitA
  uint32_t inputRouteMask = 0;

  // Set by the upload code.
  uint32_t streamControl = 0;
  uint32_t outputMask = 0;
  uint32_t texCoordFormat = 0;
  std::array<uint32_t, 8> inputRoutes{};
  std::array<uint32_t, 8> inputSwizzles{};
  uint32_t inputRouteCount = 0;
  uint32_t immediateVertexDwords = 0;
  uint32_t outputCount = 0;

  uint32_t temporariesUsed = 0;

  bool inVariantCache = false;
  bool needsRecompile = false;
  CompiledVertexShader* nextVariant = nullptr;
};

// The engine's memories, as the data port addresses them: code first (its end is in engine_limits.h), constants above
// it.
inline constexpr uint32_t VS_CONSTANT_ADDRESS_BASE = 512;
inline constexpr uint32_t VS_CONSTANT_ADDRESS_LIMIT = VS_CONSTANT_ADDRESS_BASE + G3_VS_MAX_CONSTANTS;

// Where the next code and constants of a context go.
struct VsPlacementCounters {
  uint32_t nextInstruction = 0;
  uint32_t nextConstant = VS_CONSTANT_ADDRESS_BASE;
};

// The compiled forms of one shader in one context: the one in use, and the variant cache.
struct VertexShaderVariantSet : CompiledVertexForm {
  static constexpr uint32_t kBuckets = 32;

  CompiledVertexShader* current = nullptr;  // never null once the set exists
  std::array<CompiledVertexShader*, kBuckets> buckets{};
  uint32_t variantCount = 0;  // ever cached
};

}  // namespace zrv::gl
