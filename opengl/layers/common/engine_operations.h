// The operations of the vertex engine that the second and third generations have, as the processor runs them when
// it interprets an engine program: by opcode, each in double precision and rounded once a lane.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/shading/fixed/engine_instruction.h"

namespace zrv::gl {

using VsVector = std::array<float, 4>;

// The operations, each from the three operands that an instruction's source words name into all four lanes of the
// result.
using VsOperation = void (*)(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpDotProduct(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpMultiply(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpAdd(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpMultiplyAdd(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpDistance(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpFraction(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpMaximum(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpMin(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpSetGreaterEqual(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpSetLessThan(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpDoubleMulAdd(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpMultiplyClamp(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpFloor(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpRound(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpExpPartial(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpLogParts(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpExp(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpLighting(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpPower(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpRecipW(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpRecipX(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpRecipSqrtW(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpRecipSqrtX(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpMulXY(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpExp2W(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpLog2(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);
void VsOpNone(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c);

// By opcode; null where the engine has no such operation.
inline constexpr uint32_t kVsOpcodes = MACRO_2CLK_MADD + 1;
extern const std::array<VsOperation, kVsOpcodes> kVsOperations;

}  // namespace zrv::gl
