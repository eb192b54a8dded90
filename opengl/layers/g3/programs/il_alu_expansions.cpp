// The long expansions of IL arithmetic: reciprocals for division, comparisons, the angle functions and lighting.
#include <array>

#include "opengl/layers/g3/programs/il_alu_slots.h"

namespace zrv::gl::g3il {

// The slots that leave T1 holding the reciprocal of each component that operand 1 selects, one slot per distinct
// selector, its w first.
void Reciprocals(Expansion& e, const Operands& o) {
  const std::array<uint32_t, 4>& swizzle = o.in.operands[1].swizzle;
  e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, o.args[1]);
  e.To(e.t1());
  // The w slot serves x, y and z only when they are read with the same modifier.
  std::array<bool, 6> handled{};
  handled[swizzle[3] % 6] = o.args[1].rgbModifier == o.args[1].alphaModifier;
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t code = swizzle[i] % 6;
    if (handled[code]) continue;
    handled[code] = true;
    uint32_t mask = 0;
    for (uint32_t j = i; j < 3; ++j) mask |= swizzle[j] % 6 == code ? 1u << j : 0;
    e.Carry();
    const Arg component{rgb::kZero, 0, G3SelectAlphaArgument(code, 1), o.args[1].rgbModifier};
    e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, component);
    e.Fixed(e.t1(), mask, false);
  }
}

namespace {

// The last slot of a compare: x where the condition holds, else y; against 0.5 (cnd) or 0.
void FinishCompare(Expansion& e, bool cnd, Arg x, Arg y, Arg condition) {
  if (cnd) {
    e.Both(PixelRgbOp::kCnd, PixelAlphaOp::kCnd, x, y, condition);
  } else {
    e.Both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, x, y, condition);
  }
  e.ToDest();
}

// The compare value negated, as an argument.
constexpr Arg kMinusValue[] = {kZero, Negated(kHalf), Negated(kOne), kHalf, kOne};

// The relations that one slot decides, against 0 or 0.5 or with a negated: false for the others.
bool CompareInOneSlot(Expansion& e, IlRelation relation, IlCompareValue value, Arg a, Arg b, Arg c) {
  struct Single {
    IlRelation relation;
    IlCompareValue value;
    bool cnd, swap, negate;
  };
  static constexpr Single kSingles[] = {
      {kIlGreaterEqual, kIlCompareZero, false, false, false},   {kIlLess, kIlCompareZero, false, true, false},
      {kIlGreater, kIlCompareHalf, true, false, false},         {kIlLessEqual, kIlCompareHalf, true, true, false},
      {kIlGreaterEqual, kIlCompareMinusHalf, true, true, true}, {kIlLess, kIlCompareMinusHalf, true, false, true},
  };
  for (const Single& single : kSingles) {
    if (single.relation == relation && single.value == value) {
      FinishCompare(e, single.cnd, single.swap ? c : b, single.swap ? b : c, single.negate ? Negated(a) : a);
      return true;
    }
  }
  return false;
}

// Equal and not equal: 1.0 exactly where a equals the value, from the two compares of its difference with it.
void CompareEquality(Expansion& e, const Operands& o, IlRelation relation, IlCompareValue value) {
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1(), u = e.t2();
  const Arg diff = At(0);
  e.Mad(a, kOne, kMinusValue[value]);
  e.To(t);
  e.Carry();
  e.Registers(t, o.Reg(1), o.Reg(2));
  e.Both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, kOne, kZero, diff);
  e.To(u);
  e.Carry();
  e.Both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, kOne, kZero, Negated(diff));
  e.To(t);
  e.Carry();
  e.Registers(t, u, o.Reg(2));
  e.Mad(At(0), At(1), kZero);  // 1.0 exactly where a equals the value
  e.To(t);
  e.Carry();
  e.Registers(t, o.Reg(1), o.Reg(2));
  FinishCompare(e, true, relation == kIlEqual ? b : c, relation == kIlEqual ? c : b, diff);
}

// The ordered relations: a less the value, or a plus 0.5 less the value to compare it with 0.5.
void CompareOrdered(Expansion& e, const Operands& o, IlRelation relation, IlCompareValue value) {
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1();
  const Arg diff = At(0);
  const bool above = relation == kIlGreater || relation == kIlLessEqual;
  if (above && value == kIlCompareMinusOne) {
    e.Mad(a, Negated(kOne), Negated(kOne));  // -a - 1 >= 0 where a <= -1
  } else {
    static constexpr Arg kHalfMinusValue[] = {kHalf, kZero, Negated(kHalf), kOne, kZero};
    e.Mad(a, kOne, above ? kHalfMinusValue[value] : kMinusValue[value]);
  }
  e.To(t);
  e.Carry();
  e.Registers(t, o.Reg(1), o.Reg(2));
  const bool minusOne = value == kIlCompareMinusOne;
  switch (relation) {
    case kIlGreaterEqual: FinishCompare(e, false, b, c, diff); break;
    case kIlLess: FinishCompare(e, false, c, b, diff); break;
    case kIlGreater: minusOne ? FinishCompare(e, false, c, b, diff) : FinishCompare(e, true, b, c, diff); break;
    default: minusOne ? FinishCompare(e, false, b, c, diff) : FinishCompare(e, true, c, b, diff); break;
  }
}

}  // namespace

// IL_CMP: (a related to the compare value) ? b : c.
void Compare(Expansion& e, const Operands& o) {
  const IlRelation relation = IlRelationField::Get(o.in.opcodeToken);
  const IlCompareValue value = IlCompareValueField::Get(o.in.opcodeToken);
  const auto [a, b, c] = o.args;
  if (CompareInOneSlot(e, relation, value, a, b, c)) return;
  if (relation == kIlEqual || relation == kIlNotEqual) return CompareEquality(e, o, relation, value);
  CompareOrdered(e, o, relation, value);
}

// IL_SET: 1.0 where a related to b holds, else 0.0.
void Set(Expansion& e, const Operands& o) {
  const IlRelation relation = IlRelationField::Get(o.in.opcodeToken);
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1(), u = e.t2();
  e.Mad(a, kOne, Negated(b));
  e.To(t);
  e.Carry();
  e.Registers(o.Reg(0), o.Reg(1), t);
  const Arg diff = At(2);
  auto cmp = [&](Arg x, Arg y, Arg condition) { e.Both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, x, y, condition); };
  switch (relation) {
    case kIlGreaterEqual: cmp(kOne, kZero, diff); break;
    case kIlGreater: cmp(kZero, kOne, Negated(diff)); break;
    case kIlLessEqual: cmp(kOne, kZero, Negated(diff)); break;
    case kIlLess: cmp(kZero, kOne, diff); break;
    case kIlEqual:
      cmp(kOne, kZero, diff);
      e.To(u);
      e.Carry();
      cmp(kOne, kZero, Negated(diff));
      e.To(t);
      e.Carry();
      e.Registers(u, o.Reg(1), t);
      e.Mad(At(2), At(0), kZero);
      break;
    default:
      cmp(kZero, kOne, diff);
      e.To(u);
      e.Carry();
      cmp(kZero, kOne, Negated(diff));
      e.To(t);
      e.Carry();
      e.Registers(t, u, t);
      e.Both(PixelRgbOp::kCnd, PixelAlphaOp::kCnd, kOne, kZero, kPresub);
      e.Presub(Presub::kSum);
      break;
  }
  e.ToDest();
}

namespace {

// The five slots that every angle opcode begins with: afterwards T1.x = sin(s/2) and T1.y = cos(s/2), where s is the
// component that operand 0's w selector names.
void HalfAngle(Expansion& e, const Operands& o, uint32_t k2, uint32_t k3) {
  const uint32_t t = e.t1();
  const IlAluOperand& operand = o.in.operands[0];
  const uint32_t code = operand.swizzle[3];
  Arg s = o.args[0];
  s.rgbSelect = code < 3    ? rgb::Operand(0, rgb::kXxx + code)
                : code == 3 ? rgb::Operand(0, rgb::kWww)
                : code == 4 ? rgb::kZero
                            : rgb::kOne;
  s.rgbModifier = s.alphaModifier;
  e.Rgb(PixelRgbOp::kMad, s, s, kZero);
  e.Alpha(PixelAlphaOp::kMad, s, Negated(kHalf), kZero);
  e.Fixed(t, kZ, true);  // s squared, -s/2
  e.Carry();
  e.Registers(o.Reg(0), t, k3);
  e.Rgb(PixelRgbOp::kMad, Replicated(1, 2), At(2), WithRgb(kZero, rgb::Operand(2, rgb::kWzy)));
  e.Fixed(t, kXy, false);
  e.Carry();
  e.Registers(o.Reg(0), t, k2);
  e.Rgb(PixelRgbOp::kMad, Replicated(1, 2), At(1), At(2));
  e.Fixed(t, kXy, false);
  e.Carry();
  e.Registers(o.Reg(0), t);
  e.Rgb(PixelRgbOp::kMad, Replicated(1, 2), At(1), kOne);
  e.Fixed(t, kXy, false);
  e.Carry();
  e.Rgb(PixelRgbOp::kMad, s, At(1), Replicated(1, 3));
  e.Fixed(t, kX, false);
  e.Carry();
  // 2 sin(s/2) times (sin(s/2), cos(s/2)), once the slot is scaled by two.
  e.Rgb(PixelRgbOp::kMad, Replicated(1, 0), At(1), kZero);
}

}  // namespace

void Angle(Expansion& e, const Operands& o) {
  const uint32_t t = e.t1(), d = o.in.dest;
  HalfAngle(e, o, o.emit.k2, o.emit.k3);
  constexpr Arg kOneMinus{rgb::kPresubXxx, 0, alpha::kPresubX, 0};
  switch (o.in.opcode) {
    case IL_COS:
      e.Fixed(t, kX, false);
      e.Carry(Scale::k2);
      e.RgbRegisters(t, t);
      e.Move(kOneMinus);
      e.Presub(Presub::kOneMinus0);
      e.ToDest();
      return;
    case IL_SIN:
      e.Fixed(t, kY, false);
      e.Carry(Scale::k2);
      e.Move(Replicated(1, 1));
      e.ToDest();
      return;
    case IL_TAN:
      e.Fixed(t, kXy, false);
      e.Carry(Scale::k2);
      e.RgbRegisters(t, t);
      e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, kOneMinus);
      e.Presub(Presub::kOneMinus0);
      e.Fixed(t, kX, false);  // 1 / cos s
      e.Carry();
      e.Mad(Replicated(0, 0), Replicated(1, 1), kZero);
      e.ToDest();
      return;
    default: break;
  }
  // IL_SINCOS: 2 sin^2(s/2) and sin s straight into the destination, then cos s = 1 - 2 sin^2(s/2).
  const uint32_t mask = e.RgbMask() & kXy;
  const bool x = (mask & kX) != 0, y = (mask & kY) != 0;
  e.Fixed(d, mask, false);
  if (!x && e.InstructionScale() == Scale::k1) {
    e.ScaleBoth(e.Current(), Scale::k2);
    return;
  }
  e.Carry(Scale::k2);
  e.Registers(o.Reg(0), d);
  e.Rgb(PixelRgbOp::kMad, Negated(Replicated(1, 0)), kOne, kOne);
  e.Fixed(d, x ? kX : kNoWrite, false);
  if ((o.in.saturate || e.InstructionScale() != Scale::k1) && y) {
    e.Carry();
    e.Registers(o.Reg(0), d);
    e.Rgb(PixelRgbOp::kMad, kZero, kZero, At(1));
    e.Fixed(d, mask, false);
  }
}

void Lit(Expansion& e, const Operands& o) {
  const uint32_t t = e.t1(), k1 = o.emit.k1;
  const Arg a = o.args[0];
  e.AlphaRegisters(o.Reg(0), k1);
  e.Rgb(PixelRgbOp::kMax, a, kZero);
  e.Alpha(PixelAlphaOp::kMax, a, Negated(Replicated(1, 3)));
  e.Fixed(t, kXy, true);  // max(a.x, 0), max(a.y, 0), the exponent's lower bound
  e.Carry();
  e.Registers(t);
  e.Rgb(PixelRgbOp::kMin, Replicated(0, 3), Replicated(1, 3));
  e.Alpha(PixelAlphaOp::kLn2, Replicated(0, 1));
  e.Fixed(t, kZ, true);  // the clamped exponent, log2 max(a.y, 0)
  e.Carry();
  e.Rgb(PixelRgbOp::kMad, kZero, kZero, Replicated(0, 0));
  e.Alpha(PixelAlphaOp::kMad, Replicated(0, 2), Replicated(0, 3), kZero);
  e.Fixed(t, kY, true);
  e.Carry();
  e.Rgb(PixelRgbOp::kMad, At(0), kOne, kHalf);
  e.Alpha(PixelAlphaOp::kEx2, Replicated(0, 3));
  e.Fixed(t, kX, true);  // above 0.5 exactly where a.x > 0; the power
  e.Carry();
  e.Rgb(PixelRgbOp::kCnd, Replicated(0, 3), kZero, Replicated(0, 0));
  e.Fixed(t, kZ, false);
  e.Carry();
  e.Registers(0, 0, 0);
  e.Move(kOne);
  e.Fixed(t, kX, true);
  e.Carry();
  e.Registers(t);
  e.Move(At(0));
  e.ToDest();
}

}  // namespace zrv::gl::g3il
