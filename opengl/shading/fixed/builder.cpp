/*
 * Creates and finishes the builder of a vertex program, hands out its temporary registers and
 * supplies the operand handles that emitting code passes around. A builder takes its register
 * codes and limits from its target. Temporaries are tracked lane by lane in one byte per register,
 * and running out is remembered until the builder is finished. The VpValue operators return
 * altered copies, so changing how an operand is read does not touch the register.
 */
#include "opengl/shading/fixed/builder.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/state/generator_state.h"

namespace zrv::gl {
namespace {

// Indexed by VpTarget, so the entries must stand in the order of that enumeration.
constexpr std::array<VpTargetDescriptor, 2> kTargets{{
    {kVeInstructionLimit,
     kVeTemporaryLimit,
     {kVeSrcTemporary, kVeSrcInput, kVeSrcConstant},
     {kVeDstTemporary, kVeDstAddress, kVeDstOutput, kVeDstOutput, kVeDstOutput, kVeDstReplicatedOutput, kVeDstOutput}},
    {.instructionLimit = 1024,
     .temporaryLimit = 256,
     .source = {.temporary = 4, .input = 5, .constant = 1},
     .destination =
         {.temporary = 4, .address = 3, .position = 8, .color = 20, .texCoord = 12, .fog = 11, .pointSize = 6}},
}};

// The position of a character is its select code: 0 to 3 are lanes, 4 is zero and 5 is one. The
// question marks keep the lookup in range for codes 6 and 7 when printing.
constexpr std::string_view kSelectNames = "xyzw01??";

// Not a lane at all when the register is full.
uint32_t LanesWanted(TemporaryKind kind, uint8_t occupied) {
  // Takes the lowest free lane: 0b0011 gives 0b0100, which is z. A full 0b1111 gives 0b10000,
  // which the caller rejects.
  if (kind == TemporaryKind::kScalar) return 1u << std::countr_one(occupied);
  return kind == TemporaryKind::kWhole ? kVpAllLanes : kVpXyzLanes;
}

int PrintRegister(const VpTargetDescriptor& target, std::FILE* stream, uint32_t operand) {
  const uint32_t type = VeSrcType::Get(operand);
  const uint32_t index = VeSrcIndex::Get(operand);
  if (type == target.source.temporary) return std::fprintf(stream, "TRM[%u]", index);
  if (type == target.source.input) return std::fprintf(stream, "IVM[%u]", index);
  if (type != target.source.constant) return std::fprintf(stream, "Unknown Reg Type (%u)", type);
  if (!VeSrcRelative::Get(operand)) return std::fprintf(stream, "CSM[%u]", index);
  return std::fprintf(stream, "CSM[%u + A0.%c]", index, kSelectNames[VeRelativeComponent::Get(operand)]);
}

}  // namespace

// Patterns compose with the selects already there, and a sign moves with its lane. If x is
// negated, "yx01" reads y, -x, 0, 1. The constants 0 and 1 come out positive, and the write mask
// stays.
VpValue VpValue::operator[](const char (&pattern)[5]) const {
  VpValue value = *this;
  value.source.negateMask = 0;
  for (size_t lane : {kX, kY, kZ, kW}) {
    const auto from = static_cast<uint32_t>(kSelectNames.find(pattern[lane]));
    value.source.selects[lane] = from <= kW ? source.selects[from] : from;
    if (HasBit(source.negateMask, from)) value.source.negateMask |= 1u << lane;
  }
  return value;
}

// Writes one lane, and reads that lane in all four places.
VpValue VpValue::Lane(uint32_t lane) const {
  const char name = kSelectNames[lane];
  return Only(1u << lane)[{name, name, name, name}];
}

VpValue VpValue::Only(uint32_t lanes) const { return {source, destinationType, lanes}; }

VpValue VpValue::Negated(uint32_t lanes) const {
  VpValue value = *this;
  // Exclusive or, so negating twice restores the sign.
  value.source.negateMask ^= lanes;
  return value;
}

// Steps to a following register, as for the next row of a matrix, without a range check.
VpValue VpValue::Row(uint32_t row) const {
  VpValue value = *this;
  value.source.index += static_cast<int32_t>(row);
  return value;
}

// Null for an unknown target or when memory runs out. The hook runs last and sees a builder that
// is filled in.
Owned<VertexProgramBuilder> ProgCreateVertexProgramBuilder(GlContext& ctx, VpTarget target, bool oneOverW) {
  if (target >= kTargets.size()) return nullptr;
  Owned<VertexProgramBuilder> builder = MakeOwned<VertexProgramBuilder>();
  if (!builder) return nullptr;

  builder->context = &ctx;
  builder->target = target;
  builder->descriptor = kTargets[target];
  builder->oneOverW = oneOverW;
  CallIfSet(ctx.fixedFunction->procs.VpBuilderCreated, ctx, *builder);
  return builder;
}

VpResult ProgFinishVertexProgramBuilder(VertexProgramBuilder& builder) {
  // The context is detached here, so a builder can be finished only once.
  GlContext& ctx = *std::exchange(builder.context, nullptr);
  CallIfSet(ctx.fixedFunction->procs.VpBuilderFinished, ctx, builder);
  // Checked after the hook, so instructions added there count too. Only the vertex engine has its
  // length checked here.
  if (builder.target == VP_TARGET_VERTEX_ENGINE && builder.instructionCount > builder.descriptor.instructionLimit) {
    return VPB_ERR_TOO_LONG;
  }
  return builder.outOfTemporaries || builder.outOfMemory ? VPB_ERR_NO_TEMPORARY : VPB_OK;
}

// First fit: the lowest register whose wanted lanes are free. A scalar can thus take the w that a
// three-component vector left over. On failure the value stays empty.
VpResult ProgAllocTemporary(VertexProgramBuilder& builder, TemporaryKind kind, VpValue& value) {
  value = {};
  if (kind > TemporaryKind::kScalar) return VPB_ERR_INVALID;

  const VpTargetDescriptor& target = builder.descriptor;
  for (uint32_t index = 0; index < std::min<size_t>(target.temporaryLimit, builder.occupied.size()); ++index) {
    uint8_t& occupied = builder.occupied[index];
    const uint32_t lanes = LanesWanted(kind, occupied);
    if (lanes > kVpAllLanes || (lanes & occupied)) continue;

    occupied |= lanes;
    // A high-water mark, which releasing does not lower.
    builder.temporariesUsed = std::max(builder.temporariesUsed, index + 1);
    value = {{target.source.temporary, static_cast<int32_t>(index)}, target.destination.temporary, lanes};
    // Reading w as 0 keeps whatever else lives in that lane out of four-component products.
    if (kind == TemporaryKind::kVector3) value = value["xyz0"];
    if (kind == TemporaryKind::kScalar) value = value.Lane(std::countr_zero(lanes));
    return VPB_OK;
  }
  // Stays set, so finishing reports the failure even if the caller ignored it here.
  builder.outOfTemporaries = true;
  return VPB_ERR_NO_TEMPORARY;
}

// Frees the lanes of the write mask, so it needs the handle as it was allocated; one narrowed by
// Only would free just part.
void ProgReleaseTemporary(VertexProgramBuilder& builder, const VpValue& value) {
  if (value.IsPresent()) builder.occupied[value.source.index] &= ~value.writeMask;
}

// Prints for example TRM[3].x(-y)z1 and returns the number of characters.
int ProgPrintVertexOperand(const VertexProgramBuilder& builder, std::FILE* stream, uint32_t operand) {
  int printed = PrintRegister(builder.descriptor, stream, operand);
  printed += std::fprintf(stream, ".");
  for (size_t lane : {kX, kY, kZ, kW}) {
    const bool negated = HasBit(VeNegateMask::Get(operand), lane);
    printed += std::fprintf(stream, negated ? "(-%c)" : "%c", kSelectNames[VeSelect(operand, lane)]);
  }
  return printed;
}

}  // namespace zrv::gl
