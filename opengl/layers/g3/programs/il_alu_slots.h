// The slot builder that the expansions of IL arithmetic share: arguments as both halves of a slot read them, and the
// slots of one instruction, planned whole before they are stored. The first slot is set up from the instruction; each
// further slot starts as a copy of the one before, which is then left unscaled and unclamped unless the expansion says
// otherwise, so that only the last slot applies the instruction's scale and saturation. Every slot names its
// destination.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/g3/programs/il_alu_encoder.h"

namespace zrv::gl::g3il {

namespace rgb = pixel_rgb_sel;
namespace alpha = pixel_alpha_sel;

using pixel_inst::Modifier;
using pixel_inst::Presub;
using pixel_inst::Scale;

inline constexpr uint32_t kMaxSlots = 9;
inline constexpr uint32_t kKeep = ~0u;  // an operand register that the slot leaves as it is
inline constexpr uint32_t kNoWrite = 0;
inline constexpr uint32_t kX = 0x1, kY = 0x2, kZ = 0x4, kXy = 0x3, kYz = 0x6, kXyz = 0x7;

using Arg = PixelArg;

inline constexpr Arg kZero{rgb::kZero, 0, alpha::kZero, 0};
inline constexpr Arg kOne{rgb::kOne, 0, alpha::kOne, 0};
inline constexpr Arg kHalf{rgb::kHalf, 0, alpha::kHalf, 0};
inline constexpr Arg kPresub{rgb::kPresubXyz, 0, alpha::kPresubW, 0};

constexpr Arg Negated(Arg arg) {
  arg.rgbModifier ^= 1;
  arg.alphaModifier ^= 1;
  return arg;
}
constexpr Arg Absolute(Arg arg) {
  arg.rgbModifier = arg.alphaModifier = static_cast<uint32_t>(Modifier::kAbsolute);
  return arg;
}
// The register at `position`, read whole.
constexpr Arg At(uint32_t position) { return {rgb::Operand(position, rgb::kXyz), 0, alpha::Operand(position, 3), 0}; }
// One component of the register at `position`, replicated.
constexpr Arg Replicated(uint32_t position, uint32_t component) {
  const uint32_t select = component < 3 ? rgb::kXxx + component : rgb::kWww;
  return {rgb::Operand(position, select), 0, alpha::Operand(position, component), 0};
}
// An RGB select of its own with the alpha select of `arg`.
constexpr Arg WithRgb(Arg arg, uint32_t select) {
  arg.rgbSelect = select;
  return arg;
}

struct Words {
  uint32_t rgbAddr = 0, alphaAddr = 0, rgbInst = 0, alphaInst = 0;
};

inline void SetArgs(uint32_t& word, uint32_t operation, std::array<uint32_t, 3> selects,
                    std::array<uint32_t, 3> modifiers) {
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
  void RgbRegisters(uint32_t r0, uint32_t r1 = kKeep, uint32_t r2 = kKeep) {
    SetRegisters(Current().rgbAddr, r0, r1, r2);
  }
  void AlphaRegisters(uint32_t r0, uint32_t r1 = kKeep, uint32_t r2 = kKeep) {
    SetRegisters(Current().alphaAddr, r0, r1, r2);
  }

  void Rgb(PixelRgbOp op, Arg a = kZero, Arg b = kZero, Arg c = kZero) {
    SetArgs(Current().rgbInst, OperationCode(op), {a.rgbSelect, b.rgbSelect, c.rgbSelect},
            {a.rgbModifier, b.rgbModifier, c.rgbModifier});
  }
  void Alpha(PixelAlphaOp op, Arg a = kZero, Arg b = kZero, Arg c = kZero) {
    SetArgs(Current().alphaInst, OperationCode(op), {a.alphaSelect, b.alphaSelect, c.alphaSelect},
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
  void Fixed(uint32_t reg, uint32_t rgbMask, bool alphaWrite) {
    RgbTo(reg, rgbMask);
    AlphaTo(reg, alphaWrite);
  }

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
    return in_.shift >= 1 && in_.shift <= 6 ? static_cast<Scale>(in_.shift) : Scale::k1;
  }

  uint32_t RgbMask() const {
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
  std::array<Arg, 3> args{};

  // Operand n read at `position`, with its modifiers.
  Arg Read(uint32_t n, uint32_t position) const {
    const IlAluOperand& o = in.operands[n];
    const uint32_t absolute = o.absolute ? static_cast<uint32_t>(Modifier::kAbsolute) : 0;
    return {G3SelectRgbArgument(o.swizzle, position), absolute + (o.rgbNegate ? 1u : 0u),
            G3SelectAlphaArgument(o.swizzle[3], position), absolute + (o.alphaNegate ? 1u : 0u)};
  }
  uint32_t Reg(uint32_t n) const { return in.operands[n].reg; }
};

// The expansions that take more than a few slots.
void Reciprocals(Expansion& e, const Operands& o);
void Compare(Expansion& e, const Operands& o);
void Set(Expansion& e, const Operands& o);
void Angle(Expansion& e, const Operands& o);
void Lit(Expansion& e, const Operands& o);

}  // namespace zrv::gl::g3il
