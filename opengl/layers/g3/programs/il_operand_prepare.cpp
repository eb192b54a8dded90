// Operands that no ALU argument expresses, computed into a temporary first: the swizzle, the range modifiers, the sign,
// the divide, the absolute value and a negation that differs by component.
#include "opengl/layers/g3/programs/il_translate.h"

namespace zrv::gl {

using namespace g3il;

namespace {

// The range modifiers as one pre-subtract, an output scale and a negation.
struct Range {
  // -1 means no pre-subtract; any other value is a Presub code.
  int presub = -1;
  uint32_t scale = 0;
  bool negate = false;
};

Range RangeOf(const IlSourceOperand& s) {
  constexpr int kOneMinusTwice = static_cast<int>(pixel_inst::Presub::kOneMinusTwice0);
  constexpr int kOneMinus = static_cast<int>(pixel_inst::Presub::kOneMinus0);
  constexpr uint32_t kTwice = static_cast<uint32_t>(pixel_inst::Scale::k2);
  constexpr uint32_t kHalf = static_cast<uint32_t>(pixel_inst::Scale::kHalf);
  // A bias goes through 1 - 2x, since x - 0.5 is -(1 - 2x) / 2. For x = 0.75 that is -0.5, halved
  // to -0.25 and negated to 0.25. With invert the negation drops out, and with times2 the halving
  // does.
  if (s.bias) return {kOneMinusTwice, s.times2 ? 0 : kHalf, !s.invert};
  return {s.invert ? kOneMinus : -1, s.times2 ? kTwice : 0, false};
}

// What the preparation of one operand writes.
struct Plan {
  // A copy, so the plan keeps the original modifiers after Consume rewrites the operand.
  IlSourceOperand source;
  uint32_t reg = 0;
  uint32_t temp = 0;
  Range range;
  bool native = false, identity = false;
  // A uniform negation stays on the operand for the reading instruction; a deferred one gets a
  // masked move after the other steps have used the value.
  bool uniformNegate = false, deferNegate = false;
  bool foldAbsolute = false, absoluteMove = false, negateMove = false;
  bool divide = false;
  bool rectangle = false;
  // The register with the unit's scale, counted from firstRectangleConstant;
  // G3PrepareTextureCoordinate fills it in.
  uint32_t rectangleTemp = 0;
};

bool AnyNegate(const IlSourceOperand& s) { return s.negate[0] || s.negate[1] || s.negate[2] || s.negate[3]; }

// Settles the whole sequence before anything is emitted, so that SlotCount can size the gap for a
// texture coordinate in advance.
Plan MakePlan(const IlDecodeState& decode, uint32_t operand, uint32_t temp, bool texture) {
  Plan plan;
  plan.source = decode.sources[operand];
  const IlSourceOperand& s = plan.source;
  plan.reg = G3GetIlSourceRegister(decode, operand);
  plan.temp = temp;
  plan.range = RangeOf(s);
  plan.native = G3IsNativeRgbSwizzle(decode, operand);
  plan.identity = G3IsIdentitySwizzle(decode, operand);
  const bool anyModifier = s.invert || s.bias || s.times2 || s.absolute || AnyNegate(s);
  // A projective sample divides by w itself. Once another modifier has to be applied before the
  // division, the divide is done here as well.
  plan.divide = s.divide != kIlDivideNone &&
                !(texture && decode.opcode == g3il::IL_TEX && s.divide == kIlDivideW && !anyModifier);
  // The texture word carries no negation, so there only none at all counts as uniform. An ALU
  // argument has one sign for rgb and one for alpha, so w may differ.
  plan.uniformNegate = texture ? !AnyNegate(s) : s.negate[0] == s.negate[1] && s.negate[1] == s.negate[2];
  plan.deferNegate =
      !plan.uniformNegate && (plan.native || (plan.range.presub >= 0 && !plan.identity) || s.sign || plan.divide);
  // Single-component moves can each carry their own sign. The absolute value then has to go into
  // the same moves, because -|x| needs it before the sign.
  const bool perComponent = !plan.native && !plan.uniformNegate && !plan.deferNegate;
  plan.foldAbsolute = s.absolute && perComponent;
  plan.absoluteMove = s.absolute && (texture ? !perComponent : plan.deferNegate);
  plan.negateMove = texture ? AnyNegate(s) && !perComponent : plan.deferNegate;
  if (texture && decode.opcode != g3il::IL_KIL) {
    const uint32_t unit = g3il::IlSampleUnitField::Get(decode.opcodeToken);
    plan.rectangle = decode.rectangle[unit];
  }
  return plan;
}

uint32_t SlotCount(const Plan& plan) {
  // Must equal what the emit steps write; G3PrepareTextureCoordinate rejects any difference. The
  // three compares of the sign count as 8 slots. A coordinate swizzled yxzw, divided by z, on a
  // rectangle unit takes 3 + 2 + 1 = 6.
  return (plan.native ? 1 : 3) + (plan.range.presub >= 0 && !plan.identity ? 1 : 0) + (plan.source.sign ? 8 : 0) +
         (plan.divide ? 2 : 0) + (plan.absoluteMove ? 1 : 0) + (plan.negateMove ? 1 : 0) + (plan.rectangle ? 1 : 0);
}

IlAluInstruction Move(uint32_t dest, std::array<uint32_t, 4> mask, IlAluOperand from) {
  IlAluInstruction move;
  move.opcode = g3il::IL_MOV;
  move.dest = dest;
  move.writeMask = mask;
  move.operandCount = 1;
  move.operands[0] = from;
  return move;
}

// Encodes one instruction of the preparation; 0 where it went in, else the encoder's error.
struct Encoder {
  IlEmitState& emit;
  const IlDecodeState& decode;

  uint32_t operator()(const IlAluInstruction& in) const { return G3EncodeAluInstruction(emit, decode, in); }
};

// The temporary whole, as an operand.
IlAluOperand Whole(uint32_t t) { return {t, {0, 1, 2, 3}, false, false, false}; }

// The swizzle, with the range modifiers where one move can carry them.
uint32_t EmitSwizzle(const Plan& plan, const Encoder& encode) {
  const IlSourceOperand& s = plan.source;
  const Range& range = plan.range;
  if (plan.native) {
    IlAluInstruction move = Move(plan.temp, {1, 1, 1, 1}, {plan.reg, s.swizzle, false, false, false});
    if (range.presub < 0) {
      move.shift = range.scale;
    } else if (plan.identity) {
      // The pre-subtract goes into this move only for an identity swizzle; otherwise the move just
      // places the components and EmitRange follows.
      move.presub = range.presub;
      move.shift = range.scale;
      move.operands[0].rgbNegate = move.operands[0].alphaNegate = range.negate;
    }
    return encode(move);
  }
  const bool own = !plan.uniformNegate && !plan.deferNegate;
  for (uint32_t c = 0; c < 3; ++c) {
    const uint32_t from = s.swizzle[c];
    std::array<uint32_t, 4> mask{0, 0, 0, 0};
    mask[c] = 1;
    // w rides along with x, so three moves fill four components.
    if (c == 0) mask[3] = 1;
    IlAluOperand operand{plan.reg, {from, from, from, s.swizzle[3]}, false, false, plan.foldAbsolute};
    if (own) {
      operand.rgbNegate = s.negate[c];
      operand.alphaNegate = s.negate[3];
    }
    IlAluInstruction move = Move(plan.temp, mask, operand);
    // With a pre-subtract the scale has to wait, since 1 - 2x must see the unscaled value.
    if (range.presub < 0) move.shift = range.scale;
    if (const uint32_t r = encode(move)) return r;
  }
  return kIlSuccess;
}

// The range modifiers that the swizzle's moves could not carry.
uint32_t EmitRange(const Plan& plan, const Encoder& encode) {
  const Range& range = plan.range;
  if (range.presub < 0 || plan.identity) return kIlSuccess;
  const uint32_t t = plan.temp;
  IlAluInstruction move = Move(t, {1, 1, 1, 1}, {t, {0, 1, 2, 3}, range.negate, range.negate, false});
  move.presub = range.presub;
  move.shift = range.scale;
  return encode(move);
}

// The sign: 1 above zero, -1 below, 0 at zero.
uint32_t EmitSign(const Plan& plan, const Encoder& encode) {
  if (!plan.source.sign) return kIlSuccess;
  struct Step {
    IlRelation relation;
    uint32_t selector;
    bool negate;
  };
  constexpr Step kSteps[] = {
      {kIlGreater, kIlSelectOne, false}, {kIlLess, kIlSelectOne, true}, {kIlEqual, kIlSelectZero, false}};
  const IlAluOperand whole = Whole(plan.temp);
  for (const Step& step : kSteps) {
    // A component that fails the relation keeps its value: -3 stays in the first compare, becomes
    // -1 in the second and stays in the third. The 1 and -1 written here satisfy no later
    // relation.
    IlAluInstruction cmp;
    cmp.opcode = g3il::IL_CMP;
    cmp.opcodeToken = IlRelationField::Encode(step.relation) | IlCompareValueField::Encode(kIlCompareZero);
    cmp.dest = plan.temp;
    cmp.operandCount = 3;
    const uint32_t c = step.selector;
    cmp.operands = {whole, IlAluOperand{0, {c, c, c, c}, step.negate, step.negate, false}, whole};
    if (const uint32_t r = encode(cmp)) return r;
  }
  return kIlSuccess;
}

// The components before the divisor, divided by it.
uint32_t EmitDivide(const Plan& plan, const Encoder& encode) {
  if (!plan.divide) return kIlSuccess;
  const uint32_t t = plan.temp;
  const uint32_t d = plan.source.divide;
  IlAluInstruction rcp;
  rcp.opcode = g3il::IL_RCP;
  rcp.dest = encode.emit.divideTemp;
  rcp.operandCount = 1;
  rcp.operands[0] = {t, {d, d, d, d}, false, false, false};
  if (const uint32_t r = encode(rcp)) return r;
  IlAluInstruction mul;
  mul.opcode = g3il::IL_MUL;
  mul.dest = t;
  // The divisor and what follows it are kept: dividing by z changes x and y, dividing by w changes
  // z too.
  mul.writeMask = {1, d >= kIlDivideZ ? 1u : 0u, d >= kIlDivideW ? 1u : 0u, 0};
  mul.operandCount = 2;
  mul.operands = {Whole(t), IlAluOperand{encode.emit.divideTemp, {0, 1, 2, 3}, false, false, false}, {}};
  return encode(mul);
}

// The absolute value and the negation that the reading instruction cannot take, and a rectangle's scale.
uint32_t EmitModifiers(const Plan& plan, const Encoder& encode) {
  const uint32_t t = plan.temp;
  // The absolute value comes before the negation; the other order would lose the sign.
  if (plan.absoluteMove) {
    if (const uint32_t r = encode(Move(t, {1, 1, 1, 1}, {t, {0, 1, 2, 3}, false, false, true}))) return r;
  }
  if (plan.negateMove) {
    std::array<uint32_t, 4> mask{};
    for (uint32_t c = 0; c < 4; ++c) mask[c] = plan.source.negate[c] ? 1 : 0;
    if (const uint32_t r = encode(Move(t, mask, {t, {0, 1, 2, 3}, true, true, false}))) return r;
  }
  if (plan.rectangle) {
    IlAluInstruction mul;
    mul.opcode = g3il::IL_MUL;
    mul.dest = t;
    mul.operandCount = 2;
    mul.operands = {Whole(t), IlAluOperand{plan.rectangleTemp, {0, 1, 2, 3}, false, false, false}, {}};
    if (const uint32_t r = encode(mul)) return r;
  }
  return kIlSuccess;
}

uint32_t Emit(const Plan& plan, IlEmitState& emit, const IlDecodeState& decode) {
  const Encoder encode{emit, decode};
  // The steps after the swizzle work in place on the temporary, so this order is the order in
  // which the modifiers apply.
  for (const auto step : {EmitSwizzle, EmitRange, EmitSign, EmitDivide, EmitModifiers}) {
    if (const uint32_t r = step(plan, encode)) return r;
  }
  return kIlSuccess;
}

// What stays on the operand for the instruction that reads the temporary.
void Consume(IlSourceOperand& source, const Plan& plan) {
  source.swizzle = {0, 1, 2, 3};
  // A negation that was not uniform is already in the temporary, with the absolute value below it;
  // left on the operand, both would be applied again.
  if (!plan.uniformNegate) {
    source.negate = {};
    source.absolute = false;
  }
}

}  // namespace

// The range, sign and divide flags stay set on the source: TranslateAlu reads only its swizzle,
// negation and absolute value afterwards.
void G3PrepareIlOperand(IlDecodeState& decode, IlEmitState& emit, uint32_t operand, uint32_t temp) {
  const Plan plan = MakePlan(decode, operand, temp, false);
  if (const uint32_t r = Emit(plan, emit, decode)) {
    decode.result = r;
    return;
  }
  Consume(decode.sources[operand], plan);
}

void G3PrepareTextureCoordinate(IlDecodeState& decode, IlEmitState& emit, uint32_t temp) {
  Plan plan = MakePlan(decode, 0, temp, true);
  if (plan.rectangle) {
    const uint32_t unit = g3il::IlSampleUnitField::Get(decode.opcodeToken);
    plan.rectangleTemp = emit.firstRectangleConstant + decode.rectangleIndex[unit];
  }
  const uint32_t count = SlotCount(plan);
  const uint32_t end = emit.aluCount;
  // The coordinate must be ready before the node's texture instructions run, so its slots go in
  // front of the node's arithmetic and are then handed to the node before. With nodeAluStart 10,
  // aluCount 14 and count 3, slots 10-13 move to 13-16, the preparation fills 10-12 and the node
  // starts at 13.
  if (!G3OpenIlNodeSlots(emit, count)) {
    decode.result = kIlResourcesExceeded;
    return;
  }
  emit.aluCount = emit.nodeAluStart;
  const uint32_t r = Emit(plan, emit, decode);
  const uint32_t written = emit.aluCount - emit.nodeAluStart;
  emit.aluCount = end + count;
  // Fewer slots would leave stale words in the gap, and more would overwrite the arithmetic that
  // was moved up.
  if (r != kIlSuccess || written != count) {
    decode.result = r != kIlSuccess ? r : kIlResourcesExceeded;
    return;
  }
  // The first node has none before it, so one without texture instructions is put in front and the
  // current node becomes the second. nodeTexStart stays, which keeps the texture words with the
  // current node.
  if (emit.nodeCount == 1) {
    emit.nodeTexCount[0] = 0;
    emit.nodeAluCount[0] = count;
    emit.nodeCount = 2;
  } else {
    emit.nodeAluCount[emit.nodeCount - 2] += count;
  }
  emit.nodeAluStart += count;
  IlSourceOperand& source = decode.sources[0];
  Consume(source, plan);
  source.invert = source.bias = source.times2 = source.sign = false;
  // A divide left to the sample stays set, because WriteTextureWord picks the projective operation
  // by it.
  if (plan.divide) source.divide = kIlDivideNone;
}

}  // namespace zrv::gl
