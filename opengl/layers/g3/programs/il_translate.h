// The translation of one decoded IL fragment-shader instruction into pixel-shader code: texture words and the nodes
// they begin, operand registers, the preparation of operands that no ALU argument can express, the ALU slots and the
// moves for write-mask entries that ask for 0.0 or 1.0.
#pragma once

#include <cstdint>

#include "opengl/layers/g3/programs/il_alu_encoder.h"

namespace zrv::gl {

// Translates the instruction in `decode` at the emit state's counts; the outcome goes to `decode.result`: kIlSuccess,
// kIlResourcesExceeded when a texture or ALU slot limit is passed, or an encoder's refusal.
void G3TranslateIlInstruction(IlDecodeState& decode, IlEmitState& emit);

// The registers that an operand reads and that the destination writes.
uint32_t G3GetIlSourceRegister(const IlDecodeState& decode, uint32_t operand);
uint32_t G3GetIlDestRegister(const IlDecodeState& decode);

// Tests of the operand at a position, for the instruction in `decode`.
bool G3IsNativeRgbSwizzle(const IlDecodeState& decode, uint32_t operand);
bool G3IsIdentitySwizzle(const IlDecodeState& decode, uint32_t operand);
bool G3IsNativeSwizzleForOp(const IlDecodeState& decode, uint32_t operand);
bool G3HasNoRangeModifiers(const IlDecodeState& decode, uint32_t operand);
bool G3HasUniformNegate(const IlDecodeState& decode, uint32_t operand);
bool G3HasNoTextureAbs(const IlDecodeState& decode, uint32_t operand);
bool G3HasNoDivideModifier(const IlDecodeState& decode, uint32_t operand);
// Every write-mask entry is 0 or 1.
bool G3IsPlainWriteMask(const IlDecodeState& decode);

// Writes the destination's components whose mask entries are 2 (0.0) and 3 (1.0).
void G3WriteConstantComponents(IlDecodeState& decode, IlEmitState& emit);

// Computes the operand at `operand` into temporary `temp` at the current ALU slot, leaving on the operand only what the
// instruction then applies to the temporary (identity swizzle, and its negation and absolute value when uniform).
void G3PrepareIlOperand(IlDecodeState& decode, IlEmitState& emit, uint32_t operand, uint32_t temp);

// Computes the coordinate of a texture instruction into `temp` with slots placed before the current node, so that it
// is ready when the node's texture instructions run.
void G3PrepareTextureCoordinate(IlDecodeState& decode, IlEmitState& emit, uint32_t temp);

// Moves the current node's ALU slots up by `count` and makes them room at the node's first slot. False when the moved
// slots would pass the limit; nothing moves then.
bool G3OpenIlNodeSlots(IlEmitState& emit, uint32_t count);

}  // namespace zrv::gl
