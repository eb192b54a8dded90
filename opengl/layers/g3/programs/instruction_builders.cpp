/*
 * Turns abstract vertex operations into vertex-engine instruction words and appends them to the
 * builder's array. `G3InstallInstructionBuilders` fills a table with one function per operation,
 * each with its opcode fixed at compile time, so a caller supplies just the builder, a destination
 * and the sources. The array grows on demand, and a failed growth shows in `builder.outOfMemory`,
 * as the functions return nothing.
 */
#include "opengl/layers/g3/programs/instruction_builders.h"

#include <algorithm>

#include "opengl/shading/fixed/builder.h"

namespace zrv::gl {
namespace {

// The array's size is its capacity, grown by this many entries at a time; `instructionCount` tells
// how many are in use.
constexpr size_t kGrowthStep = 32;

uint32_t EncodeSource(const VpSource& source) {
  uint32_t word =
      VeSrcType::Encode(source.type) | VeSrcIndex::Encode(source.index) | VeNegateMask::Encode(source.negateMask);
  for (size_t lane : {kX, kY, kZ, kW}) word = VeWithSelect(word, lane, source.selects[lane]);
  return word;
}

// The operand words beyond the operation's own repeat its last source.
template <VeOpcode kOpcode>
void G3BuildInstruction(VertexProgramBuilder& builder, const VpDestination& to, std::span<const VpSource> sources) {
  OwnedArray<VertexEngineInstruction>& code = builder.instructions;
  if (builder.instructionCount == code.size() && !code.Resize(code.size() + kGrowthStep)) {
    // The instruction is dropped and the count stays put, so whoever emits a sequence has to look
    // at this flag afterwards.
    builder.outOfMemory = true;
    return;
  }

  VertexEngineInstruction& instruction = code[builder.instructionCount++];
  instruction.control = VeOpcodeByte::Encode(kOpcode) | VeDstType::Encode(to.type) | VeDstIndex::Encode(to.index) |
                        VeWriteMask::Encode(to.writeMask);
  for (size_t i = 0; i < instruction.sources.size(); ++i) {
    // Sources a and b fill the words as a, b, b. At least one source is required: with none,
    // `size() - 1` would wrap around.
    instruction.sources[i] = EncodeSource(sources[std::min(i, sources.size() - 1)]);
  }
}

// The engine has no move, so it multiplies by one.
void G3BuildVeMove(VertexProgramBuilder& builder, const VpDestination& to, std::span<const VpSource> sources) {
  const VpSource& source = sources.front();
  // Names the source's own register with each lane selecting one, so the move brings in no second
  // register.
  const VpSource one{source.type, source.index, {kVeSelectOne, kVeSelectOne, kVeSelectOne, kVeSelectOne}};
  G3BuildInstruction<VE_MULTIPLY>(builder, to, std::array{source, one});
}

}  // namespace

void G3InstallInstructionBuilders(VertexProgramProcs& procs) {
  procs.PrintVertexProgram = G3PrintVertexProgram;
  // In the order of VpOperation.
  procs.VpBuildInstruction = {
      G3BuildInstruction<VE_DOT_PRODUCT>,
      G3BuildVeMove,
      G3BuildInstruction<VE_MULTIPLY>,
      G3BuildInstruction<VE_ADD>,
      G3BuildInstruction<VE_MULTIPLY_ADD>,
      G3BuildInstruction<VE_MULTIPLYX2_ADD>,
      G3BuildInstruction<VE_MULTIPLY_CLAMP>,
      G3BuildInstruction<VE_MINIMUM>,
      G3BuildInstruction<VE_MAXIMUM>,
      G3BuildInstruction<VE_SET_LT>,
      G3BuildInstruction<VE_SET_GE>,
      G3BuildInstruction<VE_FLT2FIX_DX_RND>,
      G3BuildInstruction<ME_RECIP_FF>,
      G3BuildInstruction<ME_RECIP_SQRT_FF>,
      G3BuildInstruction<ME_EXP_BASE2_FULL_DX>,
      G3BuildInstruction<ME_EXP_BASEE_FF>,
      G3BuildInstruction<ME_POWER_FUNC_FF>,
      G3BuildInstruction<ME_POWER_FUNC_FF_CLAMP_01>,
      G3BuildInstruction<ME_LIGHT_COEFF_DX>,
  };
}

}  // namespace zrv::gl
