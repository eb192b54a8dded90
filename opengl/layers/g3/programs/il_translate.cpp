// One IL instruction of a fragment shader into texture words and ALU slots, with the node bookkeeping.
#include "opengl/layers/g3/programs/il_translate.h"

#include <algorithm>

#include "opengl/layers/g3/programs/il_shader_finish.h"

namespace zrv::gl {

using namespace g3il;

namespace {

constexpr uint32_t kTexLimit = 30;  // texture instructions a shader may hold

// Operations whose result is one value in every component.
constexpr uint32_t kReplicated[] = {g3il::IL_COS,
                                    g3il::IL_DIST,
                                    g3il::IL_DP2ADD,
                                    g3il::IL_DP3,
                                    g3il::IL_DP4,
                                    g3il::IL_EXP,
                                    g3il::IL_EX2,
                                    g3il::IL_EX2_ALT,
                                    g3il::IL_LEN,
                                    g3il::IL_LN,
                                    g3il::IL_LG2,
                                    g3il::IL_LG2_ALT,
                                    g3il::IL_REDUCE_PI,
                                    g3il::IL_POW,
                                    g3il::IL_RCP,
                                    g3il::IL_RSQ,
                                    g3il::IL_SIN,
                                    g3il::IL_SQRT,
                                    g3il::IL_TAN,
                                    2,
                                    4,
                                    5,
                                    22};

bool IsTexture(uint32_t opcode) { return opcode == g3il::IL_KIL || opcode == g3il::IL_TEX || opcode == g3il::IL_TXB; }

uint32_t Unit(const IlDecodeState& decode) { return IlSampleUnitField::Get(decode.opcodeToken); }

// Registers from 32 up have no bit in the sets and go untracked; shifting by that much would be
// undefined.
uint32_t Bit(uint32_t reg) { return reg < 32 ? 1u << reg : 0; }

// A write mask entry is 0 for a component left alone, 1 for the instruction's result, 2 for the
// constant zero and 3 for the constant one.
bool AnyXyz(const std::array<uint32_t, 4>& mask, uint32_t entry) {
  return mask[0] == entry || mask[1] == entry || mask[2] == entry;
}

// A move of constants into `dest`: where `entry` holds in x, y, z, and in w when `w` is set.
uint32_t ConstantMove(IlEmitState& emit, const IlDecodeState& decode, uint32_t dest,
                      const std::array<uint32_t, 4>& mask, uint32_t entry, bool w, uint32_t rgbSelector,
                      uint32_t alphaSelector) {
  IlAluInstruction move;
  move.opcode = g3il::IL_MOV;
  move.dest = dest;
  for (uint32_t c = 0; c < 3; ++c) move.writeMask[c] = mask[c] == entry ? 1 : 0;
  move.writeMask[3] = w ? 1 : 0;
  move.operandCount = 1;
  // The constants come from the selectors, with alpha choosing its own, so one move can write 0 to
  // y and 1 to w.
  move.operands[0].swizzle = {rgbSelector, rgbSelector, rgbSelector, alphaSelector};
  return G3EncodeAluInstruction(emit, decode, move);
}

// The moves of G3WriteConstantComponents, at the current slot.
uint32_t WriteConstants(IlEmitState& emit, const IlDecodeState& decode, uint32_t dest,
                        const std::array<uint32_t, 4>& mask) {
  const bool wConstant = mask[3] == 2 || mask[3] == 3;
  const uint32_t wSelector = mask[3] == 3 ? kIlSelectOne : kIlSelectZero;
  bool wDone = false;
  // w joins the first move that is needed anyway. For the mask {1, 2, 3, 3} this move writes y = 0
  // and w = 1, and the next writes z = 1 alone.
  if (AnyXyz(mask, 2)) {
    if (const uint32_t r = ConstantMove(emit, decode, dest, mask, 2, wConstant, kIlSelectZero, wSelector)) return r;
    wDone = wConstant;
  }
  if (AnyXyz(mask, 3)) {
    if (const uint32_t r = ConstantMove(emit, decode, dest, mask, 3, wConstant && !wDone, kIlSelectOne, wSelector)) {
      return r;
    }
    wDone = wDone || wConstant;
  }
  // An entry that no component holds: the move writes w alone.
  constexpr uint32_t kNoEntry = 0xFF;
  if (wConstant && !wDone) return ConstantMove(emit, decode, dest, mask, kNoEntry, true, kIlSelectZero, wSelector);
  return kIlSuccess;
}

// The slots that WriteConstants writes.
uint32_t ConstantMoveCount(const std::array<uint32_t, 4>& mask) {
  // Has to agree with WriteConstants, because MoveResult opens this many slots before the moves
  // are written. {1, 2, 3, 3} gives 2, and {1, 1, 1, 3} gives 1 for w by itself.
  const bool wConstant = mask[3] == 2 || mask[3] == 3;
  const bool twos = AnyXyz(mask, 2), threes = AnyXyz(mask, 3);
  return (twos ? 1 : 0) + (threes ? 1 : 0) + (wConstant && !twos && !threes ? 1 : 0);
}

// Closes the current node and opens the next. On an error the bookkeeping stays as it was, and the
// caller has to look at decode.result.
void BeginNode(IlDecodeState& decode, IlEmitState& emit) {
  if (emit.nodeCount >= kPixelNodes) {
    decode.result = kIlResourcesExceeded;
    return;
  }
  // A node does not stay without arithmetic: a move with an empty write mask fills it and changes
  // no register.
  if (emit.aluCount == emit.nodeAluStart) {
    IlAluInstruction keep;
    keep.opcode = g3il::IL_MOV;
    keep.dest = kIlColorRegister;
    keep.writeMask = {0, 0, 0, 0};
    keep.operandCount = 1;
    keep.operands[0].reg = kIlColorRegister;
    if (const uint32_t r = G3EncodeAluInstruction(emit, decode, keep)) {
      decode.result = r;
      return;
    }
  }
  // The counts are taken from the old start marks, so they must be stored before the marks move on
  // below.
  emit.nodeTexCount[emit.nodeCount - 1] = emit.texCount - emit.nodeTexStart;
  emit.nodeAluCount[emit.nodeCount - 1] = emit.aluCount - emit.nodeAluStart;
  ++emit.nodeCount;
  // Whatever earlier nodes wrote or read is finished before this node's texture instructions, so
  // it no longer forces a split.
  emit.writtenSet = emit.touchedSet = 0;
  emit.positionPending = false;
  // The texture temporaries are used up within their node, so their numbering can start over.
  emit.nextTexTemp = emit.firstTexTemp;
  emit.nodeTexStart = emit.texCount;
  emit.nodeAluStart = emit.aluCount;
}

// The node's texture instructions run before its arithmetic: a destination that the arithmetic already used, a
// temporary or an output, needs a node of its own, or the older value would win. The position is converted by the
// ALU part of the node it was in at the start: a sample at it must come later.
bool NeedsNodeOfItsOwn(const IlDecodeState& decode, const IlEmitState& emit, uint32_t dest, uint32_t coordinateReg) {
  const IlSourceOperand& coordinate = decode.sources[0];
  // An earlier read of the destination matters as much as a write, since the sample would run
  // first and replace the value that was to be read. For the coordinate only a write matters,
  // hence the two sets. A kill has no destination.
  const bool destWritten = decode.opcode != g3il::IL_KIL && (emit.touchedSet & Bit(dest)) != 0;
  const bool position = coordinate.type == IL_REG_POSITION || coordinate.type == IL_REG_POSITION_ALT;
  return (position && (emit.nodeCount == 1 || emit.positionPending)) ||
         (coordinate.type == IL_REG_TEMP && (emit.writtenSet & Bit(coordinateReg)) != 0) || destWritten;
}

// Whether the texture word can read the coordinate as it stands. A kill honours the range modifiers and negations of
// its coordinate too: the texture word carries none, so they are prepared like any other modifier.
bool PlainCoordinate(const IlDecodeState& decode) {
  const IlSourceOperand& coordinate = decode.sources[0];
  const bool kill = decode.opcode == g3il::IL_KIL;
  // For samples G3HasNoDivideModifier also rules out range modifiers, absolute value and negation.
  // It does not for a kill, which is why the last condition tests those separately. A kill also
  // ignores the rectangle flag, having no unit to sample.
  return G3IsIdentitySwizzle(decode, 0) && !coordinate.absolute && !coordinate.sign &&
         G3HasNoDivideModifier(decode, 0) && coordinate.type != IL_REG_CONSTANT &&
         (kill || !decode.rectangle[Unit(decode)]) &&
         (!kill || (G3HasNoRangeModifiers(decode, 0) && G3HasUniformNegate(decode, 0)));
}

// The texture word of the sample or kill; false when the node has no room for it.
bool WriteTextureWord(const IlDecodeState& decode, IlEmitState& emit, uint32_t coordinateReg, uint32_t resultReg) {
  // Tested before anything is changed, so a refusal leaves the record and the count alone.
  if (emit.texCount + 1 > kTexLimit) return false;
  namespace tex = pixel_tex_inst;
  const uint32_t opcode = decode.opcode;
  uint32_t& word = emit.record->texInst[emit.texCount];
  // Bits outside the written fields keep what the record already holds.
  word &= ~tex::kWrittenBits;
  tex::SrcAddr::Set(word, coordinateReg);
  tex::DestAddr::Set(word, opcode == g3il::IL_KIL ? 0 : resultReg);
  tex::Unit::Set(word, opcode == g3il::IL_KIL ? 0 : Unit(decode));
  tex::Op op = tex::Op::kKill;
  if (opcode == g3il::IL_TXB) op = tex::Op::kBias;
  // The divide by w is still set here only if the preparation left it to the texture unit;
  // otherwise it was cleared, and dividing a second time would spoil the coordinate.
  if (opcode == g3il::IL_TEX) op = decode.sources[0].divide == kIlDivideW ? tex::Op::kProjective : tex::Op::kSample;
  tex::Opcode::Set(word, op);
  ++emit.texCount;
  return true;
}

// The result reaches the destination through moves at the start of the node, after its texture instructions.
void MoveResult(IlDecodeState& decode, IlEmitState& emit, uint32_t dest, uint32_t resultTemp) {
  const auto& mask = decode.writeMask;
  const bool anyResult = std::any_of(mask.begin(), mask.end(), [](uint32_t m) { return m == 1; });
  const uint32_t count = (anyResult ? 1 : 0) + ConstantMoveCount(mask);
  const uint32_t end = emit.aluCount;
  // Going ahead of arithmetic already in the node is allowed because NeedsNodeOfItsOwn has opened
  // a new node if that arithmetic touched the destination.
  if (!G3OpenIlNodeSlots(emit, count)) {
    decode.result = kIlResourcesExceeded;
    return;
  }
  emit.touchedSet |= Bit(dest);  // a later sample into it must not run before these moves
  emit.aluCount = emit.nodeAluStart;
  uint32_t result = kIlSuccess;
  if (anyResult) {
    IlAluInstruction move;
    move.opcode = g3il::IL_MOV;
    move.dest = dest;
    for (uint32_t k = 0; k < 4; ++k) move.writeMask[k] = mask[k] == 1 ? 1 : 0;
    // Saturation and scale belong to the sampled result; the constant components are written by
    // separate moves without them.
    move.saturate = decode.saturate;
    move.shift = decode.shift;
    move.operandCount = 1;
    move.operands[0].reg = resultTemp;
    result = G3EncodeAluInstruction(emit, decode, move);
  }
  if (result == kIlSuccess) result = WriteConstants(emit, decode, dest, mask);
  // Steps back behind the arithmetic that was shifted up: with 5 slots before and 2 moves opened,
  // the next free slot is 7 counted from the same start.
  emit.aluCount = end + count;
  decode.result = result;
}

void TranslateTexture(IlDecodeState& decode, IlEmitState& emit, uint32_t dest) {
  const uint32_t c = G3GetIlSourceRegister(decode, 0);
  // Comes before the preparation, which puts its slots in front of the current node. A coordinate
  // computed in the same node would otherwise be read before it is written.
  if (NeedsNodeOfItsOwn(decode, emit, dest, c)) {
    BeginNode(decode, emit);
    if (decode.result != kIlSuccess) return;
  }

  const auto& mask = decode.writeMask;
  // A texture word writes all four components unmodified. A partial mask, a constant component,
  // saturation or a scale needs a temporary and moves.
  const bool direct =
      decode.opcode == g3il::IL_KIL || (!decode.saturate && decode.shift == 0 &&
                                        std::all_of(mask.begin(), mask.end(), [](uint32_t m) { return m == 1; }));
  uint32_t coordinateReg = c;
  uint32_t resultTemp = 0;
  if (PlainCoordinate(decode)) {
    if (!direct) resultTemp = emit.nextTexTemp++;
  } else {
    // One temporary serves for both, since the instruction reads the coordinate before its result
    // replaces it. With a direct result only the coordinate uses it.
    coordinateReg = resultTemp = emit.nextTexTemp++;
    G3PrepareTextureCoordinate(decode, emit, coordinateReg);
    if (decode.result != kIlSuccess) return;
  }
  if (!WriteTextureWord(decode, emit, coordinateReg, direct ? dest : resultTemp)) {
    decode.result = kIlResourcesExceeded;
    return;
  }
  if (!direct) return MoveResult(decode, emit, dest, resultTemp);
  // No ALU slot has written this colour yet. Unless later arithmetic writes every component,
  // G3FinishIlShader adds a move for the rest.
  if (decode.destType == IL_REG_COLOR_OUT) emit.pendingColor = {true, true, true, true};
}

void TranslateAlu(IlDecodeState& decode, IlEmitState& emit, uint32_t dest) {
  IlAluInstruction in;
  in.opcode = decode.opcode;
  in.opcodeToken = decode.opcodeToken;
  in.dest = dest;
  in.saturate = decode.saturate;
  in.shift = decode.shift;
  in.operandCount = decode.operandCount;
  // Only result components are written here; the constant entries 2 and 3 follow through
  // G3WriteConstantComponents.
  for (uint32_t k = 0; k < 4; ++k) in.writeMask[k] = decode.writeMask[k] == 1 ? 1 : 0;

  uint32_t prepared = 0;
  for (uint32_t n = decode.operandCount; n-- > 0;) {
    IlSourceOperand& source = decode.sources[n];
    uint32_t reg = G3GetIlSourceRegister(decode, n);
    // Marks the register that the shader names, before a preparation temporary can take its place
    // below. A later sample into it must not overtake this read.
    if (source.type == IL_REG_TEMP) emit.touchedSet |= Bit(reg);
    // If one of these fails, the ALU argument cannot express the operand. It then goes into a
    // preparation temporary, a different one for each such operand of the instruction.
    if (!G3IsNativeSwizzleForOp(decode, n) || !G3HasNoRangeModifiers(decode, n) || !G3HasNoTextureAbs(decode, n) ||
        !G3HasUniformNegate(decode, n) || !G3HasNoDivideModifier(decode, n) || source.sign) {
      reg = emit.firstPrepTemp + prepared++;
      G3PrepareIlOperand(decode, emit, n, reg);
      if (decode.result != kIlSuccess) return;
    }
    // Works for prepared and unprepared operands alike, as the preparation rewrites the source to
    // what is left to apply. x, y and z agree in sign at this point, so the first stands for all
    // three.
    in.operands[n] = {reg, source.swizzle, source.negate[0], source.negate[3], source.absolute};
  }
  if (decode.destType == IL_REG_TEMP || decode.destType == IL_REG_COLOR_OUT || decode.destType == IL_REG_DEPTH_OUT) {
    emit.touchedSet |= Bit(dest);
  }

  if (const uint32_t r = G3EncodeAluInstruction(emit, decode, in)) {
    decode.result = r;
    return;
  }
  // The constants come after the instruction, which may read its own destination: written first,
  // they would replace a source component before it was used.
  if (!G3IsPlainWriteMask(decode)) {
    G3WriteConstantComponents(decode, emit);
    if (decode.result != kIlSuccess) return;
  }
  if (decode.destType == IL_REG_COLOR_OUT) {
    // Constant entries count as written too. With all four pending, the mask {1, 1, 2, 0} leaves
    // only w to the closing move.
    for (uint32_t k = 0; k < 4; ++k) emit.pendingColor[k] = emit.pendingColor[k] && decode.writeMask[k] == 0;
  }
}

}  // namespace

// A number beyond its register type's table gives register 0 instead of reading past the array.
// The primary colour also gets 0, through the default case.
uint32_t G3GetIlSourceRegister(const IlDecodeState& decode, uint32_t operand) {
  const IlSourceOperand& source = decode.sources[operand];
  const uint32_t number = source.number;
  switch (source.type) {
    case IL_REG_CONSTANT: return number < kIlConstants ? decode.constantRegister[number] : 0;
    case IL_REG_TEMP: return number < kIlTemporaries ? decode.temporaryRegister[number] : 0;
    case IL_REG_TEXCOORD: return number < kIlInputs ? decode.texCoordSlot[number] : 0;
    case IL_REG_INPUT_A: return number < kIlInputs ? decode.inputASlot[number] : 0;
    case IL_REG_INPUT_B: return number < kIlInputs ? decode.inputBSlot[number] : 0;
    case IL_REG_FOG: return decode.fogSlot;
    case IL_REG_POSITION:
    case IL_REG_POSITION_ALT: return decode.positionSlot;
    case IL_REG_SECONDARY_COLOR: return 1;
    default: return 0;
  }
}

uint32_t G3GetIlDestRegister(const IlDecodeState& decode) {
  switch (decode.destType) {
    case IL_REG_TEMP: return decode.destNumber < kIlTemporaries ? decode.temporaryRegister[decode.destNumber] : 0;
    case IL_REG_COLOR_OUT: return kIlColorRegister;
    case IL_REG_DEPTH_OUT: return kIlDepthRegister;
    default: return 0;
  }
}

// Looks at x, y and z only, because alpha has a selector of its own. Accepted are one component in
// all three, xyz, yzx, zxy and wzy; a cross product takes just the first two forms. For yxz the
// preparation needs three moves.
bool G3IsNativeRgbSwizzle(const IlDecodeState& decode, uint32_t operand) {
  const auto& s = decode.sources[operand].swizzle;
  auto is = [&](uint32_t x, uint32_t y, uint32_t z) { return s[0] == x && s[1] == y && s[2] == z; };
  if ((s[0] == s[1] && s[1] == s[2]) || is(kIlSelectX, kIlSelectY, kIlSelectZ)) return true;
  return decode.opcode != g3il::IL_CROSS &&
         (is(kIlSelectY, kIlSelectZ, kIlSelectX) || is(kIlSelectZ, kIlSelectX, kIlSelectY) ||
          is(kIlSelectW, kIlSelectZ, kIlSelectY));
}

bool G3IsIdentitySwizzle(const IlDecodeState& decode, uint32_t operand) {
  const auto& s = decode.sources[operand].swizzle;
  return s[0] == kIlSelectX && s[1] == kIlSelectY && s[2] == kIlSelectZ && s[3] == kIlSelectW;
}

// A texture word has no swizzle, so only the identity counts as native there.
bool G3IsNativeSwizzleForOp(const IlDecodeState& decode, uint32_t operand) {
  return IsTexture(decode.opcode) ? G3IsIdentitySwizzle(decode, operand) : G3IsNativeRgbSwizzle(decode, operand);
}

bool G3HasNoRangeModifiers(const IlDecodeState& decode, uint32_t operand) {
  const IlSourceOperand& s = decode.sources[operand];
  return !s.invert && !s.bias && !s.times2;
}

bool G3HasUniformNegate(const IlDecodeState& decode, uint32_t operand) {
  const auto& n = decode.sources[operand].negate;
  if (IsTexture(decode.opcode)) return !n[0] && !n[1] && !n[2] && !n[3];
  // w is left out because an ALU argument carries the alpha sign separately; MakePlan uses the
  // same rule.
  return n[0] == n[1] && n[1] == n[2];
}

bool G3HasNoTextureAbs(const IlDecodeState& decode, uint32_t operand) {
  return !IsTexture(decode.opcode) || !decode.sources[operand].absolute;
}

bool G3HasNoDivideModifier(const IlDecodeState& decode, uint32_t operand) {
  const IlSourceOperand& s = decode.sources[operand];
  const uint32_t opcode = decode.opcode;
  // Only a TEX can divide by w on its own, as a projective sample. A biased sample, a kill or
  // another divisor needs the divide done beforehand.
  if (s.divide != kIlDivideNone && !(opcode == g3il::IL_TEX && s.divide == kIlDivideW)) return false;
  if (opcode != g3il::IL_TEX && opcode != g3il::IL_TXB) return true;
  // Also false for a sample whose coordinate has another modifier, even without a divide: the word
  // carries none of them, and they must be applied before a projective divide.
  const auto& c = decode.sources[0];
  return !c.invert && !c.bias && !c.times2 && !c.absolute && !c.negate[0] && !c.negate[1] && !c.negate[2] &&
         !c.negate[3];
}

bool G3IsPlainWriteMask(const IlDecodeState& decode) {
  return std::all_of(decode.writeMask.begin(), decode.writeMask.end(), [](uint32_t m) { return m <= 1; });
}

void G3WriteConstantComponents(IlDecodeState& decode, IlEmitState& emit) {
  if (const uint32_t r = WriteConstants(emit, decode, G3GetIlDestRegister(decode), decode.writeMask)) {
    decode.result = r;
  }
}

// Leaves aluCount alone: the caller sets it to nodeAluStart to fill the gap and afterwards to the
// old end plus count. Until then the gap holds the old words.
bool G3OpenIlNodeSlots(IlEmitState& emit, uint32_t count) {
  if (emit.aluCount + count > kIlAluSlotLimit) return false;
  PixelShaderRecord& record = *emit.record;
  for (auto* words : {&record.rgbAddr, &record.alphaAddr, &record.rgbInst, &record.alphaInst}) {
    // The ranges can overlap with the target higher up, so the copy runs from the back. All four
    // arrays move together, since one slot is spread over them.
    std::copy_backward(words->begin() + emit.nodeAluStart, words->begin() + emit.aluCount,
                       words->begin() + emit.aluCount + count);
  }
  return true;
}

void G3TranslateIlInstruction(IlDecodeState& decode, IlEmitState& emit) {
  // Clears the result of the previous instruction, so a caller has to check it after each one.
  decode.result = kIlSuccess;
  // These emit nothing and return before any of the state in emit is touched.
  switch (decode.opcode) {
    case 0:
    case g3il::IL_COMMENT:
    case g3il::IL_DCL_REGISTER:
    case g3il::IL_DCL_SAMPLER:
    case g3il::IL_DEF_LITERAL:
    case g3il::IL_END:
    case g3il::IL_NOP: return;
    default: break;
  }
  if (decode.destType == IL_REG_DEPTH_OUT) {
    if (std::find(std::begin(kReplicated), std::end(kReplicated), decode.opcode) != std::end(kReplicated)) {
      // Depth is taken from w. An operation with one value in every component can write it there
      // directly, so x's mask entry is copied to w. Any other operation leaves depth in x and has
      // G3FinishIlShader copy it; the last write to depth decides which applies.
      decode.writeMask[3] = decode.writeMask[0];
      emit.depthCopy = false;
    } else {
      emit.depthCopy = true;
    }
  }
  const uint32_t dest = G3GetIlDestRegister(decode);
  if (IsTexture(decode.opcode)) {
    TranslateTexture(decode, emit, dest);
  } else {
    TranslateAlu(decode, emit, dest);
  }
  // Covers sampled results as well: a later sample whose coordinate is this temporary gets a new
  // node, since the texture instructions of one node cannot build on each other's results.
  if (decode.result == kIlSuccess && decode.destType == IL_REG_TEMP) emit.writtenSet |= Bit(dest);
}

}  // namespace zrv::gl
