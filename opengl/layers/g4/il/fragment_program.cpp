/*
 * Translates a parsed fragment program into the library's IL tokens. Build writes the header, one
 * declaration for each texture unit in use, the instructions up to END and the closing mark.
 * Translate looks each instruction up in a table and writes its opcode, its destination and then
 * its sources, with swizzles, signs and the divide by w packed into each source's modifier.
 * Nothing checks the writer on the way; its failure is asked for once, at the end.
 */
#include "opengl/layers/g4/il/fragment_program.h"

#include "opengl/context/context.h"
#include "opengl/layers/g4/il/writer.h"
#include "opengl/state/fragment_program_state.h"

namespace zrv::gl {
namespace {

enum IlTextureKind : uint32_t { kIlTextureOther, kIlTexture1D, kIlTexture2D, kIlTexture3D, kIlTextureCube };

constexpr IlTextureKind KindOf(FpTarget target) {
  switch (target) {
    case FpTarget::k1D: return kIlTexture1D;
    case FpTarget::k2D:
    case FpTarget::kRectangle: return kIlTexture2D;
    case FpTarget::k3D: return kIlTexture3D;
    case FpTarget::kCube: return kIlTextureCube;
    default: return kIlTextureOther;
  }
}

// What each instruction becomes, by its plain form.
enum class Form { kPlain, kKill, kSample, kProjectedSample, kHomogeneousDot };
// sources is the number of operands that Translate writes after the destination, and form marks
// the instructions that need more than a plain copy of them.
struct Translation {
  IlOpcode opcode;
  uint32_t control;
  uint32_t sources;
  Form form = Form::kPlain;
};
// Indexed by the plain opcode, so the rows must keep the order of FpOpcode up to FP_OP_XPD. A row
// left out would still compile: those after it would shift by one and the last would be zero. SWZ
// can be a plain move because Source encodes the constants and the sign of each component for
// every instruction.
constexpr std::array<Translation, FP_OP_XPD + 1> kTranslations{{
    {IL_ABS, 0, 1},
    {IL_ADD, 0, 2},
    {IL_COMPARE, kIlCmpLt0, 3},
    {IL_COS, 0, 1},
    {IL_DP3, 0, 2},
    {IL_DP4, 0, 2},
    {IL_DP4, 0, 2, Form::kHomogeneousDot},
    {IL_DST, 0, 2},
    {IL_EXP, 0, 1},
    {IL_FLOOR, 0, 1},
    {IL_FRC, 0, 1},
    {IL_KILL, 0, 1, Form::kKill},
    {IL_LOG, 0, 1},
    {IL_LIT, 0, 1},
    {IL_LRP, 0, 3},
    {IL_MAD, 0, 3},
    {IL_MAX, 0, 2},
    {IL_MIN, 0, 2},
    {IL_MOV, 0, 1},
    {IL_MUL, 0, 2},
    {IL_POW, 0, 2},
    {IL_RCP, 0, 1},
    {IL_RSQ, 0, 1},
    {IL_SCS, 0, 1},
    {IL_SET, kIlSetGe, 2},
    {IL_SIN, 0, 1},
    {IL_SET, kIlSetLt, 2},
    {IL_SUB, 0, 2},
    {IL_MOV, 0, 1},  // SWZ
    {IL_TEX, 0, 1, Form::kSample},
    {IL_TEXB, 0, 1, Form::kSample},
    {IL_TEX, 0, 1, Form::kProjectedSample},
    {IL_CROSS, 0, 2},
}};

// Selectors up to kFpSelectOne have the same numbers in the IL. Minus one is the constant one with
// the negate bit, and the negated components count up from kFpSelectNegatedX: two past it gives 2
// with the negate bit.
uint32_t SelectorField(uint32_t selector) {
  if (selector <= kFpSelectOne) return selector;
  if (selector == kFpSelectMinusOne) return kIlSelectOne | kIlNegateBit;
  return (selector - kFpSelectNegatedX) | kIlNegateBit;
}

// Keeps references to the context and the program, so both must outlive it; it is made for a
// single Build.
class FragmentStream {
 public:
  FragmentStream(const GlContext& ctx, const ParsedFragmentProgram& program, IlTokenStream words)
      : ctx_(ctx), program_(program), writer_(words) {}

  bool Build(uint32_t textureUnits) {
    writer_.Word(kIlStreamMark);
    writer_.Word(kIlPixelVersion);
    // Bounded by the slots as well, so that unitTargets is not read past its end. With four units
    // and a mask of 1001 in binary, units 0 and 3 are declared.
    for (uint32_t unit = 0; unit < std::min(textureUnits, kFpTextureUnitSlots); ++unit) {
      if (!HasBit(program_.usage.textureUnitMask, unit)) continue;
      writer_.Word(IlOpcodeWord(IL_DCLT) | IlDcltKind::Encode(KindOf(program_.usage.unitTargets[unit])) |
                   IlDcltUnit::Encode(unit));
    }
    for (const FragmentProgramInstruction& instruction : program_.instructions) {
      if (instruction.opcode == FP_OP_END) break;
      Translate(instruction);
    }
    writer_.Word(kIlEnd);
    return !writer_.Failed();
  }

 private:
  uint32_t AttributeRegister(int32_t index) const {
    const FragmentProgramBinding& binding = program_.attributes[index];
    switch (binding.item) {
      case FP_ITEM_COLOR: return IlRegisterWord(binding.index == 0 ? kIlColor0 : kIlColor1, 0);
      case FP_ITEM_FOGCOORD: return IlRegisterWord(kIlFog, 0);
      // The window position arrives in a texture coordinate register that the derived state picks,
      // so that choice must be made before the stream is built.
      case FP_ITEM_POSITION: return IlRegisterWord(kIlTexCoord, ctx_.fragmentProgram->derived.positionInterpolator);
      default: return IlRegisterWord(kIlTexCoord, static_cast<uint32_t>(binding.index));
    }
  }

  uint32_t SourceRegister(const FragmentProgramOperand& operand) const {
    const auto number = static_cast<uint32_t>(operand.index);
    switch (operand.kind) {
      case FP_REG_ATTRIB: return AttributeRegister(operand.index);
      case FP_REG_PARAM: return IlRegisterWord(kIlConstant, number);
      default: return IlRegisterWord(kIlTemporary, number);
    }
  }

  // extra holds modifier bits that go in before the selectors. homogeneous makes the operand's w
  // read as the constant 1, whatever its swizzle says.
  void Source(const FragmentProgramOperand& operand, uint32_t extra, bool homogeneous) {
    uint32_t modifier = extra;
    for (uint32_t component = 0; component < 4; ++component) {
      uint32_t field = SelectorField(operand.swizzle[component]);
      if (homogeneous && component == kW) field = kIlSelectOne;
      modifier = IlWithComponentField(modifier, component, field);
    }
    // Flips the signs instead of setting them, so a component that its selector already negates
    // turns positive again: minus one under a negated operand reads as 1.
    if (operand.negate) modifier ^= kIlNegateAll;
    // The flip above reached w too, but the constant must stay +1: for a negated a, the
    // homogeneous dot product is -ax*bx - ay*by - az*bz + bw.
    if (homogeneous) modifier &= ~(kIlNegateBit << kIlSelectorBits * kW);
    writer_.Operand(SourceRegister(operand), modifier);
  }

  void Translate(const FragmentProgramInstruction& instruction) {
    const FpOpcode plain = PlainForm(instruction.opcode);
    // Opcodes past the table add nothing to the stream.
    if (plain > FP_OP_XPD) return;
    const Translation& translation = kTranslations[plain];
    const bool sample = translation.form == Form::kSample || translation.form == Form::kProjectedSample;
    // A sample carries its texture unit in the field where other instructions have their control
    // value.
    writer_.Opcode(translation.opcode, sample ? instruction.TextureUnit() : translation.control);

    // A kill has no destination, so its source follows the opcode directly.
    if (translation.form != Form::kKill) {
      const bool result = instruction.destinationKind == FP_REG_RESULT;
      const uint32_t registerWord =
          result ? IlRegisterWord(instruction.destinationIndex == kFpDepthResult ? kIlPixelDepth : kIlPixelColor, 0)
                 : IlRegisterWord(kIlTemporary, static_cast<uint32_t>(instruction.destinationIndex));
      // The table lookup dropped the saturating variant, so the clamp is taken from the
      // instruction's own opcode.
      writer_.Operand(registerWord,
                      IlWriteModifier(instruction.writeMask) | IlClamp::Encode(Saturates(instruction.opcode)));
    }
    // Projected and plain samples share IL_TEX; only this divide on the coordinate tells them
    // apart.
    const uint32_t divide = translation.form == Form::kProjectedSample ? IlDivideField::Encode(kIlDivideW) : 0;
    for (uint32_t i = 0; i < translation.sources; ++i) {
      // Only the first operand of the homogeneous dot product has its w replaced; the second one's
      // w is the term that gets added.
      Source(instruction.sources[i], divide, translation.form == Form::kHomogeneousDot && i == 0);
    }
  }

  const GlContext& ctx_;
  const ParsedFragmentProgram& program_;
  IlWriter writer_;
};

}  // namespace

bool G4BuildFragmentProgramStream(const GlContext& ctx, const ParsedFragmentProgram& program, uint32_t textureUnits,
                                  IlTokenStream words) {
  return FragmentStream(ctx, program, words).Build(textureUnits);
}

}  // namespace zrv::gl
