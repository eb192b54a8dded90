// The second generation's compiled form of a vertex shader, for one context, and the registers that its symbols got.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/shading/fixed/engine_instruction.h"
#include "opengl/shading/vshader/table.h"

namespace zrv::gl {

// The engine's limits; a shader beyond them runs in the interpreter.
inline constexpr uint32_t kG2NativeLimit = 128;
inline constexpr uint32_t kG2TemporarySlots = 12;
inline constexpr uint32_t kG2InputSlots = 16;
inline constexpr uint32_t kG2ConstantSlots = 192;
inline constexpr uint32_t kG2VectorVariants = 11;
inline constexpr uint32_t kG2ScalarVariants = 8;
inline constexpr uint32_t kG2MapGrowth = 16;          // slots, for each of the three maps
inline constexpr uint32_t kG2InstructionGrowth = 16;  // instructions

// The destination files of the opcode word.
enum G2DestinationFile : uint32_t {
  G2_DST_TEMPORARY = 0,
  G2_DST_ADDRESS = 3,
  G2_DST_POSITION = 4,
  G2_DST_COLOR = 5,  // front primary, front secondary, back primary, back secondary
  G2_DST_TEXCOORD = 6,
  G2_DST_FOG = 7,
  G2_DST_POINT_SIZE = 8,
};

// The outputs that a program writes, in the order of outputWritten.
enum G2Output : uint32_t {
  G2_OUT_POSITION,
  G2_OUT_COLOR0,
  G2_OUT_COLOR1,
  G2_OUT_BACK_COLOR0,
  G2_OUT_BACK_COLOR1,
  G2_OUT_TEXCOORD0,
  G2_OUT_FOG = G2_OUT_TEXCOORD0 + 6,
  G2_OUT_POINT_SIZE,
  kG2Outputs,
};

// The engine inputs that a program reads, in the order of inputRead.
enum G2InputRead : uint32_t {
  G2_READ_POSITION,
  G2_READ_NORMAL,
  G2_READ_TEXCOORD0,  // inputs 6 to 11
  G2_READ_INPUT2 = G2_READ_TEXCOORD0 + 6,
  G2_READ_INPUT3,
  G2_READ_INPUT4,
  G2_READ_INPUT5,
  G2_READ_BACK_EMISSION,  // input 11
  G2_READ_INPUT12,
  G2_READ_INPUT13,
  G2_READ_INPUT14,
  G2_READ_FOG_COORD,  // input 15 y
  G2_READ_WEIGHT,     // input 12
  G2_READ_INPUT15Z,
  G2_READ_INPUT15W,
  kG2InputReads,
};

// A symbol's registers. A matrix has one for each row, and each row of a variant its own value header.
struct G2VsRegisterRecord {
  uint32_t Register(uint32_t row = 0) const { return registers[row]; }

  std::array<uint32_t, 4> headers{};  // the register write that carries a variant's value
  std::array<uint32_t, 4> registers{};
  uint32_t component = 0;  // of a scalar
};

inline G2VsRegisterRecord* RegistersOf(const VsSymbol& symbol) {
  return static_cast<G2VsRegisterRecord*>(symbol.layerData);
}

struct G2VsRegisterSlot {
  std::array<float, 4> value{};  // a variant's, on the software path
  bool inUse = false;
  uint32_t componentCount = 0;        // 4 for a whole register
  std::array<GLuint, 4> symbolIds{};  // the local in each component of a temporary; 0 for a scratch one
};

struct G2CompiledVertexShader {
  bool resident = false;
  uint32_t programStart = 0;
  uint32_t positionInstruction = 0;  // the last that writes the position
  uint32_t programEnd = 0;
  uint32_t constantBase = 0;

  uint32_t instructionCount = 0;
  OwnedArray<VertexEngineInstruction> instructions;  // its size is the capacity

  OwnedArray<G2VsRegisterSlot> inputMap;
  std::array<bool, kG2ScalarVariants> scalarInputUsed{};
  std::array<bool, kG2InputReads> inputRead{};
  std::array<bool, kG2Outputs> outputWritten{};
  bool writesBackColour = false;
  uint32_t twoSidedVariant = 0;

  OwnedArray<G2VsRegisterSlot> temporaryMap;
  OwnedArray<G2VsRegisterSlot> constantMap;
  uint32_t constantVectorCount = 0;

  OwnedArray<uint32_t> constantSymbols;  // unbound invariants and local constants, by index in the shader's list
  uint32_t constantSymbolCount = 0;
  OwnedArray<uint32_t> boundInvariants;
  uint32_t boundInvariantCount = 0;
  OwnedArray<std::array<float, 4>> constantBuffer;  // one for each constant register
  Flags<DirtyBitA> stateDependencies;

  // With the layer's position analysis: the native instructions that write the position, and whether they are the
  // combined matrix times the current vertex.
  OwnedArray<VertexEngineInstruction> positionInstructions;
  uint32_t positionInstructionCount = 0;
  bool positionIsMvpTimesVertex = false;

  std::array<uint32_t, 8> routing{};  // W0 to W7
  uint32_t immediateVertexSize = 0;

  bool cached = false;
  bool needsRecompile = false;
  G2CompiledVertexShader* next = nullptr;
};

// One for each shader and context, in its compiledSlots entry: records for the two-sided state off and on.
struct G2CompiledShaderCache : CompiledVertexForm {
  G2CompiledVertexShader* current = nullptr;
  std::array<G2CompiledVertexShader*, 2> lists{};  // by twoSidedVariant
  uint32_t cachedCount = 0;
};

inline G2CompiledShaderCache* G2CacheOf(const GlContext& ctx, const VertexShaderRecord& shader) {
  return CompiledFormOf<G2CompiledShaderCache>(ctx, shader);
}
inline G2CompiledVertexShader* G2CurrentCompiled(const GlContext& ctx, const VertexShaderRecord& shader) {
  G2CompiledShaderCache* cache = G2CacheOf(ctx, shader);
  return cache ? cache->current : nullptr;
}

// Null without memory.
[[nodiscard]] G2CompiledVertexShader* G2NewCompiledVertexShader();
void G2FreeCompiledVertexShader(G2CompiledVertexShader* record);

}  // namespace zrv::gl
