// Closing an IL fragment shader: output moves, node counts and output marks, and its constants in fp24.
#include "opengl/layers/g3/programs/il_shader_finish.h"

namespace zrv::gl {

namespace {

// A move of `reg` into itself, or of its x into its w.
uint32_t Move(IlEmitState& emit, const IlDecodeState& decode, uint32_t reg, const std::array<uint32_t, 4>& mask,
              const std::array<uint32_t, 4>& swizzle) {
  IlAluInstruction move;
  move.opcode = g3il::IL_MOV;
  move.dest = reg;
  move.writeMask = mask;
  move.operandCount = 1;
  move.operands[0].reg = reg;
  move.operands[0].swizzle = swizzle;
  return G3EncodeAluInstruction(emit, decode, move);
}

}  // namespace

uint32_t G3FinishIlShader(IlEmitState& emit, const IlDecodeState& decode) {
  constexpr std::array<uint32_t, 4> kIdentity{0, 1, 2, 3};
  // These components were last written by a texture instruction, and only an ALU slot can be
  // marked as writing an output. Moving the register into itself supplies that slot without
  // changing the value.
  const auto& pending = emit.pendingColor;
  if (pending[0] || pending[1] || pending[2] || pending[3]) {
    const std::array<uint32_t, 4> mask{pending[0] ? 1u : 0u, pending[1] ? 1u : 0u, pending[2] ? 1u : 0u,
                                       pending[3] ? 1u : 0u};
    if (const uint32_t result = Move(emit, decode, kIlColorRegister, mask, kIdentity)) return result;
  }
  // The depth result lies in x here, while the slot that outputs it works on w.
  if (emit.depthCopy) {
    if (const uint32_t result = Move(emit, decode, kIlDepthRegister, {0, 0, 0, 1}, {0, 0, 0, 0})) return result;
  }
  if (emit.aluCount == emit.nodeAluStart) {
    if (const uint32_t result = Move(emit, decode, kIlColorRegister, {0, 0, 0, 0}, kIdentity)) return result;
  }

  PixelShaderRecord& record = *emit.record;
  const uint32_t nodes = emit.nodeCount;
  // BeginNode stores a node's counts when the next one opens, so the last node's are still open
  // here, and the moves above belong to them.
  emit.nodeTexCount[nodes - 1] = emit.texCount - emit.nodeTexStart;
  emit.nodeAluCount[nodes - 1] = emit.aluCount - emit.nodeAluStart;
  // ALU counts of 4, 6 and 2 in execution order are stored as 2, 6 and 4.
  for (uint32_t k = 1; k <= nodes; ++k) {
    record.aluCount[nodes - k] = emit.nodeAluCount[k - 1];
    record.texCount[nodes - k] = emit.nodeTexCount[k - 1];
  }
  record.nodeCount = nodes;

  // The last writer of each output component is the slot that outputs it: visit the slots from the last executed.
  record.outputFlags = 0;
  // Passed on by reference; the walk stops as soon as no component is left to claim.
  uint32_t claims = output_claims::kEvery;
  uint32_t end = emit.aluCount;
  for (uint32_t element = 0; element < nodes && claims != 0; ++element) {
    const uint32_t start = end - record.aluCount[element];
    // The test comes before the decrement, so the body sees end - 1 down to start and the unsigned
    // counter is safe to use with a start of 0.
    for (uint32_t slot = end; slot-- > start;) {
      G3MarkOutputSlot(record, slot, element, kIlColorRegister, kIlDepthRegister, claims);
      if (claims == 0) break;
    }
    end = start;
  }
  return kIlSuccess;
}

void G3LoadIlInternalConstants(const IlDecodeState& decode, IlEmitState& emit) {
  PixelShaderRecord& record = *emit.record;
  auto store = [&](uint32_t reg, const std::array<uint32_t, 4>& value) {
    // Strips the bit that marks a constant register, leaving the index into the record's arrays.
    const uint32_t j = (reg - kPixelConstantBit) % kPixelConstants;
    record.constRed[j] = G3FloatToFp24(value[0]);
    record.constGreen[j] = G3FloatToFp24(value[1]);
    record.constBlue[j] = G3FloatToFp24(value[2]);
    record.constAlpha[j] = G3FloatToFp24(value[3]);
    record.constantMask |= 1u << j;
  };
  // Starts empty, so the mask ends up naming just the constants stored below.
  record.constantMask = 0;
  const std::array<uint32_t, 3> internal{emit.k1, emit.k2, emit.k3};
  for (uint32_t k = 0; k < internal.size(); ++k) {
    if (decode.usesInternalConstant[k]) store(internal[k], kIlInternalConstants[k]);
  }
  for (const IlLiteral& literal : decode.literals) {
    if (literal.defined) store(literal.reg, literal.value);
  }
}

}  // namespace zrv::gl
