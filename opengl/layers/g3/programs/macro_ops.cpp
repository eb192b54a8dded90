// The expansion of fragment-program instructions into ALU slots. Each slot is planned whole, then written.
#include "opengl/layers/g3/programs/macro_ops.h"

#include <algorithm>
#include <array>

namespace zrv::gl {

namespace {

using pixel_inst::Modifier;
using pixel_inst::Presub;
using pixel_inst::Scale;
namespace rgb = pixel_rgb_sel;
namespace alpha = pixel_alpha_sel;

// Compared over all four components, so .xyz with another fourth component is not the identity.
constexpr FpSwizzle kIdentity{0, 1, 2, 3};
namespace write_mask = component_mask;
// Consecutive constant registers that the caller's program must have loaded. LIT takes its
// exponent bound from K0.w, the half-angle series takes coefficients from K0 and K1, and the range
// reduction of SIN and COS uses K2.
constexpr uint32_t kK0 = kMacroConstantRegister, kK1 = kK0 + 1, kK2 = kK0 + 2;
// The longest expansion, SIN or COS. `Plan::Next` does not check the bound, so a longer expansion
// needs this raised together with `ReservedSlots`.
constexpr uint32_t kMaxSlots = 10;

struct Arg {
  uint32_t select = 0;
  Modifier modifier = Modifier::kNone;
};

// What one half of a slot computes. `presub` has an effect only when an argument selects a
// pre-subtract input, so its default can stand everywhere else.
struct Half {
  uint32_t operation = 0;
  std::array<Arg, 3> args{};  // A, B, C
  Presub presub = Presub::kOneMinusTwice0;
  Scale scale = Scale::k1;
  bool clamp = false;
};

// One ALU slot; both address words name the same registers.
struct Slot {
  // The two halves share these three registers, so a slot can't read a fourth even when RGB and
  // alpha need different ones. Selects refer to positions here, not to registers.
  std::array<uint32_t, 3> sources{};
  uint32_t rgbDest = 0;
  uint32_t rgbMask = 0;
  uint32_t alphaDest = 0;
  bool alphaWrite = false;
  Half rgb;
  Half alpha;
};

// Expansions are built here in full before the record is touched. References from `Next` stay
// valid as the plan grows, because the slots live in a fixed array.
struct Plan {
  Slot seed;  // the first slot as the instruction sets it up
  std::array<Slot, kMaxSlots> slots{};
  uint32_t count = 0;

  // A further slot starts as a copy of the one before.
  Slot& Next() {
    // Because of the copy, a planner sets just what changes. Sources, destinations, masks,
    // arguments, scale and pre-subtract all carry over, so whatever must not reach the next slot
    // has to be reset there.
    slots[count] = count > 0 ? slots[count - 1] : seed;
    return slots[count++];
  }
  // Needs at least one slot in the plan.
  Slot& Last() { return slots[count - 1]; }
};

Arg Plain(uint32_t select) { return {select, Modifier::kNone}; }
Arg Negated(uint32_t select, bool negate = true) { return {select, negate ? Modifier::kNegate : Modifier::kNone}; }

// Operand 1 with .yyyy is class 2 and gives 2 + 4 x 1 = 6; with .wzy it is class 7 and gives 29 +
// 1 = 30. The identity is tested first because the classifier answers 0 for it. Other swizzles of
// class 0 are read as .xyz, so a pattern that the RGB half can't select must be resolved before
// the instruction gets here.
uint32_t RgbSelect(FpOpcode opcode, uint32_t n, const FpSwizzle& swizzle) {
  if (swizzle == kIdentity) return rgb::Operand(n, rgb::kXyz);
  switch (G3ClassifySwizzle(opcode, swizzle)) {
    case 1: return rgb::Operand(n, rgb::kXxx);
    case 2: return rgb::Operand(n, rgb::kYyy);
    case 3: return rgb::Operand(n, rgb::kZzz);
    case 4: return rgb::Operand(n, rgb::kWww);
    case 5: return rgb::Operand(n, rgb::kYzx);
    case 6: return rgb::Operand(n, rgb::kZxy);
    case 7: return rgb::Operand(n, rgb::kWzy);
    default: return rgb::Operand(n, rgb::kXyz);
  }
}

uint32_t AlphaSelect(uint32_t n, const FpSwizzle& swizzle) {
  if (swizzle == kIdentity) return alpha::Operand(n, 3);
  // The mask keeps the component in 0-3. Operand 2 with y in fourth place gives 3 x 2 + 1 = 7, and
  // with w it gives 9 + 2 = 11.
  return alpha::Operand(n, swizzle[3] & 3);
}

// Operand n of the instruction, read at position n of the slot.
struct Operands {
  FpOpcode opcode;
  // A reference into the caller's `MacroOp`, which has to outlive this object.
  const std::array<MacroOperand, 3>& sources;

  Arg Rgb(uint32_t n) const { return Negated(RgbSelect(opcode, n, sources[n].swizzle), sources[n].negate); }
  Arg Alpha(uint32_t n) const { return Negated(AlphaSelect(n, sources[n].swizzle), sources[n].negate); }
  // The inverted forms serve subtraction: an operand that is already negated comes out positive,
  // as a - (-b) is a + b.
  Arg RgbInverted(uint32_t n) const { return Negated(RgbSelect(opcode, n, sources[n].swizzle), !sources[n].negate); }
  Arg AlphaInverted(uint32_t n) const { return Negated(AlphaSelect(n, sources[n].swizzle), !sources[n].negate); }
  // Repackages both halves in the form that `LerpFitsOneSlot` tests.
  PixelArg Whole(uint32_t n) const {
    const Arg rgbArg = Rgb(n), alphaArg = Alpha(n);
    return {rgbArg.select, static_cast<uint32_t>(rgbArg.modifier), alphaArg.select,
            static_cast<uint32_t>(alphaArg.modifier)};
  }
  // The operand's selection followed by .yzx or .zxy: a replicated operand stays as it is.
  Arg RgbRotated(uint32_t n, uint32_t rotation) const {
    const FpSwizzle& swizzle = sources[n].swizzle;
    // Rotating three equal components changes nothing, so a replicated operand keeps its select.
    // For XPD the classifier accepts replicated swizzles only, so no rotation is ever stacked on
    // another.
    const uint32_t select = swizzle == kIdentity ? rgb::Operand(n, rotation) : RgbSelect(opcode, n, swizzle);
    return Negated(select, sources[n].negate);
  }
};

// Leaves presub, scale and clamp as they are; in a copied slot these still hold the previous
// slot's values.
void SetHalf(Half& half, uint32_t operation, Arg a, Arg b, Arg c) {
  half.operation = operation;
  half.args = {a, b, c};
}

// The MOV form: 0 x 0 + C.
void RgbMove(Slot& slot, Arg c) {
  SetHalf(slot.rgb, OperationCode(PixelRgbOp::kMad), Plain(rgb::kZero), Plain(rgb::kZero), c);
}
void AlphaMove(Slot& slot, Arg c) {
  SetHalf(slot.alpha, OperationCode(PixelAlphaOp::kMad), Plain(alpha::kZero), Plain(alpha::kZero), c);
}

void WriteRgb(Slot& slot, uint32_t dest, uint32_t mask) {
  slot.rgbDest = dest;
  // The w bit is dropped here because the alpha half has its own write bit.
  slot.rgbMask = mask & write_mask::kXyz;
}
void WriteAlpha(Slot& slot, uint32_t dest, bool write) {
  slot.alphaDest = dest;
  slot.alphaWrite = write;
}
// Splits a four-component mask between the halves: 0xB (x, y and w) becomes RGB mask 0x3 with the
// alpha write on.
void WriteDestination(Slot& slot, const MacroOp& op) {
  WriteRgb(slot, op.dest, op.writeMask);
  WriteAlpha(slot, op.dest, (op.writeMask & write_mask::kW) != 0);
}

void SetClamp(Slot& slot, bool clamp) {
  slot.rgb.clamp = clamp;
  slot.alpha.clamp = clamp;
}

// Decides whether position 1 gets the operand's register. An opcode left out here would read
// register 0 there instead, even though its arguments select operand 1.
bool ReadsSecondOperand(FpOpcode plain) {
  switch (plain) {
    case FP_OP_ADD:
    case FP_OP_CMP:
    case FP_OP_DP3:
    case FP_OP_DP4:
    case FP_OP_DPH:
    case FP_OP_DST:
    case FP_OP_LRP:
    case FP_OP_MAD:
    case FP_OP_MAX:
    case FP_OP_MIN:
    case FP_OP_MUL:
    case FP_OP_POW:
    case FP_OP_SGE:
    case FP_OP_SLT:
    case FP_OP_SUB:
    case FP_OP_XPD: return true;
    default: return false;
  }
}

bool ReadsThirdOperand(FpOpcode plain) { return plain == FP_OP_CMP || plain == FP_OP_LRP || plain == FP_OP_MAD; }

// The most slots that an opcode can take, known before planning so that a program too long is
// refused early. The plan may be shorter: LRP reserves 2 but may fit in 1, and SWZ needs one move
// per written x, y or z besides its last slot. Saturating SCS reserves one more for a separate
// clamp.
uint32_t ReservedSlots(FpOpcode opcode) {
  const FpOpcode plain = PlainForm(opcode);
  switch (plain) {
    case FP_OP_COS:
    case FP_OP_SIN: return 10;
    case FP_OP_SCS: return Saturates(opcode) ? 8 : 7;
    case FP_OP_LIT: return 7;
    case FP_OP_DST:
    case FP_OP_SWZ: return 4;
    case FP_OP_POW: return 3;
    case FP_OP_FLR:
    case FP_OP_LRP:
    case FP_OP_SGE:
    case FP_OP_SLT:
    case FP_OP_XPD: return 2;
    case FP_OP_KIL:
    case FP_OP_TEX:
    case FP_OP_TXB:
    case FP_OP_TXP: return 0;
    default: return 1;
  }
}

// The instructions that take one slot, laid out as the first slot already set up.
bool PlanSingleSlot(const MacroOp& op, FpOpcode plain, Slot& slot) {
  const Operands o{op.opcode, op.sources};
  const Arg rgbZero = Plain(rgb::kZero), rgbOne = Plain(rgb::kOne);
  const Arg alphaZero = Plain(alpha::kZero), alphaOne = Plain(alpha::kOne);
  auto both = [&](PixelRgbOp rgbOp, PixelAlphaOp alphaOp, Arg ra, Arg rb, Arg rc, Arg aa, Arg ab, Arg ac) {
    SetHalf(slot.rgb, OperationCode(rgbOp), ra, rb, rc);
    SetHalf(slot.alpha, OperationCode(alphaOp), aa, ab, ac);
  };
  // Replaces the operand's negation instead of adding to it, which is right because |-x| = |x|.
  auto absolute = [](Arg arg) { return Arg{arg.select, Modifier::kAbsolute}; };
  switch (plain) {
    case FP_OP_ABS:
      both(PixelRgbOp::kMad, PixelAlphaOp::kMad, rgbZero, rgbZero, absolute(o.Rgb(0)), alphaZero, alphaZero,
           absolute(o.Alpha(0)));
      return true;
    case FP_OP_ADD:
      // ADD is a x 1 + b, and SUB below is the same with the sign of b flipped.
      both(PixelRgbOp::kMad, PixelAlphaOp::kMad, o.Rgb(0), rgbOne, o.Rgb(1), o.Alpha(0), alphaOne, o.Alpha(1));
      return true;
    case FP_OP_SUB:
      both(PixelRgbOp::kMad, PixelAlphaOp::kMad, o.Rgb(0), rgbOne, o.RgbInverted(1), o.Alpha(0), alphaOne,
           o.AlphaInverted(1));
      return true;
    case FP_OP_CMP:
      // The chip's compare picks A when C is at least 0 and B otherwise, while the instruction
      // picks operand 1 when operand 0 is below 0. Hence the reversed order: with operand 0 = -1,
      // C is negative and B, operand 1, is taken.
      both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, o.Rgb(2), o.Rgb(1), o.Rgb(0), o.Alpha(2), o.Alpha(1), o.Alpha(0));
      return true;
    case FP_OP_DP3:
      both(PixelRgbOp::kDp3, PixelAlphaOp::kDp, o.Rgb(0), o.Rgb(1), rgbZero, o.Alpha(0), o.Alpha(1), alphaZero);
      return true;
    case FP_OP_DP4:
      both(PixelRgbOp::kDp4, PixelAlphaOp::kDp, o.Rgb(0), o.Rgb(1), rgbZero, o.Alpha(0), o.Alpha(1), alphaZero);
      return true;
    case FP_OP_DPH:
      // The alpha arguments supply the fourth product, so a one in place of a.w gives the
      // homogeneous form: (1, 2, 3) with (4, 5, 6, 7) is 4 + 10 + 18 + 7 = 39.
      both(PixelRgbOp::kDp4, PixelAlphaOp::kDp, o.Rgb(0), o.Rgb(1), rgbZero, alphaOne, o.Alpha(1), alphaZero);
      return true;
    case FP_OP_EX2:
      // For the scalar functions the alpha half computes, from the component its select names, and
      // the RGB half repeats that result into x, y and z.
      both(PixelRgbOp::kRepl, PixelAlphaOp::kEx2, o.Rgb(0), rgbZero, rgbZero, o.Alpha(0), alphaZero, alphaZero);
      return true;
    case FP_OP_LG2:
      both(PixelRgbOp::kRepl, PixelAlphaOp::kLn2, o.Rgb(0), rgbZero, rgbZero, o.Alpha(0), alphaZero, alphaZero);
      return true;
    case FP_OP_RCP:
      both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, o.Rgb(0), rgbZero, rgbZero, o.Alpha(0), alphaZero, alphaZero);
      return true;
    case FP_OP_RSQ:
      // The root is taken of the absolute value, so -4 gives 0.5, the same as 4.
      both(PixelRgbOp::kRepl, PixelAlphaOp::kRsq, absolute(o.Rgb(0)), rgbZero, rgbZero, absolute(o.Alpha(0)), alphaZero,
           alphaZero);
      return true;
    case FP_OP_FRC:
      both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, o.Rgb(0), rgbZero, rgbZero, o.Alpha(0), alphaZero, alphaZero);
      return true;
    case FP_OP_MAD:
      both(PixelRgbOp::kMad, PixelAlphaOp::kMad, o.Rgb(0), o.Rgb(1), o.Rgb(2), o.Alpha(0), o.Alpha(1), o.Alpha(2));
      return true;
    case FP_OP_MAX:
      both(PixelRgbOp::kMax, PixelAlphaOp::kMax, o.Rgb(0), o.Rgb(1), rgbZero, o.Alpha(0), o.Alpha(1), alphaZero);
      return true;
    case FP_OP_MIN:
      both(PixelRgbOp::kMin, PixelAlphaOp::kMin, o.Rgb(0), o.Rgb(1), rgbZero, o.Alpha(0), o.Alpha(1), alphaZero);
      return true;
    case FP_OP_MOV:
      RgbMove(slot, o.Rgb(0));
      AlphaMove(slot, o.Alpha(0));
      return true;
    case FP_OP_MUL:
      both(PixelRgbOp::kMad, PixelAlphaOp::kMad, o.Rgb(0), o.Rgb(1), rgbZero, o.Alpha(0), o.Alpha(1), alphaZero);
      return true;
    case FP_OP_LRP:
      // The pre-subtract works on registers as they are, before any select or modifier, so a
      // swizzled or negated b or c goes to `PlanGeneralLrp`.
      if (!LerpFitsOneSlot(o.Whole(1), o.Whole(2))) return false;
      // Sources reversed: P = operand 1 - operand 2, then operand 0 x P + operand 2.
      slot.sources = {op.sources[2].reg, op.sources[1].reg, op.sources[0].reg};
      // Operand 0 now sits at position 2, so its select is built for n = 2 by hand; `Operands`
      // assumes that operand and position agree. With a = 0.25, b = 8, c = 4: P = 4 and 0.25 x 4 +
      // 4 = 5.
      SetHalf(slot.rgb, OperationCode(PixelRgbOp::kMad),
              Negated(RgbSelect(op.opcode, 2, op.sources[0].swizzle), op.sources[0].negate), Plain(rgb::kPresubXyz),
              Plain(rgb::Operand(0, rgb::kXyz)));
      SetHalf(slot.alpha, OperationCode(PixelAlphaOp::kMad),
              Negated(AlphaSelect(2, op.sources[0].swizzle), op.sources[0].negate), Plain(alpha::kPresubW),
              Plain(alpha::Operand(0, 3)));
      slot.rgb.presub = Presub::kOneMinus0Of1;
      slot.alpha.presub = Presub::kOneMinus0Of1;
      return true;
    default: return false;
  }
}

// FLOOR: x - frc(x).
void PlanFloor(const MacroOp& op, const Operands& o, Plan& plan) {
  // For x = -1.25 the fraction is 0.75 and the result is -1.25 - 0.75 = -2. The fraction goes to
  // the scratch because the second slot reads x again and the destination may be the same
  // register.
  Slot& fraction = plan.Next();
  WriteRgb(fraction, kMacroScratch, write_mask::kXyz);
  WriteAlpha(fraction, kMacroScratch, true);
  SetHalf(fraction.rgb, OperationCode(PixelRgbOp::kFrc), o.Rgb(0), Plain(rgb::kZero), Plain(rgb::kZero));
  SetHalf(fraction.alpha, OperationCode(PixelAlphaOp::kFrc), o.Alpha(0), Plain(alpha::kZero), Plain(alpha::kZero));

  Slot& result = plan.Next();
  // Position 0 still names the operand from the copied slot; the scratch takes position 1.
  result.sources[1] = kMacroScratch;
  WriteDestination(result, op);
  SetHalf(result.rgb, OperationCode(PixelRgbOp::kMad), o.Rgb(0), Plain(rgb::kOne), Negated(rgb::Operand(1, rgb::kXyz)));
  SetHalf(result.alpha, OperationCode(PixelAlphaOp::kMad), o.Alpha(0), Plain(alpha::kOne),
          Negated(alpha::Operand(1, 3)));
}

// SGE and SLT: the sign of operand 0 - operand 1 picks one or zero.
void PlanSetOnCompare(const MacroOp& op, const Operands& o, bool greaterEqual, Plan& plan) {
  // A difference of exactly 0 counts as greater or equal. For operands 2 and 2, SGE therefore
  // gives 1 and SLT gives 0; for 1 and 2 the difference is -1 and the answers swap.
  Slot& difference = plan.Next();
  WriteRgb(difference, kMacroScratch, write_mask::kXyz);
  WriteAlpha(difference, kMacroScratch, true);
  SetHalf(difference.rgb, OperationCode(PixelRgbOp::kMad), o.Rgb(0), Plain(rgb::kOne), o.RgbInverted(1));
  SetHalf(difference.alpha, OperationCode(PixelAlphaOp::kMad), o.Alpha(0), Plain(alpha::kOne), o.AlphaInverted(1));

  Slot& result = plan.Next();
  // The comparison needs the difference alone, so the scratch may take operand 0's position.
  result.sources[0] = kMacroScratch;
  WriteDestination(result, op);
  const uint32_t rgbIf = greaterEqual ? rgb::kOne : rgb::kZero, rgbElse = greaterEqual ? rgb::kZero : rgb::kOne;
  const uint32_t alphaIf = greaterEqual ? alpha::kOne : alpha::kZero;
  const uint32_t alphaElse = greaterEqual ? alpha::kZero : alpha::kOne;
  SetHalf(result.rgb, OperationCode(PixelRgbOp::kCmp), Plain(rgbIf), Plain(rgbElse), Plain(rgb::Operand(0, rgb::kXyz)));
  SetHalf(result.alpha, OperationCode(PixelAlphaOp::kCmp), Plain(alphaIf), Plain(alphaElse),
          Plain(alpha::Operand(0, 3)));
}

// LRP with a negated or swizzled second or third operand: t = a x c - c, then a x b - t.
void PlanGeneralLrp(const MacroOp& op, const Operands& o, Plan& plan) {
  // With a = 0.25, b = 8, c = 4: t = 1 - 4 = -3, then 2 - (-3) = 5. All operands pass through
  // ordinary arguments here, so their swizzles and negation apply.
  Slot& partial = plan.Next();
  WriteRgb(partial, kMacroScratch, write_mask::kXyz);
  WriteAlpha(partial, kMacroScratch, true);
  SetHalf(partial.rgb, OperationCode(PixelRgbOp::kMad), o.Rgb(0), o.Rgb(2), o.RgbInverted(2));
  SetHalf(partial.alpha, OperationCode(PixelAlphaOp::kMad), o.Alpha(0), o.Alpha(2), o.AlphaInverted(2));

  Slot& result = plan.Next();
  // c is finished with after the first slot, which frees its position for t while a and b keep
  // theirs.
  result.sources[2] = kMacroScratch;
  WriteDestination(result, op);
  SetHalf(result.rgb, OperationCode(PixelRgbOp::kMad), o.Rgb(0), o.Rgb(1), Negated(rgb::Operand(2, rgb::kXyz)));
  SetHalf(result.alpha, OperationCode(PixelAlphaOp::kMad), o.Alpha(0), o.Alpha(1), Negated(alpha::Operand(2, 3)));
}

// Cross product; w is never written.
void PlanCrossProduct(const MacroOp& op, const Operands& o, Plan& plan) {
  // Holds the subtracted products a.zxy x b.yzx; the second slot computes a.yzx x b.zxy minus
  // these. For x that is a.y x b.z - a.z x b.y. Both operands are read again there, so the first
  // products can't go to the destination.
  Slot& first = plan.Next();
  WriteRgb(first, kMacroScratch, write_mask::kXyz);
  WriteAlpha(first, kMacroScratch, false);
  SetHalf(first.rgb, OperationCode(PixelRgbOp::kMad), o.RgbRotated(0, rgb::kZxy), o.RgbRotated(1, rgb::kYzx),
          Plain(rgb::kZero));
  SetHalf(first.alpha, OperationCode(PixelAlphaOp::kMad), Plain(alpha::kZero), Plain(alpha::kZero),
          Plain(alpha::kZero));

  Slot& result = plan.Next();
  result.sources[2] = kMacroScratch;
  WriteRgb(result, op.dest, op.writeMask);
  WriteAlpha(result, op.dest, false);
  SetHalf(result.rgb, OperationCode(PixelRgbOp::kMad), o.RgbRotated(0, rgb::kYzx), o.RgbRotated(1, rgb::kZxy),
          Negated(rgb::Operand(2, rgb::kXyz)));
}

// POW: 2 to the power of operand 1 x log2 of operand 0.
void PlanPower(const MacroOp& op, const Operands& o, Plan& plan) {
  // The work is done in the alpha half, with the RGB mask empty until the last slot. For 4 to the
  // power of 1.5: log2 is 2, the product is 3 and the result is 8.
  Slot& logarithm = plan.Next();
  WriteRgb(logarithm, kMacroScratch, 0);
  WriteAlpha(logarithm, kMacroScratch, true);
  SetHalf(logarithm.rgb, OperationCode(PixelRgbOp::kRepl), Plain(rgb::kZero), Plain(rgb::kZero), Plain(rgb::kZero));
  SetHalf(logarithm.alpha, OperationCode(PixelAlphaOp::kLn2), o.Alpha(0), Plain(alpha::kZero), Plain(alpha::kZero));

  Slot& product = plan.Next();
  // The logarithm replaces operand 0 at position 0; the exponent stays at position 1.
  product.sources[0] = kMacroScratch;
  SetHalf(product.alpha, OperationCode(PixelAlphaOp::kMad), Plain(alpha::Operand(0, 3)), o.Alpha(1),
          Plain(alpha::kZero));

  Slot& result = plan.Next();
  WriteDestination(result, op);
  // The RGB half still holds the replicate operation from the first slot, which is what carries
  // the power into x, y and z.
  SetHalf(result.alpha, OperationCode(PixelAlphaOp::kEx2), Plain(alpha::Operand(0, 3)), Plain(alpha::kZero),
          Plain(alpha::kZero));
}

// DST: (1, a.y x b.y, a.z, b.w).
void PlanDistance(const MacroOp& op, const Operands& o, Plan& plan) {
  // For a.y = a.z = 4 and b.y = b.w = 0.5 the result is (1, 2, 4, 0.5). It is gathered in the
  // scratch, so a destination that is also an operand is not overwritten while still needed. This
  // slot sets x and w.
  Slot& ends = plan.Next();
  WriteRgb(ends, kMacroScratch, write_mask::kX);
  WriteAlpha(ends, kMacroScratch, true);
  RgbMove(ends, Plain(rgb::kOne));
  AlphaMove(ends, o.Alpha(1));

  Slot& middle = plan.Next();
  WriteRgb(middle, kMacroScratch, write_mask::kY | write_mask::kZ);
  WriteAlpha(middle, kMacroScratch, false);
  // Brings in a.y and a.z; y is only half done and gets its factor b.y in the next slot.
  RgbMove(middle, o.Rgb(0));

  Slot& product = plan.Next();
  // From here on position 0 is the scratch, while b remains at position 1.
  product.sources[0] = kMacroScratch;
  WriteRgb(product, kMacroScratch, write_mask::kY);
  SetHalf(product.rgb, OperationCode(PixelRgbOp::kMad), Plain(rgb::Operand(0, rgb::kXyz)), o.Rgb(1), Plain(rgb::kZero));

  Slot& result = plan.Next();
  WriteDestination(result, op);
  RgbMove(result, Plain(rgb::Operand(0, rgb::kXyz)));
  AlphaMove(result, Plain(alpha::Operand(0, 3)));
}

// One component of a SWZ selection: x, y, z, w, zero or one, and whether it is negated.
struct SwizzleComponent {
  uint32_t base;
  bool negated;
};

SwizzleComponent ReadSwizzleComponent(const MacroOperand& operand, uint32_t selector) {
  // Limits plain selectors to the last entry of the select tables below; negated selectors are
  // replaced in the branch that follows.
  SwizzleComponent component{std::min<uint32_t>(selector, kFpSelectOne), false};
  if (selector >= kFpSelectNegatedX) {
    component = selector >= kFpSelectMinusOne ? SwizzleComponent{kFpSelectOne, true}
                                              : SwizzleComponent{selector - kFpSelectNegatedX, true};
  }
  // Two negations cancel: a selector of -x on a negated operand yields x.
  component.negated = component.negated != operand.negate;
  return component;
}

// As an RGB argument, replicated.
Arg SwizzleRgb(const MacroOperand& operand, uint32_t selector) {
  static constexpr std::array<uint32_t, 6> kSelects{rgb::kXxx, rgb::kYyy, rgb::kZzz, rgb::kWww, rgb::kZero, rgb::kOne};
  const SwizzleComponent component = ReadSwizzleComponent(operand, selector);
  // Zero takes no negation, so the slot isn't asked for -0.
  return Negated(kSelects[component.base], component.negated && component.base != kFpSelectZero);
}

Arg SwizzleAlpha(const MacroOperand& operand, uint32_t selector) {
  static constexpr std::array<uint32_t, 6> kSelects{alpha::kX, alpha::kY,    alpha::kZ,
                                                    alpha::kW, alpha::kZero, alpha::kOne};
  const SwizzleComponent component = ReadSwizzleComponent(operand, selector);
  return Negated(kSelects[component.base], component.negated && component.base != kFpSelectZero);
}

// SWZ: one slot per written x, y or z into the scratch, then the destination.
void PlanSwizzle(const MacroOp& op, Plan& plan) {
  const MacroOperand& operand = op.sources[0];
  // One RGB argument can't mix arbitrary components, signs and constants, but a replicated select
  // under a one-component mask can produce any single one. A mask of x and z takes two moves and
  // the final slot; a mask of w alone takes just the final slot.
  for (uint32_t component = 0; component < 3; ++component) {
    if ((op.writeMask & (1u << component)) == 0) continue;
    Slot& move = plan.Next();
    WriteRgb(move, kMacroScratch, 1u << component);
    WriteAlpha(move, kMacroScratch, false);
    RgbMove(move, SwizzleRgb(operand, operand.swizzle[component]));
    AlphaMove(move, Plain(alpha::kZero));
  }
  Slot& result = plan.Next();
  // The scratch goes to position 1 so that position 0 still names the operand, from which the
  // alpha half takes w directly.
  result.sources[1] = kMacroScratch;
  WriteDestination(result, op);
  RgbMove(result, Plain(rgb::Operand(1, rgb::kXyz)));
  AlphaMove(result, SwizzleAlpha(operand, operand.swizzle[3]));
}

// LIT: (1, max(x, 0), x > 0 ? max(y, 0) to the power of w clamped to +-127.9999 : 0, 1).
void PlanLighting(const MacroOp& op, const Operands& o, Plan& plan) {
  // Scratch x and y become max(x, 0) and max(y, 0), and w becomes the exponent raised to at least
  // -K0.w. The other bound follows in the next slot, where K0 is still at position 1.
  Slot& s1 = plan.Next();
  s1.sources[1] = kK0;
  WriteRgb(s1, kMacroScratch, write_mask::kX | write_mask::kY);
  WriteAlpha(s1, kMacroScratch, true);
  SetHalf(s1.rgb, OperationCode(PixelRgbOp::kMax), o.Rgb(0), Plain(rgb::kZero), Plain(rgb::kZero));
  SetHalf(s1.alpha, OperationCode(PixelAlphaOp::kMax), o.Alpha(0), Negated(alpha::Operand(1, 3)), Plain(alpha::kZero));

  // z receives the exponent, now bounded on both sides, while w is replaced by log2 of y. The RGB
  // half reads the old w in this same slot, so the two steps depend on both halves reading before
  // either writes.
  Slot& s2 = plan.Next();
  s2.sources[0] = kMacroScratch;
  WriteRgb(s2, kMacroScratch, write_mask::kZ);
  SetHalf(s2.rgb, OperationCode(PixelRgbOp::kMin), Plain(rgb::Operand(0, rgb::kWww)), Plain(rgb::Operand(1, rgb::kWww)),
          Plain(rgb::kZero));
  SetHalf(s2.alpha, OperationCode(PixelAlphaOp::kLn2), Plain(alpha::Operand(0, 1)), Plain(alpha::kZero),
          Plain(alpha::kZero));

  // With the logarithm taken, y is free for its final value, max(x, 0). The alpha half multiplies
  // exponent and logarithm.
  Slot& s3 = plan.Next();
  WriteRgb(s3, kMacroScratch, write_mask::kY);
  RgbMove(s3, Plain(rgb::Operand(0, rgb::kXxx)));
  SetHalf(s3.alpha, OperationCode(PixelAlphaOp::kMad), Plain(alpha::Operand(0, 2)), Plain(alpha::Operand(0, 3)),
          Plain(alpha::kZero));

  // Adding 0.5 turns the test x > 0 into x + 0.5 > 0.5, the threshold of the conditional in the
  // next slot. The alpha half completes the power.
  Slot& s4 = plan.Next();
  WriteRgb(s4, kMacroScratch, write_mask::kX);
  SetHalf(s4.rgb, OperationCode(PixelRgbOp::kMad), Plain(rgb::Operand(0, rgb::kXyz)), Plain(rgb::kOne),
          Plain(rgb::kHalf));
  SetHalf(s4.alpha, OperationCode(PixelAlphaOp::kEx2), Plain(alpha::Operand(0, 3)), Plain(alpha::kZero),
          Plain(alpha::kZero));

  // Picks the power when the biased x is above 0.5, else 0. An input x of 0.5 gives 1 and keeps
  // the power; an input of -1 was raised to 0, gives exactly 0.5 and yields 0.
  Slot& s5 = plan.Next();
  WriteRgb(s5, kMacroScratch, write_mask::kZ);
  WriteAlpha(s5, kMacroScratch, false);
  SetHalf(s5.rgb, OperationCode(PixelRgbOp::kCnd), Plain(rgb::Operand(0, rgb::kWww)), Plain(rgb::kZero),
          Plain(rgb::Operand(0, rgb::kXxx)));

  // x and w held intermediate values until now, so their constant ones come last.
  Slot& s6 = plan.Next();
  WriteRgb(s6, kMacroScratch, write_mask::kX);
  WriteAlpha(s6, kMacroScratch, true);
  RgbMove(s6, Plain(rgb::kOne));
  AlphaMove(s6, Plain(alpha::kOne));

  Slot& s7 = plan.Next();
  WriteDestination(s7, op);
  RgbMove(s7, Plain(rgb::Operand(0, rgb::kXyz)));
  AlphaMove(s7, Plain(alpha::Operand(0, 3)));
}

// With s = t x t in T28.z and -t/2 in T28.w: T28.x := t x (sine series) - t/2 = sin(t/2), T28.y := cos(t/2).
void PlanHalfAngleSeries(Plan& plan, uint32_t angleRegister, Arg angle) {
  // Evaluates two polynomials in s side by side, highest coefficient first: x is ((K1.x s + K1.w)
  // s + K0.x) s + 1, and y is ((K1.y s + K1.z) s + K0.y) s + 1. This slot does the innermost step;
  // .wzy puts K1.w and K1.z into the x and y lanes.
  Slot& s5 = plan.Next();
  s5.sources = {kMacroScratch, kK1, kK1};
  WriteRgb(s5, kMacroScratch, write_mask::kX | write_mask::kY);
  WriteAlpha(s5, kMacroScratch, false);
  SetHalf(s5.rgb, OperationCode(PixelRgbOp::kMad), Plain(rgb::Operand(0, rgb::kZzz)), Plain(rgb::Operand(1, rgb::kXyz)),
          Plain(rgb::Operand(2, rgb::kWzy)));

  Slot& s6 = plan.Next();
  s6.sources = {kMacroScratch, kK0, 0};
  SetHalf(s6.rgb, OperationCode(PixelRgbOp::kMad), Plain(rgb::Operand(0, rgb::kZzz)), Plain(rgb::Operand(0, rgb::kXyz)),
          Plain(rgb::Operand(1, rgb::kXyz)));

  // Both series end in the constant 1, so one slot closes them. For the sine this makes the
  // leading term t instead of t/2, which the next slot corrects.
  Slot& s7 = plan.Next();
  SetHalf(s7.rgb, OperationCode(PixelRgbOp::kMad), Plain(rgb::Operand(0, rgb::kZzz)), Plain(rgb::Operand(0, rgb::kXyz)),
          Plain(rgb::kOne));

  Slot& s8 = plan.Next();
  // t x 1 - t/2 leaves t/2, the first term of sin(t/2). The angle is read again here, so its
  // register must have stayed intact through the slots before. The mask of x keeps the cosine in
  // y.
  s8.sources = {angleRegister, kMacroScratch, 0};
  WriteRgb(s8, kMacroScratch, write_mask::kX);
  SetHalf(s8.rgb, OperationCode(PixelRgbOp::kMad), angle, Plain(rgb::Operand(1, rgb::kXyz)),
          Plain(rgb::Operand(1, rgb::kWww)));
}

// SIN and COS of operand 0's scalar, reduced to [-pi, pi) first.
void PlanSineCosine(const MacroOp& op, const Operands& o, bool sine, Plan& plan) {
  // Reduction: scale by K2.x and add 0.5, take the fraction, then scale by K2.z and add K2.y. With
  // 1/(2 pi), 2 pi and -pi in these places, t = 5 pi/2 goes 1.75, 0.75, pi/2. The angle has a
  // scratch of its own because the series needs it after the other scratch is in use.
  Slot& s1 = plan.Next();
  s1.sources = {op.sources[0].reg, kK2, 0};
  WriteRgb(s1, kMacroAngleScratch, 0);
  WriteAlpha(s1, kMacroAngleScratch, true);
  SetHalf(s1.rgb, OperationCode(PixelRgbOp::kMad), Plain(rgb::kZero), Plain(rgb::kZero), Plain(rgb::kZero));
  SetHalf(s1.alpha, OperationCode(PixelAlphaOp::kMad), o.Alpha(0), Plain(alpha::Operand(1, 0)), Plain(alpha::kHalf));

  Slot& s2 = plan.Next();
  // Position 0 moves to the reduced angle; K2 stays at position 1 for the next slot.
  s2.sources[0] = kMacroAngleScratch;
  SetHalf(s2.alpha, OperationCode(PixelAlphaOp::kFrc), Plain(alpha::Operand(0, 3)), Plain(alpha::kZero),
          Plain(alpha::kZero));

  Slot& s3 = plan.Next();
  SetHalf(s3.alpha, OperationCode(PixelAlphaOp::kMad), Plain(alpha::Operand(0, 3)), Plain(alpha::Operand(1, 2)),
          Plain(alpha::Operand(1, 1)));

  Slot& s4 = plan.Next();
  // Sets up what the series expects: t x t in z and -t/2 in w.
  WriteRgb(s4, kMacroScratch, write_mask::kZ);
  WriteAlpha(s4, kMacroScratch, true);
  SetHalf(s4.rgb, OperationCode(PixelRgbOp::kMad), Plain(rgb::Operand(0, rgb::kWww)), Plain(rgb::Operand(0, rgb::kWww)),
          Plain(rgb::kZero));
  SetHalf(s4.alpha, OperationCode(PixelAlphaOp::kMad), Plain(alpha::Operand(0, 3)), Negated(alpha::kHalf),
          Plain(alpha::kZero));

  PlanHalfAngleSeries(plan, kMacroAngleScratch, Plain(rgb::Operand(0, rgb::kWww)));

  Slot& s9 = plan.Next();
  s9.sources = {kMacroScratch, 0, 0};
  // Double-angle step, with the factor 2 from the output scale. For sine, y becomes 2 sin(t/2)
  // cos(t/2) = sin t; for cosine, x becomes 2 sin^2(t/2). At t = pi/2 both are 1, which gives sine
  // 1 and cosine 1 - 1 = 0.
  WriteRgb(s9, kMacroScratch, sine ? write_mask::kY : write_mask::kX);
  SetHalf(s9.rgb, OperationCode(PixelRgbOp::kMad), Plain(rgb::Operand(0, rgb::kXxx)), Plain(rgb::Operand(0, rgb::kXyz)),
          Plain(rgb::kZero));
  s9.rgb.scale = Scale::k2;

  Slot& s10 = plan.Next();
  // The doubling was copied from the slot before and would double the result too.
  s10.rgb.scale = Scale::k1;
  WriteDestination(s10, op);
  if (sine) {
    RgbMove(s10, Plain(rgb::Operand(0, rgb::kYyy)));
    AlphaMove(s10, Plain(alpha::Operand(0, 1)));
  } else {
    // 1 - 2 sin^2(t/2) through the pre-subtract of operand 0.
    RgbMove(s10, Plain(rgb::kPresubXxx));
    AlphaMove(s10, Plain(alpha::kPresubX));
    s10.rgb.presub = Presub::kOneMinus0;
    s10.alpha.presub = Presub::kOneMinus0;
  }
}

// SCS: cos into x and sin into y, without range reduction.
void PlanSineCosinePair(const MacroOp& op, const Operands& o, Plan& plan) {
  const uint32_t operandRegister = op.sources[0].reg;
  // z is taken from the operand's z lane, while later slots read its x lane and w, so the operand
  // must select the same scalar everywhere. Dropping the reduction makes the result depend on an
  // angle already within the series' range.
  Slot& s1 = plan.Next();
  s1.sources = {operandRegister, 0, 0};
  WriteRgb(s1, kMacroScratch, write_mask::kZ);
  WriteAlpha(s1, kMacroScratch, true);
  SetHalf(s1.rgb, OperationCode(PixelRgbOp::kMad), o.Rgb(0), o.Rgb(0), Plain(rgb::kZero));
  SetHalf(s1.alpha, OperationCode(PixelAlphaOp::kMad), o.Alpha(0), Negated(alpha::kHalf), Plain(alpha::kZero));

  PlanHalfAngleSeries(plan, operandRegister, o.Rgb(0));

  // The destination is written here for the first time, after the last read of the operand, so
  // both may be one register. y is finished as sin t; x holds 2 sin^2(t/2) until the next slot.
  Slot& s6 = plan.Next();
  s6.sources = {kMacroScratch, 0, 0};
  WriteRgb(s6, op.dest, op.writeMask & (write_mask::kX | write_mask::kY));
  SetHalf(s6.rgb, OperationCode(PixelRgbOp::kMad), Plain(rgb::Operand(0, rgb::kXxx)), Plain(rgb::Operand(0, rgb::kXyz)),
          Plain(rgb::kZero));
  s6.rgb.scale = Scale::k2;

  // Turns x into 1 - 2 sin^2(t/2) = cos t. Without x in the mask the slot is left out.
  if (op.writeMask & write_mask::kX) {
    Slot& cosine = plan.Next();
    cosine.sources = {op.dest, 0, 0};
    cosine.rgb.scale = Scale::k1;
    WriteRgb(cosine, op.dest, write_mask::kX);
    SetHalf(cosine.rgb, OperationCode(PixelRgbOp::kMad), Negated(rgb::Operand(0, rgb::kXxx)), Plain(rgb::kOne),
            Plain(rgb::kOne));
  }
  if (!Saturates(op.opcode)) return;
  // x and y are finished in different slots, so clamping the last one would miss y. An extra move
  // passes both through one clamp; with a single component, the slot that finishes it is already
  // the last.
  if ((op.writeMask & (write_mask::kX | write_mask::kY)) == (write_mask::kX | write_mask::kY)) {
    Slot& clamp = plan.Next();
    clamp.sources = {op.dest, 0, 0};
    clamp.rgb.scale = Scale::k1;
    WriteRgb(clamp, op.dest, write_mask::kX | write_mask::kY);
    RgbMove(clamp, Plain(rgb::Operand(0, rgb::kXyz)));
  }
  SetClamp(plan.Last(), true);
}

void PlanMultiSlot(const MacroOp& op, FpOpcode plain, Plan& plan) {
  const Operands o{op.opcode, op.sources};
  switch (plain) {
    case FP_OP_FLR: PlanFloor(op, o, plan); break;
    case FP_OP_SGE: PlanSetOnCompare(op, o, true, plan); break;
    case FP_OP_SLT: PlanSetOnCompare(op, o, false, plan); break;
    case FP_OP_LRP: PlanGeneralLrp(op, o, plan); break;
    case FP_OP_XPD: PlanCrossProduct(op, o, plan); break;
    case FP_OP_POW: PlanPower(op, o, plan); break;
    case FP_OP_DST: PlanDistance(op, o, plan); break;
    case FP_OP_SWZ: PlanSwizzle(op, plan); break;
    case FP_OP_LIT: PlanLighting(op, o, plan); break;
    case FP_OP_SIN: PlanSineCosine(op, o, true, plan); break;
    case FP_OP_COS: PlanSineCosine(op, o, false, plan); break;
    case FP_OP_SCS: PlanSineCosinePair(op, o, plan); return;  // places its own clamp
    // Returns with an empty plan, before the clamp below could call `Last` on it.
    default: return;
  }
  // The clamp of a saturating form belongs to the slot that writes the destination.
  if (Saturates(op.opcode)) SetClamp(plan.Last(), true);
}

// The first slot: the destination under the caller's mask and the operands in their own positions.
Slot FirstSlot(const MacroOp& op, FpOpcode plain) {
  // Positions that the opcode does not read stay 0, and so do the matching address fields.
  Slot slot;
  slot.sources[0] = op.sources[0].reg;
  if (ReadsSecondOperand(plain)) slot.sources[1] = op.sources[1].reg;
  if (ReadsThirdOperand(plain)) slot.sources[2] = op.sources[2].reg;
  WriteDestination(slot, op);
  return slot;
}

// Bit 31 is left clear: `WriteSlot` keeps the alpha word's old bit and writes the RGB word with 0
// there.
uint32_t InstructionWord(const Half& half) {
  using namespace pixel_inst;
  return ArgASel::Encode(half.args[0].select) | ArgAMod::Encode(half.args[0].modifier) |
         ArgBSel::Encode(half.args[1].select) | ArgBMod::Encode(half.args[1].modifier) |
         ArgCSel::Encode(half.args[2].select) | ArgCMod::Encode(half.args[2].modifier) | PresubOp::Encode(half.presub) |
         Operation::Encode(half.operation) | OutputScale::Encode(half.scale) | Clamp::Encode(half.clamp);
}

uint32_t SourceFields(const Slot& slot) {
  return pixel_addr::Src0::Encode(slot.sources[0]) | pixel_addr::Src1::Encode(slot.sources[1]) |
         pixel_addr::Src2::Encode(slot.sources[2]);
}

void WriteSlot(PixelShaderRecord& record, uint32_t index, const Slot& slot, uint32_t target) {
  const uint32_t sources = SourceFields(slot);
  // Keeps just the reserved top bit of the old word. The output masks are not set, so these slots
  // write temporaries and no shader output.
  record.rgbAddr[index] = (record.rgbAddr[index] & pixel_rgb_addr::Reserved31::kMask) | sources |
                          pixel_addr::Dest::Encode(slot.rgbDest) | pixel_rgb_addr::WriteMask::Encode(slot.rgbMask) |
                          pixel_rgb_addr::OutputTarget::Encode(target);
  record.alphaAddr[index] = sources | pixel_addr::Dest::Encode(slot.alphaDest) |
                            pixel_alpha_addr::Write::Encode(slot.alphaWrite) |
                            pixel_alpha_addr::OutputTarget::Encode(target);
  record.rgbInst[index] = InstructionWord(slot.rgb);
  record.alphaInst[index] = (record.alphaInst[index] & pixel_inst::NopAfter::kMask) | InstructionWord(slot.alpha);
}

}  // namespace

uint32_t G3ClassifySwizzle(FpOpcode opcode, const FpSwizzle& swizzle) {
  if (swizzle[0] == swizzle[1] && swizzle[1] == swizzle[2]) return swizzle[0] <= 3 ? swizzle[0] + 1 : 0;
  // The cross product needs the rotating selects for its own use, so its operands can't bring a
  // rotation along.
  if (PlainForm(opcode) == FP_OP_XPD) return 0;
  const std::array<uint32_t, 3> first{swizzle[0], swizzle[1], swizzle[2]};
  if (first == std::array<uint32_t, 3>{1, 2, 0}) return 5;
  if (first == std::array<uint32_t, 3>{2, 0, 1}) return 6;
  if (first == std::array<uint32_t, 3>{3, 2, 1}) return 7;
  return 0;
}

// Answers the next free slot. A refused instruction leaves the record unchanged and yields a
// number at or past a limit, so the caller has to compare the answer with its limits before going
// on.
uint32_t G3EncodeMacroOp(const G3FragmentProgramLimits& limits, PixelShaderRecord& record, const MacroOp& op,
                         uint32_t slot) {
  if (op.opcode >= FP_OP_END) return std::max(slot, limits.nativeAluInstructions);
  const uint32_t reserved = slot + ReservedSlots(op.opcode);
  // Tested with the reservation, not the real length. With a limit of 64, a SIN at slot 53
  // reserves up to 63 and is planned, while at slot 54 it reaches 64 and is refused.
  if (reserved >= limits.nativeAluInstructions || reserved > kPixelAluSlots) return reserved;
  const FpOpcode plain = PlainForm(op.opcode);
  // Kills and texture samples take no ALU slot, so the position is returned as it came.
  if (plain == FP_OP_KIL || SamplesTexture(plain)) return slot;

  Plan plan;
  plan.seed = FirstSlot(op, plain);
  Slot& first = plan.Next();
  if (PlanSingleSlot(op, plain, first)) {
    SetClamp(first, Saturates(op.opcode));
  } else {
    plan.count = 0;  // the expansion builds its first slot from the seed
    PlanMultiSlot(op, plain, plan);
  }
  // The record is first changed here, once the whole plan exists. The target is cut to two bits,
  // the width of its fields.
  for (uint32_t i = 0; i < plan.count; ++i) WriteSlot(record, slot + i, plan.slots[i], op.outputTarget & 3);
  // Advances by the slots really used, so an LRP that fitted in one does not leave its second
  // reserved slot empty.
  return slot + plan.count;
}

}  // namespace zrv::gl
