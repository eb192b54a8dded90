// The expansion of IL arithmetic into ALU slots. The first slot is set up from the instruction; each further slot
// starts as a copy of the one before, which is then left unscaled and unclamped unless the expansion says otherwise,
// so that only the last slot applies the instruction's scale and saturation. Every slot names its destination.
#include "opengl/layers/g3/pixel/il_alu_encoder.h"

#include <array>
#include <cstring>

namespace zrv::gl {

namespace rgb = pixel_rgb_sel;
namespace alpha = pixel_alpha_sel;

namespace g3il {
namespace {

using pixel_inst::Modifier;
using pixel_inst::Presub;
using pixel_inst::Scale;

// The longest expansion sets this size: IL_MOD takes up to four slots for reciprocals and five
// more for the quotient, its truncation and the final subtraction. Nothing checks the count while
// slots are added, so a longer expansion needs a larger value here.
constexpr uint32_t kMaxSlots = 9;
constexpr uint32_t kKeep = ~0u;  // an operand register that the slot leaves as it is
constexpr uint32_t kNoWrite = 0;
constexpr uint32_t kX = 0x1, kY = 0x2, kZ = 0x4, kXy = 0x3, kYz = 0x6, kXyz = 0x7;

// For each opcode, the most slots its expansion can take, not the number it will take. IL_CMP is
// listed with 5, but a comparison that the hardware does directly needs 1 and an ordered one needs
// 2. The number is used to reserve room before anything is expanded, so an entry below the real
// maximum would let an expansion pass the slot limit.
struct SlotCount {
  uint32_t opcode;
  uint32_t slots;
};
constexpr SlotCount kSlotCounts[] = {
    {IL_ABS, 1},    {IL_ADD, 1},     {IL_CLAMP, 2},      {IL_CEIL, 2},       {IL_CMP, 5},     {IL_COS, 7},
    {IL_CROSS, 2},  {IL_DIST, 4},    {IL_DIV, 5},        {IL_DP2ADD, 1},     {IL_DP3, 1},     {IL_DP4, 1},
    {IL_DST, 4},    {IL_EXP, 2},     {IL_EX2, 1},        {IL_EX2_ALT, 1},    {IL_FACEFORWARD, 2},
    {IL_FLR, 2},    {IL_FRC, 1},     {IL_LEN, 3},        {IL_LIT, 7},        {IL_LN, 2},      {IL_LG2, 1},
    {IL_LG2_ALT, 1}, {IL_LRP, 2},    {IL_MAD, 1},        {IL_MAX, 1},        {IL_MIN, 1},     {IL_MOD, 9},
    {IL_MOV, 1},    {IL_MUL, 1},     {IL_NRM, 3},        {IL_REDUCE_PI, 3},  {IL_POW, 3},     {IL_RCP, 1},
    {IL_REFLECT, 2}, {IL_RND, 3},    {IL_RSQ, 1},        {IL_SET, 4},        {IL_SGN, 3},     {IL_SIN, 7},
    {IL_SINCOS, 8}, {IL_SQRT, 2},    {IL_SUB, 1},        {IL_TAN, 8},        {IL_TRUNC, 3},
};

// One argument as both halves read it.
struct Arg {
  // The selects name a source position (0, 1 or 2) and a component, not a register. An argument
  // therefore stays valid in a later slot only while the same register stands at its position; an
  // expansion that moves a register has to build the argument again with At, Replicated or Read.
  uint32_t rgbSelect = rgb::kZero;
  uint32_t rgbModifier = 0;
  uint32_t alphaSelect = alpha::kZero;
  uint32_t alphaModifier = 0;
};

constexpr Arg kZero{rgb::kZero, 0, alpha::kZero, 0};
constexpr Arg kOne{rgb::kOne, 0, alpha::kOne, 0};
constexpr Arg kHalf{rgb::kHalf, 0, alpha::kHalf, 0};
constexpr Arg kPresub{rgb::kPresubXyz, 0, alpha::kPresubW, 0};

// Bit 0 of a modifier is the sign and is toggled, not set, so negating an operand that is already
// negated gives it back, and negating an absolute value gives -|a|.
constexpr Arg Negated(Arg arg) {
  arg.rgbModifier ^= 1;
  arg.alphaModifier ^= 1;
  return arg;
}
// Both modifiers are replaced, which drops a negation the operand had: |-a| is |a|.
constexpr Arg Absolute(Arg arg) {
  arg.rgbModifier = arg.alphaModifier = static_cast<uint32_t>(Modifier::kAbsolute);
  return arg;
}
// The register at `position`, read whole.
constexpr Arg At(uint32_t position) {
  return {rgb::Operand(position, rgb::kXyz), 0, alpha::Operand(position, 3), 0};
}
// One component of the register at `position`, replicated.
constexpr Arg Replicated(uint32_t position, uint32_t component) {
  // The selects for x, y and z follow one another, so the component can be added to the first; w
  // has a select of its own.
  const uint32_t select = component < 3 ? rgb::kXxx + component : rgb::kWww;
  return {rgb::Operand(position, select), 0, alpha::Operand(position, component), 0};
}
// An RGB select of its own with the alpha select of `arg`.
constexpr Arg WithRgb(Arg arg, uint32_t select) {
  arg.rgbSelect = select;
  return arg;
}

constexpr uint32_t Op(PixelRgbOp op) { return static_cast<uint32_t>(op); }
constexpr uint32_t Op(PixelAlphaOp op) { return static_cast<uint32_t>(op); }

// One ALU slot: an RGB half and an alpha half that run side by side, each with an address word
// (sources, destination, write bits) and an instruction word (operation, arguments, presubtract,
// scale, clamp).
struct Words {
  uint32_t rgbAddr = 0, alphaAddr = 0, rgbInst = 0, alphaInst = 0;
};

// Only the operation and its three arguments are replaced. Presubtract, scale and clamp keep what
// the slot was copied with, which is how the instruction's scale and clamp reach the last slot.
void SetArgs(uint32_t& word, uint32_t operation, std::array<uint32_t, 3> selects, std::array<uint32_t, 3> modifiers) {
  using namespace pixel_inst;
  Operation::Set(word, operation);
  ArgASel::Set(word, selects[0]);
  ArgAMod::Set(word, static_cast<Modifier>(modifiers[0]));
  ArgBSel::Set(word, selects[1]);
  ArgBMod::Set(word, static_cast<Modifier>(modifiers[1]));
  ArgCSel::Set(word, selects[2]);
  ArgCMod::Set(word, static_cast<Modifier>(modifiers[2]));
}

// The slots of one instruction, written into the record only when the whole expansion is planned.
class Expansion {
 public:
  Expansion(const IlEmitState& emit, const IlAluInstruction& in) : emit_(emit), in_(in) {}

  // Valid only after Begin, and Previous only after a Carry. The reference names one fixed slot,
  // so after a Carry it has to be fetched again to reach the new slot.
  Words& Current() { return slots_[count_ - 1]; }
  Words& Previous() { return slots_[count_ - 2]; }
  uint32_t Count() const { return count_; }
  uint32_t t1() const { return emit_.t1; }
  uint32_t t2() const { return emit_.t2; }

  void Begin(const Words& first) {
    slots_[0] = first;
    count_ = 1;
  }

  // Begins the next slot as a copy of this one, which is left with `behind` as its scale and no clamp.
  void Carry(Scale behind = Scale::k1) {
    // The copy is taken before the old slot is reset, so the new slot inherits the scale and clamp
    // that the old one loses. It also inherits registers, destination and both operations: a half
    // that the next step does not set again repeats its old operation, and must have its write
    // turned off if that result is not wanted.
    slots_[count_] = slots_[count_ - 1];
    Words& left = slots_[count_ - 1];
    ++count_;
    ScaleBoth(left, behind);
    ClampBoth(left, false);
  }

  void Registers(uint32_t r0, uint32_t r1 = kKeep, uint32_t r2 = kKeep) {
    RgbRegisters(r0, r1, r2);
    AlphaRegisters(r0, r1, r2);
  }
  // Setting the two halves apart matters because x, y and z of a source are fetched through the
  // RGB address word and w through the alpha address word, whichever half reads them. IL_EXP
  // points only the RGB word at k1 to read k1.y in the alpha half; IL_LIT points only the alpha
  // word at it to read k1.w.
  void RgbRegisters(uint32_t r0, uint32_t r1 = kKeep, uint32_t r2 = kKeep) { SetRegisters(Current().rgbAddr, r0, r1, r2); }
  void AlphaRegisters(uint32_t r0, uint32_t r1 = kKeep, uint32_t r2 = kKeep) {
    SetRegisters(Current().alphaAddr, r0, r1, r2);
  }

  void Rgb(PixelRgbOp op, Arg a = kZero, Arg b = kZero, Arg c = kZero) {
    SetArgs(Current().rgbInst, Op(op), {a.rgbSelect, b.rgbSelect, c.rgbSelect},
            {a.rgbModifier, b.rgbModifier, c.rgbModifier});
  }
  void Alpha(PixelAlphaOp op, Arg a = kZero, Arg b = kZero, Arg c = kZero) {
    SetArgs(Current().alphaInst, Op(op), {a.alphaSelect, b.alphaSelect, c.alphaSelect},
            {a.alphaModifier, b.alphaModifier, c.alphaModifier});
  }
  void Both(PixelRgbOp rgbOp, PixelAlphaOp alphaOp, Arg a = kZero, Arg b = kZero, Arg c = kZero) {
    Rgb(rgbOp, a, b, c);
    Alpha(alphaOp, a, b, c);
  }
  void Mad(Arg a, Arg b, Arg c) { Both(PixelRgbOp::kMad, PixelAlphaOp::kMad, a, b, c); }
  void Move(Arg c) { Mad(kZero, kZero, c); }

  void RgbTo(uint32_t reg, uint32_t mask) {
    pixel_addr::Dest::Set(Current().rgbAddr, reg);
    pixel_rgb_addr::WriteMask::Set(Current().rgbAddr, mask);
  }
  void AlphaTo(uint32_t reg, bool write) {
    pixel_addr::Dest::Set(Current().alphaAddr, reg);
    pixel_alpha_addr::Write::Set(Current().alphaAddr, write);
  }
  // The register with the instruction's write mask.
  void To(uint32_t reg) {
    RgbTo(reg, RgbMask());
    AlphaTo(reg, WritesW());
  }
  void ToDest() { To(in_.dest); }
  // For intermediate results, whose components are fixed by the expansion and have nothing to do
  // with the instruction's write mask.
  void Fixed(uint32_t reg, uint32_t rgbMask, bool alphaWrite) {
    RgbTo(reg, rgbMask);
    AlphaTo(reg, alphaWrite);
  }

  // The presubtract works on whole source registers, before any select or modifier, and takes
  // effect only where an argument selects its result. Later slots inherit the setting.
  void Presub(Presub p) {
    pixel_inst::PresubOp::Set(Current().rgbInst, p);
    pixel_inst::PresubOp::Set(Current().alphaInst, p);
  }
  void ScaleBoth(Words& slot, Scale scale) {
    pixel_inst::OutputScale::Set(slot.rgbInst, scale);
    pixel_inst::OutputScale::Set(slot.alphaInst, scale);
  }
  void ClampBoth(Words& slot, bool clamp) {
    pixel_inst::Clamp::Set(slot.rgbInst, clamp);
    pixel_inst::Clamp::Set(slot.alphaInst, clamp);
  }
  Scale InstructionScale() const {
    // A shift of 1 to 6 is used directly as the scale's code; 0 or anything above 6 means no
    // scaling.
    return in_.shift >= 1 && in_.shift <= 6 ? static_cast<Scale>(in_.shift) : Scale::k1;
  }

  uint32_t RgbMask() const {
    // Only a mask entry of exactly 1 counts as a write; any other value leaves the component
    // alone.
    return (in_.writeMask[0] == 1 ? kX : 0) | (in_.writeMask[1] == 1 ? kY : 0) | (in_.writeMask[2] == 1 ? kZ : 0);
  }
  bool WritesW() const { return in_.writeMask[3] == 1; }

  void Store(PixelShaderRecord& record, uint32_t first) const {
    for (uint32_t i = 0; i < count_; ++i) {
      record.rgbAddr[first + i] = slots_[i].rgbAddr;
      record.alphaAddr[first + i] = slots_[i].alphaAddr;
      record.rgbInst[first + i] = slots_[i].rgbInst;
      record.alphaInst[first + i] = slots_[i].alphaInst;
    }
  }

 private:
  static void SetRegisters(uint32_t& word, uint32_t r0, uint32_t r1, uint32_t r2) {
    if (r0 != kKeep) pixel_addr::Src0::Set(word, r0);
    if (r1 != kKeep) pixel_addr::Src1::Set(word, r1);
    if (r2 != kKeep) pixel_addr::Src2::Set(word, r2);
  }

  // Both are references, so the emit state and the instruction have to outlive the expansion.
  const IlEmitState& emit_;
  const IlAluInstruction& in_;
  std::array<Words, kMaxSlots> slots_{};
  uint32_t count_ = 0;
};

// The instruction's operands as step one of every expansion prepares them.
struct Operands {
  const IlAluInstruction& in;
  const IlDecodeState& decode;
  const IlEmitState& emit;
  // Operands that the instruction does not have stay at the constant zero, so an expansion may
  // name all three.
  std::array<Arg, 3> args{};

  // Operand n read at `position`, with its modifiers.
  Arg Read(uint32_t n, uint32_t position) const {
    // The negation is added on top of the absolute value, so an operand with both reads as -|a|.
    // RGB and alpha are negated separately, which is why the two modifiers of an argument can
    // differ.
    const IlAluOperand& o = in.operands[n];
    const uint32_t absolute = o.absolute ? static_cast<uint32_t>(Modifier::kAbsolute) : 0;
    return {G3SelectRgbArgument(o.swizzle, position), absolute + (o.rgbNegate ? 1u : 0u),
            G3SelectAlphaArgument(o.swizzle[3], position), absolute + (o.alphaNegate ? 1u : 0u)};
  }
  uint32_t Reg(uint32_t n) const { return in.operands[n].reg; }
};

const IlLiteral* LiteralIn(const IlDecodeState& decode, uint32_t reg) {
  for (const IlLiteral& literal : decode.literals) {
    if (literal.defined && literal.reg == reg) return &literal;
  }
  return nullptr;
}

// One is compared by its bits and zero by its value, so that -0.0 (0x80000000) counts as zero too.
// A register without a literal never matches, since its contents are not known here.
bool LiteralReads(const IlLiteral* literal, uint32_t component, bool one) {
  if (literal == nullptr) return false;
  const uint32_t bits = literal->value[component];
  if (one) return bits == 0x3F800000;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value == 0.0f;
}

// Whether the argument of operand n reads the constant 0.0 (or 1.0) in both halves: a constant select, or the
// components of a literal that it selects.
bool ReadsConstant(const Operands& o, uint32_t n, bool one) {
  // The comparisons below rebuild selects for position n, so they hold only for arguments as they
  // were first read, with operand n at position n. A mixed select such as yzx matches none of them
  // and gives false, which costs a slot but no accuracy.
  const Arg arg = o.args[n];
  const IlLiteral* literal = LiteralIn(o.decode, o.Reg(n));
  bool rgbReads = arg.rgbSelect == (one ? rgb::kOne : rgb::kZero);
  if (!rgbReads) {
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

// The one-slot form takes b - c from the presubtract, which sees the registers as they are. Any
// swizzle or modifier on b or c would be lost, so both must be read plain; a may have either,
// because it is an ordinary argument.
bool SimpleLerp(const Operands& o) {
  const Arg b = o.args[1], c = o.args[2];
  return b.rgbSelect == rgb::Operand(1, rgb::kXyz) && b.alphaSelect == alpha::Operand(1, 3) &&
         c.rgbSelect == rgb::Operand(2, rgb::kXyz) && c.alphaSelect == alpha::Operand(2, 3) && b.rgbModifier == 0 &&
         b.alphaModifier == 0 && c.rgbModifier == 0 && c.alphaModifier == 0;
}

// The slots that leave T1 holding the reciprocal of each component that operand 1 selects, one slot per distinct
// selector, its w first.
void Reciprocals(Expansion& e, const Operands& o) {
  const std::array<uint32_t, 4>& swizzle = o.in.operands[1].swizzle;
  // Only the alpha half can compute a reciprocal; the RGB half replicates its result. This first
  // slot puts the reciprocal of the w selection into every written component, and the slots after
  // it overwrite those that select something else.
  e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, o.args[1]);
  e.To(e.t1());
  // The w slot serves x, y and z only when they are read with the same modifier.
  std::array<bool, 6> handled{};
  handled[swizzle[3] % 6] = o.args[1].rgbModifier == o.args[1].alphaModifier;
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t code = swizzle[i] % 6;
    if (handled[code]) continue;
    handled[code] = true;
    // Gathers all the components with the same selector, so they share a slot. For the swizzle x,
    // x, y, w the first slot writes 1/w, the second 1/x with mask 3 (x and y), the third 1/y with
    // mask 4 (z).
    uint32_t mask = 0;
    for (uint32_t j = i; j < 3; ++j) mask |= swizzle[j] % 6 == code ? 1u << j : 0;
    e.Carry();
    // The scalar unit stands in for an RGB component here, so it takes the operand's RGB modifier,
    // not its alpha one.
    const Arg component{rgb::kZero, 0, G3SelectAlphaArgument(code, 1), o.args[1].rgbModifier};
    e.Both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, component);
    e.Fixed(e.t1(), mask, false);
  }
}

// IL_CMP: (a related to the compare value) ? b : c.
void Compare(Expansion& e, const Operands& o) {
  const IlRelation relation = IlRelationField::Get(o.in.opcodeToken);
  const IlCompareValue value = IlCompareValueField::Get(o.in.opcodeToken);
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1(), u = e.t2();
  // CMP picks x where the condition is >= 0, and CND picks x where it is > 0.5. The first can test
  // only "at least" and the second only "greater"; the other relations come from swapping b and c
  // or negating the condition.
  auto finish = [&](bool cnd, Arg x, Arg y, Arg condition) {
    if (cnd) {
      e.Both(PixelRgbOp::kCnd, PixelAlphaOp::kCnd, x, y, condition);
    } else {
      e.Both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, x, y, condition);
    }
    e.ToDest();
  };
  // Comparisons that one slot can do, because the value is already the threshold of CMP or CND.
  // For a >= -0.5 the slot tests -a > 0.5, which is a < -0.5, and so has to pick c when it holds:
  // hence both the swap and the negation.
  struct Single {
    IlRelation relation;
    IlCompareValue value;
    bool cnd, swap, negate;
  };
  static constexpr Single kSingles[] = {
      {kIlGreaterEqual, kIlCompareZero, false, false, false},  {kIlLess, kIlCompareZero, false, true, false},
      {kIlGreater, kIlCompareHalf, true, false, false},        {kIlLessEqual, kIlCompareHalf, true, true, false},
      {kIlGreaterEqual, kIlCompareMinusHalf, true, true, true}, {kIlLess, kIlCompareMinusHalf, true, false, true},
  };
  for (const Single& single : kSingles) {
    if (single.relation == relation && single.value == value) {
      finish(single.cnd, single.swap ? c : b, single.swap ? b : c, single.negate ? Negated(a) : a);
      return;
    }
  }
  // The compare value negated, as an argument.
  static constexpr Arg kMinusValue[] = {kZero, Negated(kHalf), Negated(kOne), kHalf, kOne};
  // Every path below leaves the difference in T1 and puts T1 at position 0, where operand a was.
  // Operands b and c keep positions 1 and 2, so their arguments can still be used in the last
  // slot.
  const Arg diff = At(0);
  if (relation == kIlEqual || relation == kIlNotEqual) {
    // Equality is two tests multiplied: difference >= 0 into T2, then negated difference >= 0 into
    // T1. T2 goes first because the second test overwrites the difference it reads. For a = 2
    // against 1 the difference is 1, the tests give 1 and 0, and the product 0 picks c.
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
    finish(true, relation == kIlEqual ? b : c, relation == kIlEqual ? c : b, diff);
    return;
  }
  // "Greater" and "at most" need the strict test of CND, whose threshold is 0.5, so the difference
  // is shifted by 0.5. For a > 1 the slot computes a - 0.5: 1.25 gives 0.75 and picks b, while 1
  // gives exactly 0.5 and picks c.
  const bool above = relation == kIlGreater || relation == kIlLessEqual;
  // Against -1 the shifted difference would be a + 1.5, and 1.5 is not among the constant
  // arguments. The test is turned round and done with CMP instead, so the last entry of the table
  // below is never read.
  if (above && value == kIlCompareMinusOne) {
    e.Mad(a, Negated(kOne), Negated(kOne));  // -a - 1 >= 0 where a <= -1
  } else {
    // a - value, or a + 0.5 - value to compare it with 0.5.
    static constexpr Arg kHalfMinusValue[] = {kHalf, kZero, Negated(kHalf), kOne, kZero};
    e.Mad(a, kOne, above ? kHalfMinusValue[value] : kMinusValue[value]);
  }
  e.To(t);
  e.Carry();
  e.Registers(t, o.Reg(1), o.Reg(2));
  switch (relation) {
    case kIlGreaterEqual: finish(false, b, c, diff); break;
    case kIlLess: finish(false, c, b, diff); break;
    case kIlGreater: value == kIlCompareMinusOne ? finish(false, c, b, diff) : finish(true, b, c, diff); break;
    default: value == kIlCompareMinusOne ? finish(false, b, c, diff) : finish(true, c, b, diff); break;
  }
}

// IL_SET: 1.0 where a related to b holds, else 0.0.
void Set(Expansion& e, const Operands& o) {
  const IlRelation relation = IlRelationField::Get(o.in.opcodeToken);
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1(), u = e.t2();
  // The difference goes to T1, which then stands at position 2. An ordered relation needs one more
  // slot. "Greater" is written as "not at most": 0 where b - a >= 0, else 1.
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
      // T2 receives a >= b and T1 then a <= b, in that order since the second test reads the
      // difference from T1 and overwrites it. The product is 1 only when both hold.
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
      // T2 receives a < b and T1 receives a > b, so at most one of them is 1. The presubtract adds
      // them, and CND turns a sum above 0.5 into 1.0. For a = 3 and b = 1 they are 0 and 1, and
      // the result is 1.0.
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

// The five slots that every angle opcode begins with: afterwards T1.x = sin(s/2) and T1.y = cos(s/2), where s is the
// component that operand 0's w selector names.
void HalfAngle(Expansion& e, const Operands& o, uint32_t k2, uint32_t k3) {
  const uint32_t t = e.t1();
  const IlAluOperand& operand = o.in.operands[0];
  const uint32_t code = operand.swizzle[3];
  // The angle is a scalar, but both halves need it: the RGB select is rebuilt to replicate the
  // component that the alpha half reads, and the alpha modifier is used for both.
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
  // Two polynomials in s squared are evaluated side by side, x for the sine and y for the cosine,
  // highest coefficients first. This slot takes k3.x and k3.y times s squared plus k3.w and k3.z,
  // the next adds k2.x and k2.y, and the one after adds 1.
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
  // Both polynomials end in the constant 1, which would make the sine start as s. Adding the -s/2
  // kept in T1.w brings it to s/2. At s = 0 this leaves T1.x = 0 and T1.y = 1. The angle is not
  // read after this slot.
  e.Rgb(PixelRgbOp::kMad, s, At(1), Replicated(1, 3));
  e.Fixed(t, kX, false);
  e.Carry();
  // 2 sin(s/2) times (sin(s/2), cos(s/2)), once the slot is scaled by two.
  e.Rgb(PixelRgbOp::kMad, Replicated(1, 0), At(1), kZero);
}

void Angle(Expansion& e, const Operands& o) {
  const uint32_t t = e.t1(), d = o.in.dest;
  HalfAngle(e, o, o.emit.k2, o.emit.k3);
  constexpr Arg kOneMinus{rgb::kPresubXxx, 0, alpha::kPresubX, 0};
  switch (o.in.opcode) {
    case IL_COS:
      e.Fixed(t, kX, false);
      e.Carry(Scale::k2);
      // The presubtract computes 1 - T1.x, which is cos s, and both halves select its x, so the
      // alpha result is the cosine too.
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
      // The reciprocal is made in the alpha half and replicated into T1.x only, because T1.y still
      // holds sin s for the product in the last slot.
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
  // With only the sine wanted and no shift on the instruction, the slot can end the expansion: its
  // scale field is free for the factor of two, and the clamp is still the instruction's.
  if (!x && e.InstructionScale() == Scale::k1) {
    e.ScaleBoth(e.Current(), Scale::k2);
    return;
  }
  e.Carry(Scale::k2);
  e.Registers(o.Reg(0), d);
  e.Rgb(PixelRgbOp::kMad, Negated(Replicated(1, 0)), kOne, kOne);
  e.Fixed(d, x ? kX : kNoWrite, false);
  // The sine was written by a slot whose scale was taken by the factor of two and whose clamp was
  // cleared. If the instruction shifts or saturates, the destination is copied onto itself once
  // more so that both are applied to x and y together.
  if ((o.in.saturate || e.InstructionScale() != Scale::k1) && y) {
    e.Carry();
    e.Registers(o.Reg(0), d);
    e.Rgb(PixelRgbOp::kMad, kZero, kZero, At(1));
    e.Fixed(d, mask, false);
  }
}

// The result is (1, max(a.x, 0), p, 1), where p is max(a.y, 0) raised to a.w limited to the range
// from -k1.w to k1.w, or 0 unless a.x > 0. For a.x = 0.5, a.y = 0.25, a.w = 2, and k1.w at least
// 2: the logarithm is -2, the product -4, p = 0.0625, and y is 0.5.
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
  // T1.y is free from here on, since the slot before has taken its logarithm. It receives max(a.x,
  // 0), its final place, before T1.x is used up for the test.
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
  // No argument of this slot reads a register, so the sources are simply set to 0. T1.x and T1.w
  // get their ones last because both held intermediate values until now.
  e.Registers(0, 0, 0);
  e.Move(kOne);
  e.Fixed(t, kX, true);
  e.Carry();
  e.Registers(t);
  e.Move(At(0));
  e.ToDest();
}

void Expand(Expansion& e, const Operands& o) {
  const IlAluInstruction& in = o.in;
  const auto [a, b, c] = o.args;
  const uint32_t t = e.t1(), u = e.t2();
  const uint32_t ra = o.Reg(0), rb = o.Reg(1), rc = o.Reg(2);
  auto both = [&](PixelRgbOp rgbOp, PixelAlphaOp alphaOp, Arg x = kZero, Arg y = kZero, Arg z = kZero) {
    e.Both(rgbOp, alphaOp, x, y, z);
  };
  // Set first so that a one-slot opcode has only to name its operation. Longer expansions redirect
  // their early slots to a temporary and return to the destination at the end.
  e.ToDest();
  switch (in.opcode) {
    case IL_ABS: e.Move(Absolute(a)); return;
    case IL_ADD: e.Mad(a, kOne, b); return;
    case IL_SUB: e.Mad(a, kOne, Negated(b)); return;
    case IL_MUL: e.Mad(a, b, kZero); return;
    case IL_MAD: e.Mad(a, b, c); return;
    case IL_MOV:
      if (in.presub < 0) {
        e.Move(a);
      } else {
        // The presubtract result replaces the operand, so of operand 0 only the modifiers still
        // count, not its swizzle.
        e.Move({kPresub.rgbSelect, a.rgbModifier, kPresub.alphaSelect, a.alphaModifier});
        e.Presub(static_cast<Presub>(in.presub & 3));
      }
      return;
    case IL_MAX: both(PixelRgbOp::kMax, PixelAlphaOp::kMax, a, b); return;
    case IL_MIN: both(PixelRgbOp::kMin, PixelAlphaOp::kMin, a, b); return;
    case IL_FRC: both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, a); return;
    case IL_DP3: both(PixelRgbOp::kDp3, PixelAlphaOp::kDp, a, b); return;
    case IL_DP4: both(PixelRgbOp::kDp4, PixelAlphaOp::kDp, a, b); return;
    case IL_DP2ADD: both(PixelRgbOp::kD2a, PixelAlphaOp::kDp, a, b, c); return;
    case IL_RCP: both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, a); return;
    case IL_RSQ: both(PixelRgbOp::kRepl, PixelAlphaOp::kRsq, a); return;
    case IL_EX2:
    case IL_EX2_ALT: both(PixelRgbOp::kRepl, PixelAlphaOp::kEx2, a); return;
    case IL_LG2:
    case IL_LG2_ALT: both(PixelRgbOp::kRepl, PixelAlphaOp::kLn2, a); return;
    case IL_CLAMP:
      // Limits of exactly 0 and 1 are what the slot's own clamp does, so no temporary is needed.
      if (ReadsConstant(o, 1, false) && ReadsConstant(o, 2, true)) {
        e.Mad(a, kOne, kZero);
        e.ClampBoth(e.Current(), true);
        return;
      }
      both(PixelRgbOp::kMax, PixelAlphaOp::kMax, a, b);
      e.To(t);
      e.Carry();
      e.Registers(t, rb, rc);
      both(PixelRgbOp::kMin, PixelAlphaOp::kMin, At(0), c);
      e.ToDest();
      return;
    case IL_CEIL:
      // For a = 1.25 the fraction of -1.25 is 0.75, and 1.25 + 0.75 = 2. IL_FLR subtracts the
      // fraction of a itself: for -1.25 that is 0.75, giving -2.
      both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, Negated(a));
      e.To(t);
      e.Carry();
      e.Registers(ra, t);
      e.Mad(At(1), kOne, a);
      e.ToDest();
      return;
    case IL_FLR:
      both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, a);
      e.To(t);
      e.Carry();
      e.Registers(ra, t);
      e.Mad(a, kOne, Negated(At(1)));
      e.ToDest();
      return;
    case IL_TRUNC:
      // Truncation works on the magnitude and restores the sign from a at the end. For -2.75 the
      // fraction is 0.75, the whole part 2, and since a is negative the last slot picks -2.
      both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, Absolute(a));
      e.To(t);
      e.Carry();
      e.Registers(ra, t);
      e.Mad(Absolute(a), kOne, Negated(At(1)));
      e.To(t);
      e.Carry();
      both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, At(1), Negated(At(1)), a);
      e.ToDest();
      return;
    case IL_RND:
      // Computes floor(a + 0.5), so halves go up: 2.5 becomes 3 and -2.5 becomes -2. For 2.3 the
      // fraction of 2.8 is 0.8, (1 - 1.6) / 2 is -0.3, and the result is 2. Operand a is read
      // again at position 1 because the presubtract needs the fraction at position 0.
      e.Mad(a, kOne, kHalf);
      e.To(t);
      e.Carry();
      e.Registers(ra, t);
      both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, At(1));
      e.To(t);
      e.Carry();
      e.Registers(t, ra);
      e.Mad(kPresub, kHalf, o.Read(0, 1));  // (1 - 2 frc(a + 0.5)) / 2 + a
      e.Presub(Presub::kOneMinusTwice0);
      e.ToDest();
      return;
    case IL_SGN:
      // One slot gives 1 where a >= 0, the other -1 where a <= 0. At zero both hold and the sum is
      // 0.
      both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, kOne, kZero, a);
      e.To(t);
      e.Carry();
      both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, Negated(kOne), kZero, Negated(a));
      e.To(u);
      e.Carry();
      e.Registers(t, u);
      e.Mad(At(0), kOne, At(1));
      e.ToDest();
      return;
    case IL_CROSS: {
      const bool aWhole = a.rgbSelect == rgb::Operand(0, rgb::kXyz), bWhole = b.rgbSelect == rgb::Operand(1, rgb::kXyz);
      auto rotate = [](Arg arg, bool whole, uint32_t n, uint32_t rotation) {
        return whole ? WithRgb(arg, rgb::Operand(n, rotation)) : arg;
      };
      e.Rgb(PixelRgbOp::kMad, rotate(a, aWhole, 0, rgb::kZxy), rotate(b, bWhole, 1, rgb::kYzx), kZero);
      e.Alpha(PixelAlphaOp::kMad, kZero, kZero, kOne);
      // Only the RGB half is sent to T1, as the product a.zxy * b.yzx. The next slot subtracts it
      // from a.yzx * b.zxy, so x becomes a.y * b.z - a.z * b.y.
      e.RgbTo(t, e.RgbMask());
      e.Carry();
      // The alpha half of the first slot writes the destination's w and keeps the instruction's scale and clamp.
      pixel_inst::OutputScale::Set(e.Previous().alphaInst, e.InstructionScale());
      pixel_inst::Clamp::Set(e.Previous().alphaInst, in.saturate);
      e.Registers(ra, rb, t);
      e.Rgb(PixelRgbOp::kMad, rotate(a, aWhole, 0, rgb::kYzx), rotate(b, bWhole, 1, rgb::kZxy), Negated(At(2)));
      e.Fixed(in.dest, e.RgbMask(), false);
      return;
    }
    case IL_DIST:
      e.Mad(a, kOne, Negated(b));
      e.Fixed(t, kXyz, true);
      e.Carry();
      e.Registers(t, rb);
      // The fourth product of the dot comes from the alpha half, so w counts as far as the
      // operands' alpha selects let it. The square root is then the reciprocal of the reciprocal
      // root.
      both(PixelRgbOp::kDp4, PixelAlphaOp::kDp, At(0), At(0));
      e.Fixed(t, kXyz, true);
      e.Carry();
      both(PixelRgbOp::kRepl, PixelAlphaOp::kRsq, At(0));
      e.Fixed(t, kXyz, true);
      e.Carry();
      both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, At(0));
      e.ToDest();
      return;
    case IL_LEN:
      both(PixelRgbOp::kDp4, PixelAlphaOp::kDp, a, a);
      e.Fixed(t, kXyz, true);
      e.Carry();
      e.Registers(t);
      both(PixelRgbOp::kRepl, PixelAlphaOp::kRsq, At(0));
      e.Fixed(t, kXyz, true);
      e.Carry();
      both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, At(0));
      e.ToDest();
      return;
    case IL_NRM:
      e.Rgb(PixelRgbOp::kDp4, a, a);
      e.Alpha(PixelAlphaOp::kDp, kZero, kZero);  // so that the product covers x, y and z only
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Registers(ra, t);
      both(PixelRgbOp::kRepl, PixelAlphaOp::kRsq, At(1));
      e.To(t);
      e.Carry();
      e.Mad(a, At(1), kZero);
      e.ToDest();
      return;
    case IL_REFLECT:
      e.Rgb(PixelRgbOp::kDp4, a, b);
      e.Alpha(PixelAlphaOp::kDp, a, b);
      e.Fixed(t, kNoWrite, true);
      // Scaling the dot product by two here yields 2 (a.b) in T1.w. For a = (1, -1, 0) and b = (0,
      // 1, 0) it is -2, and a + 2b gives (1, 1, 0).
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
      // Picks -c where the dot product is zero or positive, and c where it is negative.
      both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, Negated(c), c, At(0));
      e.ToDest();
      return;
    case IL_LRP:
      if (SimpleLerp(o)) {
        e.Registers(rc, rb, ra);
        e.Mad(o.Read(0, 2), kPresub, At(0));  // a (b - c) + c
        e.Presub(Presub::kOneMinus0Of1);
        return;
      }
      // The general form rearranges to a b - (a c - c), so b and c may have swizzles and
      // modifiers. With a = 0.25, b = 8, c = 4: T1 = 1 - 4 = -3, and 2 + 3 = 5.
      e.Mad(a, c, Negated(c));
      e.To(t);
      e.Carry();
      e.Registers(ra, rb, t);
      e.Mad(a, b, Negated(At(2)));
      e.ToDest();
      return;
    case IL_DIV:
    case IL_MOD:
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
      // The remainder is a - b trunc(a / b) and takes the sign of a. For a = -7 and b = 2 the
      // quotient is -3.5, the truncated magnitude 3, the signed value -3, and -7 + 6 = -1. The
      // last step needs b itself, so its register returns to position 1.
      both(PixelRgbOp::kFrc, PixelAlphaOp::kFrc, Absolute(At(1)));
      e.To(u);
      e.Carry();
      e.Registers(ra, t, u);
      e.Mad(Absolute(At(1)), kOne, Negated(At(2)));
      e.To(u);  // trunc |q|
      e.Carry();
      both(PixelRgbOp::kCmp, PixelAlphaOp::kCmp, At(2), Negated(At(2)), At(1));
      e.To(t);  // trunc q
      e.Carry();
      e.Registers(ra, rb, t);
      e.Mad(At(2), Negated(b), a);
      e.ToDest();
      return;
    case IL_DST:
      // Builds (1, a.y * b.y, a.z, b.w) in T1: first the 1 and b.w, then a.y and a.z, then the
      // product in y. The destination is written only by the last slot, so it may be the same
      // register as an operand.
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
      return;
    case IL_EXP:
      // The instruction's scalar functions run in the alpha half, with the intermediate in T1.w
      // and no RGB write; the last slot replicates the result into the RGB half.
      e.RgbRegisters(ra, o.emit.k1);
      e.Alpha(PixelAlphaOp::kMad, a, Replicated(1, 1), kZero);  // a log2 e
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Registers(t, o.emit.k1);
      both(PixelRgbOp::kRepl, PixelAlphaOp::kEx2, At(0));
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
      // Computed as 2^(b log2 a): for a = 8 and b = 2 the steps are 3, 6 and 64.
      e.Alpha(PixelAlphaOp::kLn2, a);
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Registers(t, rb);
      e.Alpha(PixelAlphaOp::kMad, Replicated(0, 3), b, kZero);
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      both(PixelRgbOp::kRepl, PixelAlphaOp::kEx2, At(0));
      e.ToDest();
      return;
    case IL_SQRT:
      e.Alpha(PixelAlphaOp::kRsq, a);
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Registers(t);
      both(PixelRgbOp::kRepl, PixelAlphaOp::kRcp, At(0));
      e.ToDest();
      return;
    case IL_REDUCE_PI:
      e.Registers(ra, o.emit.k2);
      e.Alpha(PixelAlphaOp::kMad, a, Replicated(1, 3), kHalf);  // a / (2 pi) + 0.5
      e.Fixed(t, kNoWrite, true);
      e.Carry();
      e.Registers(t, o.emit.k2);
      e.Alpha(PixelAlphaOp::kFrc, Replicated(0, 3));
      e.Fixed(t, kNoWrite, true);
      e.Carry(Scale::k2);
      // The fraction arrives doubled, so this is (2f - 1) times k2.z, which with pi there brings
      // the angle into the range from -pi up to pi. For a = 2.5 pi the fraction of 1.75 is 0.75,
      // doubled 1.5, and the result is 0.5 pi.
      e.Mad(Replicated(0, 3), Replicated(1, 2), Negated(Replicated(1, 2)));
      e.ToDest();
      return;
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

// Keeps the relation and the compare value inside what Compare and Set handle; the value is used
// there as an index into tables of five entries. IL_SET compares two operands, so its value field
// is not looked at.
bool DefinedComparison(const IlAluInstruction& in) {
  if (in.opcode != IL_CMP && in.opcode != IL_SET) return true;
  if (IlRelationField::Get(in.opcodeToken) > kIlLess) return false;
  return in.opcode != IL_CMP || IlCompareValueField::Get(in.opcodeToken) <= kIlCompareMinusOne;
}

uint32_t EncodeAlu(IlEmitState& emit, const IlDecodeState& decode, const IlAluInstruction& in) {
  const uint32_t first = emit.aluCount;
  // Room is tested with the table's maximum, before expanding: with 8 slots left an IL_MOD is
  // refused even if its swizzle would need only 6. Both refusals return before the record or the
  // slot count is changed.
  if (first + G3CountAluSlots(in.opcode) > kIlAluSlotLimit) return kIlResourcesExceeded;
  if (!DefinedComparison(in)) return kIlNotSupported;
  PixelShaderRecord& record = *emit.record;

  Words words;
  // These bits are kept from what the record already holds at the first slot. Further slots are
  // copies of the first, so they repeat them.
  words.rgbAddr = record.rgbAddr[first] & pixel_rgb_addr::Reserved31::kMask;
  words.alphaInst = record.alphaInst[first] & pixel_inst::NopAfter::kMask;
  Expansion e(emit, in);
  Operands o{in, decode, emit};
  // Each register goes into both address words at the operand's own number, which is the position
  // that the arguments built here, and every test on them, rely on. More than three operands are
  // cut to three.
  for (uint32_t n = in.operandCount < 3 ? in.operandCount : 3; n-- > 0;) {
    static constexpr std::array<void (*)(uint32_t&, uint32_t), 3> kSetSource{
        pixel_addr::Src0::Set, pixel_addr::Src1::Set, pixel_addr::Src2::Set};
    kSetSource[n](words.rgbAddr, in.operands[n].reg);
    kSetSource[n](words.alphaAddr, in.operands[n].reg);
    o.args[n] = o.Read(n, n);
  }
  e.Begin(words);
  e.ScaleBoth(e.Current(), e.InstructionScale());
  e.ClampBoth(e.Current(), in.saturate);
  Expand(e, o);
  e.Store(record, first);
  emit.aluCount = first + e.Count();
  return kIlSuccess;
}

}  // namespace
}  // namespace g3il

uint32_t G3EncodeAluInstruction(IlEmitState& emit, const IlDecodeState& decode, const IlAluInstruction& instruction) {
  return g3il::EncodeAlu(emit, decode, instruction);
}

uint32_t G3SelectRgbArgument(const std::array<uint32_t, 4>& swizzle, uint32_t position) {
  // The hardware has only a few RGB selects, so the choice rests on x, and for y, z and w also on
  // the second component: (y, y, y) gives yyy, (y, z, x) gives yzx. The third is looked at only
  // for xyz, so other patterns have to be resolved before an operand gets here.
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

uint32_t G3SelectAlphaArgument(uint32_t component, uint32_t position) {
  switch (component) {
    case kIlSelectX:
    case kIlSelectY:
    case kIlSelectZ: return alpha::Operand(position, component);
    case kIlSelectZero: return alpha::kZero;
    case kIlSelectOne: return alpha::kOne;
    // w and any code that is not listed read the w component.
    default: return alpha::Operand(position, 3);
  }
}

uint32_t G3CountAluSlots(uint32_t opcode) {
  for (const g3il::SlotCount& entry : g3il::kSlotCounts) {
    if (entry.opcode == opcode) return entry.slots;
  }
  // An opcode without an entry still gets a count, so the room test can be made for it too.
  return kIlUnknownOpcodeSlots;
}

}  // namespace zrv::gl
