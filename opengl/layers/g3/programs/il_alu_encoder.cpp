// The encoder of IL arithmetic: the operations that take a slot or a few, and the entry that plans an instruction's
// slots and stores them.
#include "opengl/layers/g3/programs/il_alu_encoder.h"

#include <array>
#include <bit>
#include <cstring>

#include "opengl/layers/g3/programs/il_alu_slots.h"

namespace zrv::gl {

namespace rgb = pixel_rgb_sel;
namespace alpha = pixel_alpha_sel;

namespace g3il {
namespace {

// Encoding one instruction runs from EncodeAlu, which refuses it or fills the first slot's
// sources, through Expand, which tries the one-slot forms before the longer helpers, to
// Expansion's Store, which puts the finished slots into the record at emit.aluCount. A slot pairs
// a colour half with an alpha half, and longer expansions pass intermediate values between slots
// in the temporaries t1 and t2. The argument for operand n is built to read source position n, so
// a helper that changes a slot's registers must keep an operand at its own position or read it
// anew for another one. The two selector functions at the end translate IL swizzles into the
// argument selects that the expansions use.
struct SlotCount {
  uint32_t opcode;
  uint32_t slots;
};
// These counts are checked against the slot limit before anything is expanded, so an entry must
// not be smaller than the longest form of its operation. It may be larger than what is used:
// IL_CLAMP and IL_LRP are listed with 2 but have one-slot forms. IL_MOD's 9 is the 4 slots that
// IL_DIV spends before its multiply, plus 5 of its own.
constexpr SlotCount kSlotCounts[] = {
    {IL_ABS, 1},   {IL_ADD, 1},  {IL_CLAMP, 2},     {IL_CEIL, 2},    {IL_CMP, 5},         {IL_COS, 7},
    {IL_CROSS, 2}, {IL_DIST, 4}, {IL_DIV, 5},       {IL_DP2ADD, 1},  {IL_DP3, 1},         {IL_DP4, 1},
    {IL_DST, 4},   {IL_EXP, 2},  {IL_EX2, 1},       {IL_EX2_ALT, 1}, {IL_FACEFORWARD, 2}, {IL_FLR, 2},
    {IL_FRC, 1},   {IL_LEN, 3},  {IL_LIT, 7},       {IL_LN, 2},      {IL_LG2, 1},         {IL_LG2_ALT, 1},
    {IL_LRP, 2},   {IL_MAD, 1},  {IL_MAX, 1},       {IL_MIN, 1},     {IL_MOD, 9},         {IL_MOV, 1},
    {IL_MUL, 1},   {IL_NRM, 3},  {IL_REDUCE_PI, 3}, {IL_POW, 3},     {IL_RCP, 1},         {IL_REFLECT, 2},
    {IL_RND, 3},   {IL_RSQ, 1},  {IL_SET, 4},       {IL_SGN, 3},     {IL_SIN, 7},         {IL_SINCOS, 8},
    {IL_SQRT, 2},  {IL_SUB, 1},  {IL_TAN, 8},       {IL_TRUNC, 3},
};

// Null means that no defined literal has this register, which LiteralReads answers as "not the
// constant".
const IlLiteral* LiteralIn(const IlDecodeState& decode, uint32_t reg) {
  for (const IlLiteral& literal : decode.literals) {
    if (literal.defined && literal.reg == reg) return &literal;
  }
  return nullptr;
}

// One is compared by its bits and zero by value, so that a literal of -0.0, whose bits are not all
// clear, still counts as zero.
bool LiteralReads(const IlLiteral* literal, uint32_t component, bool one) {
  if (literal == nullptr) return false;
  const uint32_t bits = literal->value[component];
  if (one) return bits == std::bit_cast<uint32_t>(1.0f);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value == 0.0f;
}

// Whether the argument of operand n reads the constant 0.0 (or 1.0) in both halves: a constant select, or the
// components of a literal that it selects.
bool ReadsConstant(const Operands& o, uint32_t n, bool one) {
  const Arg arg = o.args[n];
  // A negated one is minus one; zero stays zero under every modifier.
  constexpr uint32_t kNegateBit = static_cast<uint32_t>(pixel_inst::Modifier::kNegate);
  // A negation in either half is enough to refuse, since the answer has to hold for both halves.
  if (one && ((arg.rgbModifier | arg.alphaModifier) & kNegateBit) != 0) return false;
  const IlLiteral* literal = LiteralIn(o.decode, o.Reg(n));
  bool rgbReads = arg.rgbSelect == (one ? rgb::kOne : rgb::kZero);
  if (!rgbReads) {
    // The xyz select reads three different components, so all three must hold the constant; the
    // replicated selects below need just the one they repeat. A rotated select such as yzx matches
    // none of these and leaves the answer false, which costs Clamp a slot but not its result.
    if (arg.rgbSelect == rgb::Operand(n, rgb::kXyz)) {
      rgbReads = LiteralReads(literal, 0, one) && LiteralReads(literal, 1, one) && LiteralReads(literal, 2, one);
    }
    for (uint32_t c = 0; c < 3; ++c) {
      if (arg.rgbSelect == rgb::Operand(n, rgb::kXxx + c)) rgbReads = LiteralReads(literal, c, one);
    }
    if (arg.rgbSelect == rgb::Operand(n, rgb::kWww)) rgbReads = LiteralReads(literal, 3, one);
  }
  bool alphaReads = arg.alphaSelect == (one ? alpha::kOne : alpha::kZero);
  for (uint32_t c = 0; c < 4 && !alphaReads; ++c) {
    if (arg.alphaSelect == alpha::Operand(n, c)) alphaReads = LiteralReads(literal, c, one);
  }
  return rgbReads && alphaReads;
}

// frc(x) into the first temporary, and a next slot that reads operand 0 and that temporary.
void FractionIntoFirst(Expansion& e, const Operands& o, Arg x) {
  // On return the second slot is open with operand 0 at source 0 and the fraction at source 1.
  // Callers therefore go on with their own argument for operand 0 and with At(1).
  e.Both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, x);
  e.To(e.t1());
  e.Carry();
  e.Registers(o.Reg(0), e.t1());
}

// A clamp to 0 and 1 is the output clamp of one slot; any other is a max and a min.
void Clamp(Expansion& e, const Operands& o) {
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1();
  const uint32_t rb = o.Reg(1), rc = o.Reg(2);
  // The one-slot form needs the bounds to be exactly 0 and 1. It sets no destination because
  // Expand has already done so.
  if (ReadsConstant(o, 1, false) && ReadsConstant(o, 2, true)) {
    e.Mad(a, kOne, kZero);
    e.ClampBoth(e.Current(), true);
    return;
  }
  // The lower bound is applied first, so the upper one wins if the bounds are crossed. With a = 5,
  // b = 0 and c = 3 the max gives 5 and the min gives 3.
  e.Both(PixelRgbOp::kMax, PixelAlphaOp::kMax, a, b);
  e.To(t);
  e.Carry();
  // The temporary takes the place of operand 0, while b and c stay at sources 1 and 2, where their
  // selects expect them.
  e.Registers(t, rb, rc);
  e.Both(PixelRgbOp::kMin, PixelAlphaOp::kMin, At(0), c);
  e.ToDest();
}

// Ceiling, floor, truncation and rounding, from the fraction of the operand.
void RoundToInteger(Expansion& e, const Operands& o) {
  const Arg a = o.args[0];
  const uint32_t t = e.t1();
  const uint32_t ra = o.Reg(0);
  switch (o.in.opcode) {
    case IL_CEIL:
      // The ceiling is a + frc(-a): for 1.25 the fraction of -1.25 is 0.75, and the sum is 2.
      FractionIntoFirst(e, o, Negated(a));
      e.Mad(At(1), kOne, a);
      e.ToDest();
      return;
    case IL_FLR:
      // The floor is a - frc(a): for -1.25 the fraction is 0.75, and the result is -2.
      FractionIntoFirst(e, o, a);
      e.Mad(a, kOne, Negated(At(1)));
      e.ToDest();
      return;
    case IL_TRUNC:
      // Truncation works on the magnitude and puts the sign back with a comparison on a. For -2.75
      // the magnitude loses 0.75 and becomes 2, and as a is negative the compare picks -2.
      FractionIntoFirst(e, o, Absolute(a));
      e.Mad(Absolute(a), kOne, Negated(At(1)));
      e.To(t);
      e.Carry();
      e.Both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, At(1), Negated(At(1)), a);
      e.ToDest();
      return;
    case IL_RND:
      // The three slots amount to floor(a + 0.5), so halves round upwards: 2.5 gives 3 and -2.5
      // gives -2.
      e.Mad(a, kOne, kHalf);
      e.To(t);
      e.Carry();
      e.Registers(ra, t);
      e.Both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, At(1));
      e.To(t);
      e.Carry();
      // The pre-subtraction works on source 0, so the fraction moves there and operand 0 goes to
      // source 1. That is why operand 0 is read anew for position 1 below instead of through a.
      e.Registers(t, ra);
      e.Mad(kPresub, kHalf, o.Read(0, 1));  // (1 - 2 frc(a + 0.5)) / 2 + a
      e.Presub(Presub::kOneMinusTwice0);
      e.ToDest();
      return;
    default: return;
  }
}

// The sign, 1, 0 or -1, as the sum of two comparisons.
void Sign(Expansion& e, const Operands& o) {
  const Arg a = o.args[0];
  const uint32_t t = e.t1(), u = e.t2();
  // The compare yields its first argument where the third is at least zero, otherwise its second.
  // This slot gives 1 for a >= 0 and the next gives -1 for a <= 0; at zero both apply and cancel,
  // while -3 gives 0 + -1.
  e.Both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, kOne, kZero, a);
  e.To(t);
  e.Carry();
  e.Both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, Negated(kOne), kZero, Negated(a));
  e.To(u);
  e.Carry();
  e.Registers(t, u);
  e.Mad(At(0), kOne, At(1));
  e.ToDest();
}

// The cross product: two products of rotated operands, the second less the first.
void Cross(Expansion& e, const Operands& o) {
  const IlAluInstruction& in = o.in;
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1();
  const uint32_t ra = o.Reg(0), rb = o.Reg(1);
  // Only a plain xyz select is replaced by a rotation; any other select is used as it stands. A
  // replicated component reads the same under every rotation.
  const bool aWhole = a.rgbSelect == rgb::Operand(0, rgb::kXyz), bWhole = b.rgbSelect == rgb::Operand(1, rgb::kXyz);
  auto rotate = [](Arg arg, bool whole, uint32_t n, uint32_t rotation) {
    return whole ? WithRgb(arg, rgb::Operand(n, rotation)) : arg;
  };
  // This slot forms a.zxy * b.yzx, and the last one subtracts it from a.yzx * b.zxy. For a = (1,
  // 0, 0) and b = (0, 1, 0) the first product is zero and the second is (0, 0, 1).
  e.Rgb(PixelRgbOp::kMad, rotate(a, aWhole, 0, rgb::kZxy), rotate(b, bWhole, 1, rgb::kYzx), kZero);
  // The alpha half computes 0 * 0 + 1, so the destination's w becomes 1. Its target stays the
  // destination while RgbTo sends just the colour half to the temporary.
  e.Alpha(PixelAlphaOp::kMad, kZero, kZero, kOne);
  e.RgbTo(t, e.RgbMask());
  e.Carry();
  // The alpha half of the first slot writes the destination's w and keeps the instruction's scale and clamp.
  pixel_inst::OutputScale::Set(e.Previous().alphaInst, e.InstructionScale());
  pixel_inst::Clamp::Set(e.Previous().alphaInst, in.saturate);
  e.Registers(ra, rb, t);
  e.Rgb(PixelRgbOp::kMad, rotate(a, aWhole, 0, rgb::kYzx), rotate(b, bWhole, 1, rgb::kZxy), Negated(At(2)));
  // The alpha write is off here, as the first slot has already written w.
  e.Fixed(in.dest, e.RgbMask(), false);
}

// Distance, length and normalisation, through the reciprocal square root of a dot product.
void Length(Expansion& e, const Operands& o) {
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1();
  const uint32_t ra = o.Reg(0), rb = o.Reg(1);
  switch (o.in.opcode) {
    case IL_DIST:
      // The root comes out as the reciprocal of the reciprocal square root: a difference of (3, 4,
      // 0) with equal w gives 25, then 0.2, then 5. The four-component product also takes in the
      // alpha half, so a difference in w counts towards the distance.
      e.Mad(a, kOne, Negated(b));
      e.Fixed(t, kXyz, true);
      e.Carry();
      e.Registers(t, rb);
      e.Both(PixelRgbOp::kDp4, PixelAlphaOp::kDp, At(0), At(0));
      e.Fixed(t, kXyz, true);
      e.Carry();
      e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRsq, At(0));
      e.Fixed(t, kXyz, true);
      e.Carry();
      e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, At(0));
      e.ToDest();
      return;
    case IL_LEN:
      // As with the distance, the operand's alpha half is part of the sum.
      e.Both(PixelRgbOp::kDp4, PixelAlphaOp::kDp, a, a);
      e.Fixed(t, kXyz, true);
      e.Carry();
      e.Registers(t);
      e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRsq, At(0));
      e.Fixed(t, kXyz, true);
      e.Carry();
      e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, At(0));
      e.ToDest();
      return;
    case IL_NRM:
      e.Rgb(PixelRgbOp::kDp4, a, a);
      e.Alpha(PixelAlphaOp::kDp, kZero, kZero);  // so that the product covers x, y and z only
      // Just the temporary's w is written, which is where the scalar operation of the next slot
      // reads the sum. For (3, 4, 0) it holds 25, the root slot turns that into 0.2, and the last
      // multiply gives (0.6, 0.8, 0).
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Registers(ra, t);
      e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRsq, At(1));
      e.To(t);
      e.Carry();
      e.Mad(a, At(1), kZero);
      e.ToDest();
      return;
    default: return;
  }
}

// Reflection about a normal, and a normal turned to face the other way from an incident vector.
void Reflection(Expansion& e, const Operands& o) {
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1();
  const uint32_t ra = o.Reg(0), rb = o.Reg(1), rc = o.Reg(2);
  switch (o.in.opcode) {
    case IL_REFLECT:
      e.Rgb(PixelRgbOp::kDp4, a, b);
      e.Alpha(PixelAlphaOp::kDp, a, b);
      e.Fixed(t, kNoWrite, true);
      // The output scale doubles the dot product on its way into the temporary, which saves a slot
      // for the factor 2. With a = (1, -1, 0) and b = (0, 1, 0) the product -1 is stored as -2,
      // and 2 * b + a gives (1, 1, 0).
      e.Carry(Scale::k2);
      e.Registers(ra, rb, t);
      e.Mad(Negated(Replicated(2, 3)), b, a);
      e.ToDest();
      return;
    case IL_FACEFORWARD:
      e.Rgb(PixelRgbOp::kDp4, a, b);
      e.Alpha(PixelAlphaOp::kDp, a, b);
      e.To(t);
      e.Carry();
      e.Registers(t, rb, rc);
      // A dot product of zero or more selects -c and a negative one selects c, so a perpendicular
      // vector also turns the normal.
      e.Both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, Negated(c), c, At(0));
      e.ToDest();
      return;
    default: return;
  }
}

// Linear interpolation, in one slot where the pre-subtraction can take it.
void Lerp(Expansion& e, const Operands& o) {
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1();
  const uint32_t ra = o.Reg(0), rb = o.Reg(1), rc = o.Reg(2);
  if (LerpFitsOneSlot(o.args[1], o.args[2])) {
    // The pre-subtraction takes b and c straight from sources 1 and 0, not through their own
    // arguments, so the operands are reordered and a is read anew for position 2.
    e.Registers(rc, rb, ra);
    e.Mad(o.Read(0, 2), kPresub, At(0));  // a (b - c) + c
    e.Presub(Presub::kOneMinus0Of1);
    return;
  }
  // The first slot gives a * c - c and the second subtracts it from a * b, which equals a * (b -
  // c) + c. With a = 0.25, b = 8 and c = 4 that is 2 - (-3) = 5.
  e.Mad(a, c, Negated(c));
  e.To(t);
  e.Carry();
  e.Registers(ra, rb, t);
  e.Mad(a, b, Negated(At(2)));
  e.ToDest();
}

// Division and modulo, through the reciprocal of the divisor.
void DivideOrModulo(Expansion& e, const Operands& o) {
  const IlAluInstruction& in = o.in;
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1(), u = e.t2();
  const uint32_t ra = o.Reg(0), rb = o.Reg(1);
  // The reciprocals of the divisor are expected in the first temporary afterwards, as the multiply
  // below reads them from there.
  Reciprocals(e, o);
  e.Carry();
  e.Registers(ra, t);
  e.Mad(a, At(1), kZero);
  if (in.opcode == IL_DIV) {
    e.ToDest();
    return;
  }
  e.To(t);  // the quotient q
  e.Carry();
  // The rest computes a - b * trunc(a / b), so the remainder takes the sign of a. For a = -7 and b
  // = 2, q is -3.5, its magnitude truncates to 3, the compare restores -3, and -7 + 6 gives -1.
  e.Both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, Absolute(At(1)));
  e.To(u);
  e.Carry();
  e.Registers(ra, t, u);
  e.Mad(Absolute(At(1)), kOne, Negated(At(2)));
  e.To(u);  // trunc |q|
  e.Carry();
  e.Both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, At(2), Negated(At(2)), At(1));
  e.To(t);  // trunc q
  e.Carry();
  e.Registers(ra, rb, t);
  e.Mad(At(2), Negated(b), a);
  e.ToDest();
}

// The distance vector, component by component.
void DistanceVector(Expansion& e, const Operands& o) {
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1();
  const uint32_t rb = o.Reg(1);
  // The vector (1, a.y * b.y, a.z, b.w) is gathered in the temporary: x and w here, then y and z
  // from a, then y multiplied by b.y. Because the destination is written by the final move alone,
  // it may be the same register as an operand.
  e.Rgb(PixelRgbOp::kMad, kZero, kZero, kOne);
  e.Alpha(PixelAlphaOp::kMad, kZero, kZero, b);
  e.Fixed(t, kX, true);
  e.Carry();
  e.Rgb(PixelRgbOp::kMad, kZero, kZero, a);
  e.Fixed(t, kYz, false);
  e.Carry();
  e.RgbRegisters(t, rb);
  e.Rgb(PixelRgbOp::kMad, At(0), b, kZero);
  e.Fixed(t, kY, false);
  e.Carry();
  e.Registers(t, rb);
  e.Move(At(0));
  e.ToDest();
}

// Exponent, natural logarithm, power and square root, from the scalar half's base-2 operations.
void ExponentOrLogarithm(Expansion& e, const Operands& o) {
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1();
  const uint32_t ra = o.Reg(0), rb = o.Reg(1);
  switch (o.in.opcode) {
    case IL_EXP:
      // The constant goes to source 1 of the colour addresses only, so the alpha half's own
      // addresses still name the operands as EncodeAlu set them.
      e.RgbRegisters(ra, o.emit.k1);
      e.Alpha(PixelAlphaOp::kMad, a, Replicated(1, 1), kZero);  // a log2 e
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Registers(t, o.emit.k1);
      e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kEx2, At(0));
      e.ToDest();
      return;
    case IL_LN:
      e.Alpha(PixelAlphaOp::kLn2, a);
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Registers(t, o.emit.k1);
      e.Mad(Replicated(0, 3), Replicated(1, 2), kZero);  // log2 a times ln 2
      e.ToDest();
      return;
    case IL_POW:
      // The power is 2 to the b * log2(a): for a = 4 and b = 3 the slots give 2, 6 and 64. The
      // intermediate values live in the temporary's w alone.
      e.Alpha(PixelAlphaOp::kLn2, a);
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Registers(t, rb);
      e.Alpha(PixelAlphaOp::kMad, Replicated(0, 3), b, kZero);
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kEx2, At(0));
      e.ToDest();
      return;
    case IL_SQRT:
      // The root is the reciprocal of the reciprocal square root: 16 gives 0.25 and then 4.
      e.Alpha(PixelAlphaOp::kRsq, a);
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Registers(t);
      e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, At(0));
      e.ToDest();
      return;
    default: return;
  }
}

// An angle reduced by whole turns, for the angle functions.
void ReducePi(Expansion& e, const Operands& o) {
  const Arg a = o.args[0];
  const uint32_t t = e.t1();
  const uint32_t ra = o.Reg(0);
  e.Registers(ra, o.emit.k2);
  e.Alpha(PixelAlphaOp::kMad, a, Replicated(1, 3), kHalf);  // a / (2 pi) + 0.5
  e.Fixed(t, kNoWrite, true);
  e.Carry();
  e.Registers(t, o.emit.k2);
  e.Alpha(PixelAlphaOp::kFrc, Replicated(0, 3));
  e.Fixed(t, kNoWrite, true);
  // The fraction f is stored doubled, so the last slot's 2f * pi - pi covers -pi up to but not
  // including pi. An angle of 2.5 pi becomes 1.75, then 0.75, then 1.5, and ends as 0.5 pi.
  e.Carry(Scale::k2);
  e.Mad(Replicated(0, 3), Replicated(1, 2), Negated(Replicated(1, 2)));
  e.ToDest();
}

// The operations that take one slot. False for any other.
bool ExpandInOneSlot(Expansion& e, const Operands& o) {
  const IlAluInstruction& in = o.in;
  const auto [a, b, c] = o.args;
  switch (in.opcode) {
    case IL_ABS: e.Move(Absolute(a)); return true;
    case IL_ADD: e.Mad(a, kOne, b); return true;
    case IL_SUB: e.Mad(a, kOne, Negated(b)); return true;
    case IL_MUL: e.Mad(a, b, kZero); return true;
    case IL_MAD: e.Mad(a, b, c); return true;
    case IL_MOV:
      if (in.presub < 0) {
        e.Move(a);
      } else {
        // The selects come from the pre-subtraction, but the operand's own modifiers are kept and
        // apply to its result.
        e.Move({kPresub.rgbSelect, a.rgbModifier, kPresub.alphaSelect, a.alphaModifier});
        e.Presub(static_cast<Presub>(in.presub & 3));
      }
      return true;
    case IL_MAX: e.Both(PixelRgbOp::kMax, PixelAlphaOp::kMax, a, b); return true;
    case IL_MIN: e.Both(PixelRgbOp::kMin, PixelAlphaOp::kMin, a, b); return true;
    case IL_FRC: e.Both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, a); return true;
    case IL_DP3: e.Both(PixelRgbOp::kDp3, PixelAlphaOp::kDp, a, b); return true;
    case IL_DP4: e.Both(PixelRgbOp::kDp4, PixelAlphaOp::kDp, a, b); return true;
    case IL_DP2ADD: e.Both(PixelRgbOp::kD2a, PixelAlphaOp::kDp, a, b, c); return true;
    // For the scalar operations the alpha half computes the value, and the colour half's kRepl
    // repeats it in x, y and z.
    case IL_RCP: e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, a); return true;
    case IL_RSQ: e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRsq, a); return true;
    case IL_EX2:
    case IL_EX2_ALT: e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kEx2, a); return true;
    case IL_LG2:
    case IL_LG2_ALT: e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kLn2, a); return true;
    default: return false;
  }
}

void Expand(Expansion& e, const Operands& o) {
  // The destination is set before anything else, so one-slot forms need not name it; longer
  // expansions redirect their earlier slots with To or Fixed and come back with ToDest.
  e.ToDest();
  if (ExpandInOneSlot(e, o)) return;
  switch (o.in.opcode) {
    case IL_CLAMP: Clamp(e, o); return;
    case IL_CEIL:
    case IL_FLR:
    case IL_TRUNC:
    case IL_RND: RoundToInteger(e, o); return;
    case IL_SGN: Sign(e, o); return;
    case IL_CROSS: Cross(e, o); return;
    case IL_DIST:
    case IL_LEN:
    case IL_NRM: Length(e, o); return;
    case IL_REFLECT:
    case IL_FACEFORWARD: Reflection(e, o); return;
    case IL_LRP: Lerp(e, o); return;
    case IL_DIV:
    case IL_MOD: DivideOrModulo(e, o); return;
    case IL_DST: DistanceVector(e, o); return;
    case IL_EXP:
    case IL_LN:
    case IL_POW:
    case IL_SQRT: ExponentOrLogarithm(e, o); return;
    case IL_REDUCE_PI: ReducePi(e, o); return;
    case IL_LIT: Lit(e, o); return;
    case IL_COS:
    case IL_SIN:
    case IL_SINCOS:
    case IL_TAN: Angle(e, o); return;
    case IL_CMP: Compare(e, o); return;
    case IL_SET: Set(e, o); return;
    default: return;
  }
}

// Opcodes other than the two comparisons pass at once. IL_CMP needs both a known relation and a
// known compare value, while IL_SET is checked for its relation only.
bool DefinedComparison(const IlAluInstruction& in) {
  if (in.opcode != IL_CMP && in.opcode != IL_SET) return true;
  if (IlRelationField::Get(in.opcodeToken) > kIlLess) return false;
  return in.opcode != IL_CMP || IlCompareValueField::Get(in.opcodeToken) <= kIlCompareMinusOne;
}

uint32_t EncodeAlu(IlEmitState& emit, const IlDecodeState& decode, const IlAluInstruction& in) {
  const uint32_t first = emit.aluCount;
  // Both refusals come before any write, so the record and the slot count stay as they were. The
  // check uses the table's count, so an interpolation that would fit one slot is still refused
  // when just one is left; filling the limit exactly is allowed.
  if (first + G3CountAluSlots(in.opcode) > kIlAluSlotLimit) return kIlResourcesExceeded;
  // A relation or value without a meaning makes the token stream invalid.
  if (!DefinedComparison(in)) return kIlInvalidStream;
  PixelShaderRecord& record = *emit.record;

  Words words;
  // The first slot starts from two fields already in the record, the reserved address bit and
  // NopAfter, since storing freshly built words would otherwise lose them.
  words.rgbAddr = record.rgbAddr[first] & pixel_rgb_addr::Reserved31::kMask;
  words.alphaInst = record.alphaInst[first] & pixel_inst::NopAfter::kMask;
  Expansion e(emit, in);
  Operands o{in, decode, emit};
  // Operand n goes to source position n in both halves, and operands past the third are ignored.
  // The loop counts down with the test before the decrement, so an operand count of zero runs it
  // not at all.
  for (uint32_t n = in.operandCount < 3 ? in.operandCount : 3; n-- > 0;) {
    static constexpr std::array<void (*)(uint32_t&, uint32_t), 3> kSetSource{
        pixel_addr::Src0::Set, pixel_addr::Src1::Set, pixel_addr::Src2::Set};
    kSetSource[n](words.rgbAddr, in.operands[n].reg);
    kSetSource[n](words.alphaAddr, in.operands[n].reg);
    o.args[n] = o.Read(n, n);
  }
  e.Begin(words);
  // The instruction's scale and clamp belong to its result, not to intermediate values. Cross has
  // to set them again on its first slot, because that slot already writes a part of the result.
  e.ScaleBoth(e.Current(), e.InstructionScale());
  e.ClampBoth(e.Current(), in.saturate);
  Expand(e, o);
  e.Store(record, first);
  // The count moves on by the slots really used, which may be fewer than the table reserved.
  emit.aluCount = first + e.Count();
  return kIlSuccess;
}

}  // namespace
}  // namespace g3il

uint32_t G3EncodeAluInstruction(IlEmitState& emit, const IlDecodeState& decode, const IlAluInstruction& instruction) {
  return g3il::EncodeAlu(emit, decode, instruction);
}

// Apart from the xyz check, the first two components decide: (y, y, y) becomes yyy and (y, z, x)
// becomes yzx. Mixtures outside these forms are not kept, so (x, x, z) comes out as xxx and (0, 0,
// 1) as zero throughout.
uint32_t G3SelectRgbArgument(const std::array<uint32_t, 4>& swizzle, uint32_t position) {
  const uint32_t x = swizzle[0], y = swizzle[1], z = swizzle[2];
  if (x == kIlSelectX && y == kIlSelectY && z == kIlSelectZ) return rgb::Operand(position, rgb::kXyz);
  switch (x) {
    case kIlSelectX: return rgb::Operand(position, rgb::kXxx);
    case kIlSelectY: return rgb::Operand(position, y == kIlSelectY ? rgb::kYyy : rgb::kYzx);
    case kIlSelectZ: return rgb::Operand(position, y == kIlSelectZ ? rgb::kZzz : rgb::kZxy);
    case kIlSelectW: return rgb::Operand(position, y == kIlSelectW ? rgb::kWww : rgb::kWzy);
    case kIlSelectZero: return rgb::kZero;
    default: return rgb::kOne;
  }
}

// Here an unlisted component falls back to w, whereas the colour version falls back to one.
uint32_t G3SelectAlphaArgument(uint32_t component, uint32_t position) {
  switch (component) {
    case kIlSelectX:
    case kIlSelectY:
    case kIlSelectZ: return alpha::Operand(position, component);
    case kIlSelectZero: return alpha::kZero;
    case kIlSelectOne: return alpha::kOne;
    default: return alpha::Operand(position, 3);
  }
}

// An opcode added to Expand needs an entry in the table too, or EncodeAlu checks the limit with
// the count for unknown opcodes.
uint32_t G3CountAluSlots(uint32_t opcode) {
  for (const g3il::SlotCount& entry : g3il::kSlotCounts) {
    if (entry.opcode == opcode) return entry.slots;
  }
  return kIlUnknownOpcodeSlots;
}

}  // namespace zrv::gl
