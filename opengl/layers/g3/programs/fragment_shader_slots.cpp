// The slot encoding of recorded fragment-shader operations. Each half of a slot is planned, then written; a half
// without an operation becomes a no-op whose address word names what the other half reads through it.
#include "opengl/layers/g3/programs/fragment_shader_slots.h"

#include <algorithm>
#include <array>
#include <optional>

namespace zrv::gl {

namespace {

using pixel_inst::Modifier;
using pixel_inst::Presub;
using pixel_inst::Scale;
namespace rgb_sel = pixel_rgb_sel;
namespace alpha_sel = pixel_alpha_sel;
using Argument = FragmentShaderArgument;
using Instruction = FragmentShaderInstruction;
using Sources = std::array<std::optional<uint32_t>, 3>;

constexpr uint32_t kTwoRegister = kPixelConstantBit + kFsTwoConstant;
namespace write_mask = component_mask;
constexpr uint32_t kMaxOperationSlots = 2;

struct Select {
  uint32_t select = 0;
  bool negate = false;
};

// One half of one slot.
struct HalfSlot {
  uint32_t operation = 0;
  std::array<Select, 3> args{};  // A, B, C
  std::optional<Presub> presub;
  Scale scale = Scale::k1;
  bool clamp = false;
  uint32_t dest = 0;
  uint32_t mask = 0;  // RGB: x, y, z from bit 0; alpha: 1 writes w
  Sources own{};      // registers in this half's address word
  Sources other{};    // registers that this half reads through the other half's address word

  HalfSlot WithDest(uint32_t reg) const {
    HalfSlot h = *this;
    h.dest = reg;
    return h;
  }
};

// Constant selects of a half.
struct Constants {
  uint32_t zero, one, half;
};
constexpr Constants kRgbConstants{rgb_sel::kZero, rgb_sel::kOne, rgb_sel::kHalf};
constexpr Constants kAlphaConstants{alpha_sel::kZero, alpha_sel::kOne, alpha_sel::kHalf};
constexpr const Constants& ConstantsOf(bool rgbHalf) { return rgbHalf ? kRgbConstants : kAlphaConstants; }

// The select of a value that a constant select gives, with its negation.
std::optional<Select> ConstantSelect(float value, bool rgbHalf) {
  const Constants& c = ConstantsOf(rgbHalf);
  const float magnitude = std::abs(value);
  const bool negate = value < 0;
  if (magnitude == 0) return Select{c.zero};
  if (magnitude == 0.5f) return Select{c.half, negate};
  if (magnitude == 1) return Select{c.one, negate};
  return std::nullopt;
}

// The same constant in the other half; nullopt for a select that is none.
std::optional<uint32_t> OtherHalfConstant(uint32_t select, bool fromRgb) {
  const Constants &from = ConstantsOf(fromRgb), &to = ConstantsOf(!fromRgb);
  if (select == from.zero) return to.zero;
  if (select == from.one) return to.one;
  if (select == from.half) return to.half;
  return std::nullopt;
}

// The select of operand n read with a replicate, in either half. An RGB read without one takes .xyz, an alpha read .w.
uint32_t OperandSelect(bool rgbHalf, GLenum replicate, uint32_t n) {
  const uint32_t component = replicate == GL_RED ? 0 : replicate == GL_GREEN ? 1 : replicate == GL_BLUE ? 2 : 3;
  if (rgbHalf) {
    if (replicate == GL_NONE) return rgb_sel::Operand(n, rgb_sel::kXyz);
    return component == 3 ? rgb_sel::Operand(n, rgb_sel::kWww) : rgb_sel::Operand(n, rgb_sel::kXxx + component);
  }
  return alpha_sel::Operand(n, replicate == GL_NONE ? 3 : component);
}

// The modifiers turn the register value x into g x + h.
struct Affine {
  float g = 1, h = 0;
};
Affine AffineOf(GLbitfield modifier) {
  Affine a;
  if (modifier & GL_COMP_BIT_ZRV) a = {-1, 1};
  if (modifier & GL_BIAS_BIT_ZRV) a.h -= 0.5f;
  if (modifier & GL_2X_BIT_ZRV) a = {2 * a.g, 2 * a.h};
  if (modifier & GL_NEGATE_BIT_ZRV) a = {-a.g, -a.h};
  return a;
}

bool IsZeroOrOne(GLenum source) { return source == GL_ZERO || source == GL_ONE; }

// Modifiers that the plain selects cannot express but 1 - x and 1 - 2x can.
bool QualifiesForPresub(const Argument& argument) {
  constexpr std::array<GLbitfield, 6> kModifiers{2, 6, 9, 11, 13, 15};
  return !IsZeroOrOne(argument.source) && argument.replication == GL_NONE &&
         std::ranges::find(kModifiers, argument.modifier) != kModifiers.end();
}

Presub PresubOf(const Argument& argument) {
  const GLbitfield m = argument.modifier;
  return m == GL_COMP_BIT_ZRV || m == (GL_COMP_BIT_ZRV | GL_NEGATE_BIT_ZRV) ? Presub::kOneMinus0
                                                                            : Presub::kOneMinusTwice0;
}

// --- Writing halves ---

uint32_t WithSources(uint32_t word, const Sources& first, const Sources& second) {
  for (uint32_t n = 0; n < 3; ++n) {
    const uint32_t reg = first[n] ? *first[n] : second[n] ? *second[n] : 0;
    if (n == 0) pixel_addr::Src0::Set(word, reg);
    if (n == 1) pixel_addr::Src1::Set(word, reg);
    if (n == 2) pixel_addr::Src2::Set(word, reg);
  }
  return word;
}

Modifier ModifierOf(bool negate) { return negate ? Modifier::kNegate : Modifier::kNone; }

uint32_t InstructionWord(uint32_t word, const HalfSlot& h) {
  using namespace pixel_inst;
  word = ArgASel::With(word, h.args[0].select);
  word = ArgAMod::With(word, ModifierOf(h.args[0].negate));
  word = ArgBSel::With(word, h.args[1].select);
  word = ArgBMod::With(word, ModifierOf(h.args[1].negate));
  word = ArgCSel::With(word, h.args[2].select);
  word = ArgCMod::With(word, ModifierOf(h.args[2].negate));
  if (h.presub) word = PresubOp::With(word, *h.presub);
  word = Operation::With(word, h.operation);
  word = OutputScale::With(word, h.scale);
  return Clamp::With(word, h.clamp);
}

// Bits that every writer leaves as found.
constexpr uint32_t kRgbAddrKept = pixel_rgb_addr::OutputTarget::kMask | pixel_rgb_addr::Reserved31::kMask;
constexpr uint32_t kAlphaAddrKept = pixel_alpha_addr::OutputTarget::kMask | pixel_alpha_addr::DepthOutput::kMask;

void WriteRgbHalf(PixelShaderRecord& record, uint32_t slot, const HalfSlot& h, const Sources& named) {
  if (slot >= kPixelAluSlots) return;
  uint32_t addr = WithSources(record.rgbAddr[slot] & kRgbAddrKept, h.own, named);
  pixel_addr::Dest::Set(addr, h.dest);
  pixel_rgb_addr::WriteMask::Set(addr, h.mask);
  record.rgbAddr[slot] = addr;
  record.rgbInst[slot] = pixel_inst::NopAfter::With(InstructionWord(record.rgbInst[slot], h), false);
}

void WriteAlphaHalf(PixelShaderRecord& record, uint32_t slot, const HalfSlot& h, const Sources& named) {
  if (slot >= kPixelAluSlots) return;
  uint32_t addr = WithSources(record.alphaAddr[slot] & kAlphaAddrKept, h.own, named);
  pixel_addr::Dest::Set(addr, h.dest);
  pixel_alpha_addr::Write::Set(addr, h.mask != 0);
  record.alphaAddr[slot] = addr;
  record.alphaInst[slot] = InstructionWord(record.alphaInst[slot], h);
}

void WriteRgbNoop(PixelShaderRecord& record, uint32_t slot, const Sources& named) {
  if (slot >= kPixelAluSlots) return;
  using namespace pixel_inst;
  record.rgbAddr[slot] = WithSources(record.rgbAddr[slot] & kRgbAddrKept, named, {});
  record.rgbInst[slot] = (record.rgbInst[slot] & PresubOp::kMask) | ArgASel::Encode(rgb_sel::kZero) |
                         ArgBSel::Encode(rgb_sel::kZero) | ArgCSel::Encode(rgb_sel::kZero);
}

void WriteAlphaNoop(PixelShaderRecord& record, uint32_t slot, const Sources& named) {
  if (slot >= kPixelAluSlots) return;
  using namespace pixel_inst;
  record.alphaAddr[slot] = WithSources(record.alphaAddr[slot] & kAlphaAddrKept, named, {});
  record.alphaInst[slot] = (record.alphaInst[slot] & (PresubOp::kMask | OutputScale::kMask | NopAfter::kMask)) |
                           ArgASel::Encode(alpha_sel::kZero) | ArgBSel::Encode(alpha_sel::kZero) |
                           ArgCSel::Encode(alpha_sel::kZero);
}

// One slot whose halves are both planned (either may be none).
void WriteSlot(PixelShaderRecord& record, uint32_t slot, const std::optional<HalfSlot>& rgb,
               const std::optional<HalfSlot>& alpha) {
  const Sources none{};
  if (rgb) {
    WriteRgbHalf(record, slot, *rgb, alpha ? alpha->other : none);
  } else {
    WriteRgbNoop(record, slot, alpha ? alpha->other : none);
  }
  if (alpha) {
    WriteAlphaHalf(record, slot, *alpha, rgb ? rgb->other : none);
  } else {
    WriteAlphaNoop(record, slot, rgb ? rgb->other : none);
  }
}

// --- Arguments ---

struct ArgumentKind {
  bool rgbHalf;      // the half that reads the argument
  bool fixupInRgb;   // the half that computes its fix-up
  uint32_t scratch;  // less the operand
  bool readsBase;    // a fixed-up value is read with the replicate's select, not the half's plain one
};
constexpr ArgumentKind kColorKind{true, true, kFsFixupScratch, false};
constexpr ArgumentKind kColorAlphaRepKind{true, false, kFsCrossFixupScratch, true};
constexpr ArgumentKind kAlphaKind{false, false, kFsFixupScratch, false};
constexpr ArgumentKind kAlphaColorRepKind{false, true, kFsCrossFixupScratch, true};

// The factor or the offset of a fix-up: a constant select, or 2.0 read from constant 0 through operand n.
Select FixupConstant(float value, bool rgbHalf, uint32_t n) {
  if (const auto c = ConstantSelect(value, rgbHalf)) return *c;
  return {rgbHalf ? rgb_sel::Operand(n, rgb_sel::kXxx) : alpha_sel::Operand(n, 0), value < 0};
}

uint32_t EncodeArgument(PixelShaderRecord& record, uint32_t slot, const Argument& argument, FsEncodedArgument& out,
                        uint32_t n, bool presub, const ArgumentKind& kind) {
  const Affine a = AffineOf(argument.modifier);
  const bool isConstant = IsZeroOrOne(argument.source);
  if (isConstant) {
    const float value = argument.source == GL_ONE ? a.g + a.h : a.h;
    if (const auto c = ConstantSelect(value, kind.rgbHalf)) {
      out = {c->select, c->negate, kFsNoRegister};
      return slot;
    }
  }
  const uint32_t reg = isConstant ? kFsNoRegister : G3FragmentShaderRegister(record, argument.source);
  if (!isConstant && a.h == 0 && std::abs(a.g) == 1) {
    out = {OperandSelect(kind.rgbHalf, argument.replication, n), a.g < 0, reg};
    return slot;
  }
  if (!isConstant && presub) {
    out = {kind.rgbHalf ? rgb_sel::kPresubXyz : alpha_sel::kPresubW, a.h == -1 && (a.g == 1 || a.g == 2), reg};
    return slot;
  }

  // scratch := g x + h, computed in the fix-up half from operand 0.
  const bool fixRgb = kind.fixupInRgb;
  const Constants& fixConstants = ConstantsOf(fixRgb);
  HalfSlot fix;
  fix.operation = 0;
  fix.args[0] = {isConstant ? (argument.source == GL_ONE ? fixConstants.one : fixConstants.zero)
                            : OperandSelect(fixRgb, argument.replication, 0)};
  fix.args[1] = FixupConstant(a.g, fixRgb, 1);
  fix.args[2] = FixupConstant(a.h, fixRgb, 2);
  fix.dest = kind.scratch - n;
  fix.mask = fixRgb ? write_mask::kXyz : 1;
  fix.own = {isConstant ? std::nullopt : std::optional(reg), kTwoRegister, kTwoRegister};
  if (fixRgb) {
    WriteRgbHalf(record, slot, fix, {});
  } else {
    WriteAlphaHalf(record, slot, fix, {});
  }
  const uint32_t plain = kind.rgbHalf ? rgb_sel::Operand(n, rgb_sel::kXyz) : alpha_sel::Operand(n, 3);
  out = {kind.readsBase ? OperandSelect(kind.rgbHalf, argument.replication, n) : plain, false, kind.scratch - n};
  return slot + 1;
}

// --- Operations ---

uint32_t ArgumentCount(GLenum op) {
  switch (op) {
    case GL_MOV_ZRV: return 1;
    case GL_ADD_ZRV:
    case GL_MUL_ZRV:
    case GL_SUB_ZRV:
    case GL_DOT3_ZRV:
    case GL_DOT4_ZRV: return 2;
    default: return 3;
  }
}

bool SwapsForPresub(GLenum op, bool colorHalf) {
  switch (op) {
    case GL_ADD_ZRV:
    case GL_MUL_ZRV:
    case GL_SUB_ZRV:
    case GL_MAD_ZRV: return true;
    case GL_DOT3_ZRV:
    case GL_DOT4_ZRV:
    case GL_DOT2_ADD_ZRV: return colorHalf;
    default: return false;
  }
}

bool AllowsPresub(GLenum op, bool colorHalf) {
  return SwapsForPresub(op, colorHalf) || op == GL_MOV_ZRV || op == GL_CND_ZRV || op == GL_CND0_ZRV;
}

// Brings a qualifying argument into the first place; answers whether the first argument is read through P.
bool PrepareForPresub(Instruction& ins, bool colorHalf) {
  auto& args = ins.arguments;
  if (SwapsForPresub(ins.op, colorHalf) && !QualifiesForPresub(args[0]) && QualifiesForPresub(args[1])) {
    if (ins.op == GL_SUB_ZRV) {
      ins.op = GL_MAD_ZRV;
      args = {args[1], Argument{GL_ONE, GL_NONE, GL_NEGATE_BIT_ZRV}, args[0]};
    } else {
      std::swap(args[0], args[1]);
    }
  }
  return AllowsPresub(ins.op, colorHalf) && QualifiesForPresub(args[0]);
}

// The arguments of one half, encoded; fix-ups taken from the two counters.
struct HalfArguments {
  std::array<FsEncodedArgument, 3> encoded{};
  std::array<bool, 3> viaOther{};  // read through the other half's address word
  std::optional<Presub> presub;
};

struct FixupSlots {
  uint32_t rgb, alpha;
  uint32_t& For(bool rgbHalf) { return rgbHalf ? rgb : alpha; }
};

void EncodeOne(PixelShaderRecord& record, const Argument& argument, uint32_t n, bool presub, const ArgumentKind& kind,
               FixupSlots& fixups, FsEncodedArgument& out) {
  uint32_t& next = fixups.For(kind.fixupInRgb);
  next = EncodeArgument(record, next, argument, out, n, presub, kind);
}

HalfArguments EncodeArguments(PixelShaderRecord& record, const Instruction& ins, bool colorHalf, bool presub,
                              FixupSlots& fixups) {
  HalfArguments result;
  if (presub) result.presub = PresubOf(ins.arguments[0]);
  for (uint32_t n = 0; n < ArgumentCount(ins.op); ++n) {
    const Argument& argument = ins.arguments[n];
    const bool cross = colorHalf ? argument.replication == GL_ALPHA
                                 : argument.replication != GL_NONE && argument.replication != GL_ALPHA;
    const ArgumentKind& kind =
        colorHalf ? (cross ? kColorAlphaRepKind : kColorKind) : (cross ? kAlphaColorRepKind : kAlphaKind);
    EncodeOne(record, argument, n, presub && n == 0, kind, fixups, result.encoded[n]);
    result.viaOther[n] = cross;
  }
  return result;
}

Scale ScaleOf(GLbitfield modifier) {
  if (modifier & GL_2X_BIT_ZRV) return Scale::k2;
  if (modifier & GL_4X_BIT_ZRV) return Scale::k4;
  if (modifier & GL_8X_BIT_ZRV) return Scale::k8;
  if (modifier & GL_HALF_BIT_ZRV) return Scale::kHalf;
  if (modifier & GL_QUARTER_BIT_ZRV) return Scale::kQuarter;
  if (modifier & GL_EIGHTH_BIT_ZRV) return Scale::kEighth;
  return Scale::k1;
}

uint32_t DestinationOf(GLenum destination) { return kFsFirstRegister + (destination - GL_REG_0_ZRV); }

HalfSlot Destined(const Instruction& ins, bool rgbHalf) {
  HalfSlot h;
  h.dest = DestinationOf(ins.destination);
  h.mask = rgbHalf ? (ins.destinationMask == 0 ? write_mask::kXyz : ins.destinationMask & write_mask::kXyz) : 1;
  h.scale = ScaleOf(ins.destinationModifier);
  h.clamp = (ins.destinationModifier & GL_SATURATE_BIT_ZRV) != 0;
  return h;
}

void Place(HalfSlot& h, uint32_t n, const FsEncodedArgument& e, bool viaOther) {
  if (e.reg != kFsNoRegister) (viaOther ? h.other : h.own)[n] = e.reg;
}

uint32_t OperationCode(GLenum op, bool rgbHalf) {
  switch (op) {
    case GL_DOT3_ZRV: return rgbHalf ? uint32_t(PixelRgbOp::kDp3) : uint32_t(PixelAlphaOp::kDp);
    case GL_DOT4_ZRV: return rgbHalf ? uint32_t(PixelRgbOp::kDp4) : uint32_t(PixelAlphaOp::kDp);
    case GL_DOT2_ADD_ZRV: return rgbHalf ? uint32_t(PixelRgbOp::kD2a) : uint32_t(PixelAlphaOp::kDp);
    case GL_CND_ZRV: return rgbHalf ? uint32_t(PixelRgbOp::kCnd) : uint32_t(PixelAlphaOp::kCnd);
    case GL_CND0_ZRV: return rgbHalf ? uint32_t(PixelRgbOp::kCmp) : uint32_t(PixelAlphaOp::kCmp);
    default: return 0;  // MAD
  }
}

// The A, B and C of an operation other than the interpolation.
std::array<Select, 3> OperationArguments(GLenum op, const std::array<Select, 3>& a, bool rgbHalf) {
  const Constants& c = ConstantsOf(rgbHalf);
  const Select zero{c.zero}, one{c.one};
  switch (op) {
    case GL_MOV_ZRV: return {a[0], one, zero};
    case GL_ADD_ZRV: return {a[0], one, a[1]};
    case GL_MUL_ZRV: return {a[0], a[1], zero};
    case GL_SUB_ZRV: return {a[1], Select{c.one, true}, a[0]};
    case GL_DOT3_ZRV:
    case GL_DOT4_ZRV: return {a[0], a[1], zero};
    default: return a;
  }
}

std::array<Select, 3> SelectsOf(const HalfArguments& args) {
  std::array<Select, 3> s;
  for (uint32_t n = 0; n < 3; ++n) s[n] = {args.encoded[n].select, args.encoded[n].negate};
  return s;
}

// A select of operand 0 moved to operand 2.
uint32_t MovedToOperand2(uint32_t select, bool rgbHalf) {
  if (rgbHalf) {
    if (select <= rgb_sel::kZzz) return select + 8;
    return select == rgb_sel::kWww ? select + 2 : select;
  }
  if (select <= alpha_sel::kZ) return select + 6;
  return select == alpha_sel::kW ? select + 2 : select;
}

bool IsPlain(const Argument& argument) {
  return !IsZeroOrOne(argument.source) && argument.replication == GL_NONE && argument.modifier == 0;
}

struct HalfPlan {
  std::array<HalfSlot, kMaxOperationSlots> slots{};
  uint32_t count = 0;
};

HalfPlan PlanOperation(const Instruction& ins, const HalfArguments& args, bool rgbHalf) {
  HalfPlan plan;
  const std::array<Select, 3> a = SelectsOf(args);
  const auto& e = args.encoded;
  if (ins.op != GL_LERP_ZRV) {
    HalfSlot& h = plan.slots[plan.count++] = Destined(ins, rgbHalf);
    h.operation = OperationCode(ins.op, rgbHalf);
    h.args = OperationArguments(ins.op, a, rgbHalf);
    h.presub = args.presub;
    for (uint32_t n = 0; n < ArgumentCount(ins.op); ++n) Place(h, n, e[n], args.viaOther[n]);
    return plan;
  }
  if (IsPlain(ins.arguments[1]) && IsPlain(ins.arguments[2])) {
    // a3 + a1 (a2 - a3), with P = operand 1 - operand 0.
    HalfSlot& h = plan.slots[plan.count++] = Destined(ins, rgbHalf);
    h.presub = Presub::kOneMinus0Of1;
    h.args = {Select{MovedToOperand2(a[0].select, rgbHalf), a[0].negate},
              Select{rgbHalf ? rgb_sel::kPresubXyz : alpha_sel::kPresubW},
              Select{rgbHalf ? rgb_sel::Operand(0, rgb_sel::kXyz) : alpha_sel::Operand(0, 3)}};
    h.own[0] = e[2].reg;
    h.own[1] = e[1].reg;
    Place(h, 2, e[0], args.viaOther[0]);
    return plan;
  }
  // scratch := a1 a3 - a3, then a1 a2 - scratch.
  HalfSlot& first = plan.slots[plan.count++] = Destined(ins, rgbHalf);
  first.dest = kFsLerpScratch;
  first.scale = Scale::k1;
  first.clamp = false;
  first.args = {a[0], a[2], Select{a[2].select, !a[2].negate}};
  Place(first, 0, e[0], args.viaOther[0]);
  Place(first, 2, e[2], args.viaOther[2]);
  HalfSlot& second = plan.slots[plan.count++] = Destined(ins, rgbHalf);
  second.args = {a[0], a[1], Select{rgbHalf ? rgb_sel::Operand(2, rgb_sel::kXyz) : alpha_sel::Operand(2, 3), true}};
  Place(second, 0, e[0], args.viaOther[0]);
  Place(second, 1, e[1], args.viaOther[1]);
  second.own[2] = kFsLerpScratch;
  return plan;
}

bool ReadsThroughOther(const HalfPlan& plan) {
  for (uint32_t i = 0; i < plan.count; ++i) {
    if (std::ranges::any_of(plan.slots[i].other, [](const auto& reg) { return reg.has_value(); })) return true;
  }
  return false;
}

// Colour and alpha computed by one dot product, whose arguments both halves read from the same operands.
bool SharesDotProduct(const Instruction* color, const Instruction* alpha) {
  if (!color) return false;
  if (color->op == GL_DOT4_ZRV) return true;
  return alpha && alpha->op == color->op && (color->op == GL_DOT3_ZRV || color->op == GL_DOT2_ADD_ZRV);
}

// The alpha operation, when there is one, keeps its own destination and modifier; without one the alpha half only
// adds the fourth products and writes nothing.
uint32_t EncodeSharedDotProduct(PixelShaderRecord& record, uint32_t slot, Instruction color,
                                const Instruction* alphaOperation) {
  FixupSlots fixups{slot, slot};
  const bool presub = PrepareForPresub(color, true);
  HalfSlot rgb = Destined(color, true);
  HalfSlot alpha = alphaOperation ? Destined(*alphaOperation, false) : HalfSlot{};
  rgb.operation = OperationCode(color.op, true);
  alpha.operation = OperationCode(color.op, false);
  if (presub) rgb.presub = alpha.presub = PresubOf(color.arguments[0]);

  std::array<Select, 3> rgbArgs{}, alphaArgs{};
  for (uint32_t n = 0; n < ArgumentCount(color.op); ++n) {
    const Argument& argument = color.arguments[n];
    const bool usePresub = presub && n == 0;
    FsEncodedArgument forRgb, forAlpha;
    if (argument.replication == GL_NONE) {
      EncodeOne(record, argument, n, usePresub, kColorKind, fixups, forRgb);
      EncodeOne(record, argument, n, usePresub, kAlphaKind, fixups, forAlpha);
    } else if (argument.replication == GL_ALPHA) {
      EncodeOne(record, argument, n, false, kAlphaKind, fixups, forAlpha);
      forRgb = forAlpha;
      forRgb.select = forAlpha.reg == kFsNoRegister ? *OtherHalfConstant(forAlpha.select, false)
                                                    : rgb_sel::Operand(n, rgb_sel::kWww);
    } else {
      EncodeOne(record, argument, n, false, kColorKind, fixups, forRgb);
      forAlpha = forRgb;
      const uint32_t component = argument.replication - GL_RED;
      forAlpha.select =
          forRgb.reg == kFsNoRegister ? *OtherHalfConstant(forRgb.select, true) : alpha_sel::Operand(n, component);
    }
    rgbArgs[n] = {forRgb.select, forRgb.negate};
    alphaArgs[n] = {forAlpha.select, forAlpha.negate};
    const uint32_t reg = forRgb.reg != kFsNoRegister ? forRgb.reg : forAlpha.reg;
    if (reg != kFsNoRegister) rgb.own[n] = alpha.own[n] = reg;
  }
  rgb.args = OperationArguments(color.op, rgbArgs, true);
  alpha.args = OperationArguments(color.op, alphaArgs, false);

  const uint32_t opSlot = std::max(fixups.rgb, fixups.alpha);
  for (uint32_t s = slot; s < opSlot; ++s) {
    if (s >= fixups.rgb) WriteRgbNoop(record, s, {std::nullopt, kTwoRegister, kTwoRegister});
    if (s >= fixups.alpha) WriteAlphaNoop(record, s, {});
  }
  WriteSlot(record, opSlot, rgb, alpha);
  return opSlot + 1;
}

// A copy of `reg` into the protected register.
void WriteProtectedCopy(PixelShaderRecord& record, uint32_t slot, uint32_t reg) {
  HalfSlot copy;
  copy.args = {Select{rgb_sel::Operand(0, rgb_sel::kXyz)}, Select{rgb_sel::kOne}, Select{rgb_sel::kZero}};
  copy.dest = kFsProtectedCopy;
  copy.mask = write_mask::kXyz;
  copy.own[0] = reg;
  WriteSlot(record, slot, copy, std::nullopt);
}

// The halves need different registers in one operand: the colour first, then the alpha, which reads a copy of what
// the colour overwrites. Answers the slot after the last.
uint32_t WriteHalvesApart(PixelShaderRecord& record, uint32_t next, uint32_t colorDest, const HalfPlan& colorPlan,
                          HalfPlan alphaPlan) {
  bool protect = false;
  for (uint32_t i = 0; i < alphaPlan.count; ++i) {
    for (auto& reg : alphaPlan.slots[i].other) {
      if (reg == colorDest) reg = kFsProtectedCopy, protect = true;
    }
  }
  if (protect) WriteProtectedCopy(record, next++, colorDest);
  for (uint32_t i = 0; i < colorPlan.count; ++i) WriteSlot(record, next++, colorPlan.slots[i], std::nullopt);
  for (uint32_t i = 0; i < alphaPlan.count; ++i) WriteSlot(record, next++, std::nullopt, alphaPlan.slots[i]);
  return next;
}

// Both halves end in the same slot.
uint32_t WriteHalvesTogether(PixelShaderRecord& record, uint32_t next, const HalfPlan& colorPlan,
                             const HalfPlan& alphaPlan) {
  const uint32_t count = std::max(colorPlan.count, alphaPlan.count);
  for (uint32_t i = 0; i < count; ++i) {
    std::optional<HalfSlot> rgbHalf, alphaHalf;
    if (i + colorPlan.count >= count) rgbHalf = colorPlan.slots[i + colorPlan.count - count];
    if (i + alphaPlan.count >= count) alphaHalf = alphaPlan.slots[i + alphaPlan.count - count];
    WriteSlot(record, next++, rgbHalf, alphaHalf);
  }
  return next;
}

}  // namespace

uint32_t G3FragmentShaderRegister(const PixelShaderRecord& record, GLenum source) {
  if (source - GL_REG_0_ZRV < kFragmentShaderRegisters) return DestinationOf(source);
  if (IsFragmentShaderConstant(source)) return kPixelConstantBit + record.paramBase + (source - GL_CON_0_ZRV);
  if (source == GL_PRIMARY_COLOR_ARB) return kFsPrimaryColorRegister;
  if (source == GL_SECONDARY_INTERPOLATOR_ZRV) return kFsSecondaryColorRegister;
  return kFsNoRegister;
}

uint32_t G3EncodeFragmentShaderSlot(PixelShaderRecord& record, uint32_t slot, const FragmentShaderInstruction* color,
                                    const FragmentShaderInstruction* alpha) {
  if (!color && !alpha) return slot;
  // A colour DOT4 alone still takes its fourth products from the alpha half, which then writes nothing.
  if (SharesDotProduct(color, alpha)) return EncodeSharedDotProduct(record, slot, *color, alpha);

  FixupSlots fixups{slot, slot};
  std::optional<Instruction> c, a;
  HalfArguments colorArgs, alphaArgs;
  if (color) {
    c = *color;
    const bool presub = PrepareForPresub(*c, true);
    colorArgs = EncodeArguments(record, *c, true, presub, fixups);
  }
  if (alpha) {
    a = *alpha;
    const bool presub = PrepareForPresub(*a, false);
    alphaArgs = EncodeArguments(record, *a, false, presub, fixups);
  }
  const uint32_t opSlot = std::max(fixups.rgb, fixups.alpha);
  for (uint32_t s = slot; s < opSlot; ++s) {
    if (s >= fixups.rgb) WriteRgbNoop(record, s, {std::nullopt, kTwoRegister, kTwoRegister});
    if (s >= fixups.alpha) WriteAlphaNoop(record, s, {});
  }

  HalfPlan colorPlan, alphaPlan;
  if (c) colorPlan = PlanOperation(*c, colorArgs, true);
  if (a) alphaPlan = PlanOperation(*a, alphaArgs, false);
  uint32_t next = opSlot;

  if (c && a && (ReadsThroughOther(colorPlan) || ReadsThroughOther(alphaPlan))) {
    return WriteHalvesApart(record, next, DestinationOf(c->destination), colorPlan, alphaPlan);
  }
  return WriteHalvesTogether(record, next, colorPlan, alphaPlan);
}

uint32_t G3EncodePassTexCoord(PixelShaderRecord& record, uint32_t source, uint32_t dest, GLenum swizzle,
                              uint32_t slot) {
  HalfSlot move;
  move.args = {Select{rgb_sel::Operand(0, rgb_sel::kXyz)}, Select{rgb_sel::kOne}, Select{rgb_sel::kZero}};
  move.dest = dest;
  move.mask = write_mask::kXyz;
  move.own[0] = source;
  if (swizzle != GL_SWIZZLE_STR_DR_ZRV && swizzle != GL_SWIZZLE_STQ_DQ_ZRV) {
    WriteSlot(record, slot, move, std::nullopt);
    return slot + 1;
  }
  if (source == dest) {
    // The first slot overwrites what the second reads: divide a copy.
    WriteSlot(record, slot, move.WithDest(kFsProtectedCopy), std::nullopt);
    return G3EncodePassTexCoord(record, kFsProtectedCopy, dest, swizzle, slot + 1);
  }
  // dest.xyz := 1 / r, then dest.xy := (s, t) * dest.xy.
  HalfSlot reciprocal;
  reciprocal.operation = uint32_t(PixelAlphaOp::kRcp);
  reciprocal.args = {Select{alpha_sel::Operand(0, 2)}, Select{alpha_sel::kZero}, Select{alpha_sel::kZero}};
  reciprocal.own = {source, std::nullopt, std::nullopt};
  HalfSlot replicate;
  replicate.operation = uint32_t(PixelRgbOp::kRepl);
  replicate.args = {Select{rgb_sel::kZero}, Select{rgb_sel::kZero}, Select{rgb_sel::kZero}};
  replicate.dest = dest;
  replicate.mask = write_mask::kXyz;
  replicate.own = {source, source, source};
  WriteSlot(record, slot, replicate, reciprocal);

  HalfSlot divide;
  divide.args = {Select{rgb_sel::Operand(0, rgb_sel::kXyz)}, Select{rgb_sel::Operand(1, rgb_sel::kXyz)},
                 Select{rgb_sel::kZero}};
  divide.dest = dest;
  divide.mask = write_mask::kXy;
  divide.own = {source, dest, source};
  WriteSlot(record, slot + 1, divide, std::nullopt);
  return slot + 2;
}

uint32_t G3EncodeRectangleScale(PixelShaderRecord& record, uint32_t source, uint32_t dest, uint32_t constant,
                                uint32_t slot) {
  HalfSlot scale;
  scale.args = {Select{rgb_sel::Operand(0, rgb_sel::kXyz)}, Select{rgb_sel::Operand(1, rgb_sel::kXyz)},
                Select{rgb_sel::kZero}};
  scale.dest = dest;
  scale.mask = write_mask::kXyz;
  scale.own = {source, kPixelConstantBit + constant, 0};
  HalfSlot keep;
  keep.args = {Select{alpha_sel::Operand(0, 3)}, Select{alpha_sel::kOne}, Select{alpha_sel::kZero}};
  keep.dest = dest;
  keep.mask = 1;
  keep.own[0] = source;
  WriteSlot(record, slot, scale, keep);
  return slot + 1;
}

uint32_t G3EncodeCopyRToQ(PixelShaderRecord& record, uint32_t reg, uint32_t slot) {
  HalfSlot copy;
  copy.args = {Select{alpha_sel::Operand(0, 2)}, Select{alpha_sel::kOne}, Select{alpha_sel::kZero}};
  copy.dest = reg;
  copy.mask = 1;
  copy.other[0] = reg;  // z comes through the RGB address word
  WriteSlot(record, slot, std::nullopt, copy);
  return slot + 1;
}

uint32_t G3EncodeIdleSlot(PixelShaderRecord& record, uint32_t slot) {
  WriteSlot(record, slot, std::nullopt, std::nullopt);
  return slot + 1;
}

}  // namespace zrv::gl
