// A vertex program under construction: its register maps, its temporaries and the code that the layer has encoded.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "opengl/base/allocation.h"
#include "opengl/shading/fixed/constants.h"
#include "opengl/shading/fixed/engine_instruction.h"
#include "opengl/state/generator_state.h"

namespace zrv::gl {

enum VpTarget : uint32_t { VP_TARGET_VERTEX_ENGINE, VP_TARGET_IL };

enum VpResult : uint32_t {
  VPB_OK,
  VPB_ERR_NO_BUILDER,
  VPB_ERR_UNASSIGNED,
  VPB_ERR_RANGE,
  VPB_ERR_INVALID,
  VPB_ERR_TOO_LONG = 6,
  VPB_ERR_NO_TEMPORARY,
};

// The limits of a target, and its codes for the register files.
struct VpTargetDescriptor {
  uint32_t instructionLimit;
  uint32_t temporaryLimit;
  struct {
    uint32_t temporary, input, constant;
  } source;
  struct {
    uint32_t temporary, address, position, color, texCoord, fog, pointSize;
  } destination;
};

// Selects are those of the vertex engine. In masks, x is the lowest bit.
using VpSelects = std::array<uint32_t, 4>;
inline constexpr VpSelects kVpStraight{kX, kY, kZ, kW};
inline constexpr uint32_t kVpAllLanes = 0b1111;
inline constexpr uint32_t kVpXyzLanes = 0b0111;

struct VpDestination {
  uint32_t type = 0;
  int32_t index = kVpAbsent;
  uint32_t writeMask = kVpAllLanes;
};

struct VpSource {
  uint32_t type = 0;
  int32_t index = kVpAbsent;
  VpSelects selects = kVpStraight;
  uint32_t negateMask = 0;
};

// Some components of a register, as an instruction writes them and as one reads them.
struct VpValue {
  VpSource source;
  uint32_t destinationType = 0;
  uint32_t writeMask = 0;

  bool IsPresent() const { return source.index != kVpAbsent; }
  VpDestination Destination() const { return {destinationType, source.index, writeMask}; }

  // Rearranges what is read, by a pattern such as "xyz0".
  VpValue operator[](const char (&pattern)[5]) const;
  VpValue Lane(uint32_t lane) const;   // that one alone is written, and it is read in all four
  VpValue Only(uint32_t lanes) const;  // only these are written
  VpValue Negated(uint32_t lanes) const;
  VpValue operator-() const { return Negated(kVpAllLanes); }
  VpValue Row(uint32_t row) const;  // of a matrix that starts here
};

enum class TemporaryKind : uint32_t { kWhole, kVector3, kScalar };

struct VpOutputMap {
  int32_t position = kVpAbsent;
  int32_t pointSize = kVpAbsent;
  int32_t fog = kVpAbsent;
  std::array<int32_t, kVpColorOutputs> colors = AbsentRegisters<kVpColorOutputs>();
  std::array<int32_t, kTextureCoordSlots> texCoords = AbsentRegisters<kTextureCoordSlots>();
};

// What one stage computes for others. Each keeps its register to the end of the program.
struct VpSharedValues {
  VpValue eyePosition;
  VpValue eyeDirection;
  VpValue eyeNormal;
  VpValue rescaledNormal;
  VpValue normalizedNormal;
  VpValue reflection;
  VpValue sphereMap;
  VpValue weights;
  VpValue fogFactor;
  VpValue oneOverW;

  struct Side {
    VpValue color;
    VpValue specular;
    VpValue materialAmbient;
    bool specularWritten = false;
  };
  PerFace<Side> sides{};
};

struct VertexProgramBuilder {
  std::span<VertexEngineInstruction> Code() const { return instructions.Span().first(instructionCount); }

  GlContext* context = nullptr;  // until the program is finished; afterwards any context may use it
  VpTarget target = VP_TARGET_VERTEX_ENGINE;
  VpTargetDescriptor descriptor{};
  bool oneOverW = false;  // texture coordinates are divided by the clip-space w

  VpInputMap inputs;
  VpOutputMap outputs;
  ConstantMap constants = AbsentRegisters<kConstantSlots>();
  VpSharedValues values;
  bool fogCoordCopied = false;

  std::array<uint8_t, kVeTemporaryLimit> occupied{};  // a mask of lanes for each temporary
  uint32_t temporariesUsed = 0;

  // Either leaves the program incomplete.
  bool outOfTemporaries = false;
  bool outOfMemory = false;

  // Written by the layer's builders. The size of an array is its capacity.
  OwnedArray<VertexEngineInstruction> instructions;
  uint32_t instructionCount = 0;
  OwnedArray<uint32_t> ilTokens;
  uint32_t ilTokenCount = 0;
  uint32_t ilProgramHandle = 0;

  // Code that the layer keeps with the program.
  uint32_t uploadStamp = 0;
  bool resident = false;
  OwnedArray<VertexEngineInstruction> residentCode;
};

// Null for an unknown target and for want of memory.
Owned<VertexProgramBuilder> ProgCreateVertexProgramBuilder(GlContext& ctx, VpTarget target, bool oneOverW);

// VPB_ERR_NO_TEMPORARY also stands for a lack of memory.
VpResult ProgFinishVertexProgramBuilder(VertexProgramBuilder& builder);

// First fit. On failure `value` is absent.
VpResult ProgAllocTemporary(VertexProgramBuilder& builder, TemporaryKind kind, VpValue& value);
void ProgReleaseTemporary(VertexProgramBuilder& builder, const VpValue& value);

// Prints a vertex-engine operand word and answers the number of characters.
int ProgPrintVertexOperand(const VertexProgramBuilder& builder, std::FILE* stream, uint32_t operand);

}  // namespace zrv::gl
