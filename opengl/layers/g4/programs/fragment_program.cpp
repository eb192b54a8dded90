/*
 * Turns a parsed fragment program into IL words and works out the constants that the added
 * position and fog code reads. FragmentStream writes front to back: the opening words, a
 * declaration for each used texture unit, the position arithmetic, the instructions through a
 * table, the fog, the end word. The two constant functions must return their values in the
 * register order and the form that AppendFog and AppendPosition read. The coordinate sets for fog
 * and position are encoded in the words, so a stream fits only the sets that the context held when
 * it was built.
 */
#include "opengl/layers/g4/programs/fragment_program.h"

#include <cmath>
#include <numbers>

#include "opengl/context/context.h"
#include "opengl/layers/g4/programs/il_writer.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/viewport_state.h"

namespace zrv::gl {
namespace {

// Rectangle textures share the 2D kind, and a target that is not named here is declared as
// kIlTextureOther.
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
// `control` goes into the opcode word and tells apart the comparisons that share IL_SET; for the
// two sampling forms Translate puts the texture unit there instead. `sources` is the number of
// operands written after the destination.
struct Translation {
  IlOpcode opcode;
  uint32_t control;
  uint32_t sources;
  Form form = Form::kPlain;
};
// Indexed by the plain opcode, so the rows must keep the order of FpOpcode up to FP_OP_XPD; a row
// out of place would silently turn one operation into another. SWZ can be a plain MOV because
// Source encodes a selector and a sign for each component of any operand.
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

// Gives the IL selector for one swizzle component, with its sign. Selectors up to kFpSelectOne
// have the same numbers on both sides; the negated ones are moved down to their plain component
// and get the negate bit, so kFpSelectNegatedX + 2 becomes 2 with the negate bit set.
uint32_t SelectorField(uint32_t selector) {
  if (selector <= kFpSelectOne) return selector;
  if (selector == kFpSelectMinusOne) return kIlSelectOne | kIlNegateBit;
  return (selector - kFpSelectNegatedX) | kIlNegateBit;
}

// Serves for one build and keeps references to the context and the program, so both must outlive
// it.
class FragmentStream {
 public:
  FragmentStream(const GlContext& ctx, const ParsedFragmentProgram& program, IlTokenStream words)
      : ctx_(ctx), program_(program), writer_(words) {}

  // Errors are not checked word by word: the writer is asked once, at the end, whether anything
  // failed.
  bool Build(uint32_t textureUnits) {
    writer_.Word(kIlStreamMark);
    writer_.Word(kIlPixelVersion);
    for (uint32_t unit = 0; unit < std::min(textureUnits, kFpTextureUnitSlots); ++unit) {
      if (!HasBit(program_.usage.textureUnitMask, unit)) continue;
      writer_.Word(IlOpcodeWord(IL_DCLT) | IlDcltKind::Encode(KindOf(program_.usage.unitTargets[unit])) |
                   IlDcltUnit::Encode(unit));
    }
    // Has to come before the instructions, since they read the position from the temporary that
    // this fills.
    if (program_.usage.readsPosition) AppendPosition();
    for (const FragmentProgramInstruction& instruction : program_.instructions) {
      if (instruction.opcode == FP_OP_END) break;
      Translate(instruction);
    }
    // Has to come after the last instruction, when the colour in the fog temporary is final.
    if (program_.fogMode != 0) AppendFog();
    writer_.Word(kIlEnd);
    return !writer_.Failed();
  }

 private:
  // Gives the register that an attribute is read from. Of the colours, index 0 is the primary and
  // any other index the secondary; items without a case of their own are coordinate sets, numbered
  // by the binding's index.
  uint32_t AttributeRegister(int32_t index) const {
    const FragmentProgramBinding& binding = program_.attributes[index];
    switch (binding.item) {
      case FP_ITEM_COLOR: return IlRegisterWord(binding.index == 0 ? kIlColor0 : kIlColor1, 0);
      // The fog output holds the vertex's fog share; the distance that the program reads travels in a set of its own.
      case FP_ITEM_FOGCOORD: return IlRegisterWord(kIlTexCoord, ctx_.fragmentProgram->derived.fogInterpolator);
      case FP_ITEM_POSITION: return IlRegisterWord(kIlTemporary, PositionTemporary());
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

  // Writes one operand. `extra` holds modifier bits outside the selectors, such as the divide by
  // w. `homogeneous` is for the first operand of a homogeneous dot product, whose w counts as 1
  // whatever the register holds.
  void Source(const FragmentProgramOperand& operand, uint32_t extra, bool homogeneous) {
    uint32_t modifier = extra;
    for (uint32_t component = 0; component < 4; ++component) {
      uint32_t field = SelectorField(operand.swizzle[component]);
      if (homogeneous && component == kW) field = kIlSelectOne;
      modifier = IlWithComponentField(modifier, component, field);
    }
    // Flips the signs instead of setting them, so a component that its selector already negates
    // turns positive again under a negated operand.
    if (operand.negate) modifier ^= kIlNegateAll;
    // The flip above would also have made the constant w into -1. A negated operand must read (-x,
    // -y, -z, 1), so that the second operand's w is still added and not subtracted.
    if (homogeneous) modifier &= ~(kIlNegateBit << kIlSelectorBits * kW);
    writer_.Operand(SourceRegister(operand), modifier);
  }

  void Translate(const FragmentProgramInstruction& instruction) {
    const FpOpcode plain = PlainForm(instruction.opcode);
    // Opcodes past the table's last row add nothing to the stream.
    if (plain > FP_OP_XPD) return;
    const Translation& translation = kTranslations[plain];
    const bool sample = translation.form == Form::kSample || translation.form == Form::kProjectedSample;
    writer_.Opcode(translation.opcode, sample ? instruction.TextureUnit() : translation.control);

    // A kill has no destination, so its source follows the opcode directly.
    if (translation.form != Form::kKill) {
      const bool result = instruction.destinationKind == FP_REG_RESULT;
      const bool depth = instruction.destinationIndex == kFpDepthResult;
      // Under a fog option the colour waits in the spare temporary until the fog has been applied to it.
      const uint32_t registerWord =
          result && depth                   ? IlRegisterWord(kIlPixelDepth, 0)
          : result && program_.fogMode == 0 ? IlRegisterWord(kIlPixelColor, 0)
          : result                          ? IlRegisterWord(kIlTemporary, FogTemporary())
                   : IlRegisterWord(kIlTemporary, static_cast<uint32_t>(instruction.destinationIndex));
      // Saturation is asked of the instruction's own opcode, as the table is looked up by the
      // plain form and has no column for it.
      writer_.Operand(registerWord,
                      IlWriteModifier(instruction.writeMask) | IlClamp::Encode(Saturates(instruction.opcode)));
    }
    const uint32_t divide = translation.form == Form::kProjectedSample ? IlDivideField::Encode(kIlDivideW) : 0;
    for (uint32_t i = 0; i < translation.sources; ++i) {
      Source(instruction.sources[i], divide, translation.form == Form::kHomogeneousDot && i == 0);
    }
  }

  // The first temporary after the program's own. With a temporaryCount of 5 the waiting colour is
  // in 5, the fog factor in 6 and the position in 7; the position keeps its place even when there
  // is no fog.
  uint32_t FogTemporary() const { return static_cast<uint32_t>(program_.temporaryCount); }
  // After the fog's two.
  uint32_t PositionTemporary() const { return FogTemporary() + 2; }

  // The pixel program has no window position of its own: the vertices carry their clip position in a coordinate set,
  // and its division by w and the viewport's scale and offset give window x, y, the depth and 1/w.
  void AppendPosition() {
    const uint32_t position = IlRegisterWord(kIlTemporary, PositionTemporary());
    const uint32_t clip = IlRegisterWord(kIlTexCoord, ctx_.fragmentProgram->derived.positionInterpolator);
    const uint32_t scale = IlRegisterWord(kIlConstant, G4FragmentViewportRegister(program_));
    const uint32_t offset = IlRegisterWord(kIlConstant, G4FragmentViewportRegister(program_) + 1);
    // The reciprocal goes to w first because the multiplication reads it from there. The later
    // writes are masked to x, y and z, so w still holds 1/w when the program reads the position.
    writer_.Opcode(IL_RCP);
    writer_.Operand(position, IlWriteModifier(1u << kW));
    writer_.Operand(clip, Replicated(kIlSelectW));
    writer_.Opcode(IL_MUL);
    writer_.Operand(position, IlWriteModifier(0b0111));
    writer_.Operand(clip, kIlIdentitySwizzle);
    writer_.Operand(position, Replicated(kIlSelectW));
    // With a 640 wide viewport at x = 0, a divided x of 0.5 becomes 0.5 x 320 + 320 = 480.
    writer_.Opcode(IL_MAD);
    writer_.Operand(position, IlWriteModifier(0b0111));
    writer_.Operand(position, kIlIdentitySwizzle);
    writer_.Operand(scale, kIlIdentitySwizzle);
    writer_.Operand(offset, kIlIdentitySwizzle);
  }

  static uint32_t Replicated(uint32_t component, bool negate = false) {
    uint32_t modifier = 0;
    const uint32_t field = component | (negate ? kIlNegateBit : 0);
    for (uint32_t c = 0; c < 4; ++c) modifier = IlWithComponentField(modifier, c, field);
    return modifier;
  }

  // The fog factor, clamped to [0, 1], blends the colour towards the fog colour; the alpha stays. The distance is x of
  // the coordinate set that the vertices carry it in. The factor takes the temporary after the colour's.
  void AppendFog() {
    const uint32_t colour = IlRegisterWord(kIlTemporary, FogTemporary());
    const uint32_t factor = IlRegisterWord(kIlTemporary, FogTemporary() + 1);
    const uint32_t distance = IlRegisterWord(kIlTexCoord, ctx_.fragmentProgram->derived.fogInterpolator);
    const uint32_t ramp = IlRegisterWord(kIlConstant, G4FragmentFogRegister(program_));
    const uint32_t fogColour = IlRegisterWord(kIlConstant, G4FragmentFogRegister(program_) + 1);
    const uint32_t x = IlWriteModifier(1u << kX);
    const uint32_t clampedX = x | IlClamp::Encode(true);
    // Linear fog needs one step. For a start of 10 and an end of 50 the ramp is (-0.025, 1.25), so
    // a distance of 30 gives -0.75 + 1.25 = 0.5.
    if (program_.fogMode == GL_LINEAR) {
      writer_.Opcode(IL_MAD);
      writer_.Operand(factor, clampedX);
      writer_.Operand(distance, Replicated(kIlSelectX));
      writer_.Operand(ramp, Replicated(kIlSelectX));
      writer_.Operand(ramp, Replicated(kIlSelectY));
    } else {
      // Not clamped, unlike the final factor: this is an exponent, normally negative, and clamping
      // it to [0, 1] would make it 0 and remove the fog.
      writer_.Opcode(IL_MUL);
      writer_.Operand(factor, x);
      writer_.Operand(distance, Replicated(kIlSelectX));
      writer_.Operand(ramp, Replicated(kIlSelectX));
      // Multiplies the product by its own negation, which gives minus the square. The sign has to
      // come from here, as squaring would lose one carried by the ramp.
      if (program_.fogMode == GL_EXP2) {
        writer_.Opcode(IL_MUL);
        writer_.Operand(factor, x);
        writer_.Operand(factor, Replicated(kIlSelectX));
        writer_.Operand(factor, Replicated(kIlSelectX, true));
      }
      writer_.Opcode(IL_EXP);
      writer_.Operand(factor, clampedX);
      writer_.Operand(factor, Replicated(kIlSelectX));
    }
    // A factor of 1 keeps the program's colour and 0 gives the fog colour.
    writer_.Opcode(IL_LRP);
    writer_.Operand(colour, IlWriteModifier(0b0111));
    writer_.Operand(factor, Replicated(kIlSelectX));
    writer_.Operand(colour, kIlIdentitySwizzle);
    writer_.Operand(fogColour, kIlIdentitySwizzle);
    // With fog on, this is the one write to the pixel colour; Translate sends the program's colour
    // results to the temporary.
    writer_.Opcode(IL_MOV);
    writer_.Operand(IlRegisterWord(kIlPixelColor, 0), kIlWriteAll);
    writer_.Operand(colour, kIlIdentitySwizzle);
  }

  const GlContext& ctx_;
  const ParsedFragmentProgram& program_;
  IlWriter writer_;
};

}  // namespace

// Gives the ramp and then the fog colour, in the order of their registers. The ramp's meaning
// depends on the mode, so it must match the branch that AppendFog takes for the same program.
std::array<Vec4, 2> G4FragmentFogConstants(const GlContext& ctx, const ParsedFragmentProgram& program) {
  const FogState& fog = *ctx.fog;
  Vec4 ramp{};
  switch (program.fogMode) {
    case GL_LINEAR: {
      // (end - d) / (end - start) as d x ramp.x + ramp.y; a fog that ends where it starts has no ramp.
      const float range = fog.end - fog.start;
      // A scale of 0 makes both ramp terms 0, so the factor is 0 and the fog colour replaces the
      // colour at every distance.
      const float scale = range == 0.0f ? 0.0f : 1.0f / range;
      ramp = {-scale, fog.end * scale, 0.0f, 0.0f};
      break;
    }
    // e to the -density x d, and to minus its square, through powers of two.
    case GL_EXP: ramp = {-fog.density * std::numbers::log2e_v<float>, 0.0f, 0.0f, 0.0f}; break;
    // Takes the square root of log2(e), because the stream squares the whole product: (d x density
    // x 1.2011) squared is (d x density) squared x 1.4427. It stays positive, as the stream adds
    // the sign.
    case GL_EXP2: ramp = {fog.density * std::sqrt(std::numbers::log2e_v<float>), 0.0f, 0.0f, 0.0f}; break;
    default: break;
  }
  return {ramp, Vec4{fog.color[0], fog.color[1], fog.color[2], fog.color[3]}};
}

// Gives the scale, then the offset. A 640 by 480 viewport at the origin with depth range 0 to 1
// gives (320, 240, 0.5) for both, which takes -1 to 0 and 1 to 640, 480 and 1. Halving in floating
// point keeps the half pixel of an odd size.
std::array<Vec4, 2> G4FragmentViewportConstants(const GlContext& ctx) {
  const WindowRect& v = ctx.viewport->Viewport;
  const double nearValue = ctx.viewport->DepthRangeNear, farValue = ctx.viewport->DepthRangeFar;
  const double halfWidth = v.width / 2.0, halfHeight = v.height / 2.0;
  return {Vec4{static_cast<float>(halfWidth), static_cast<float>(halfHeight),
               static_cast<float>((farValue - nearValue) / 2), 0.0f},
          Vec4{static_cast<float>(v.x + halfWidth), static_cast<float>(v.y + halfHeight),
               static_cast<float>((nearValue + farValue) / 2), 0.0f}};
}

bool G4BuildFragmentProgramStream(const GlContext& ctx, const ParsedFragmentProgram& program, uint32_t textureUnits,
                                  IlTokenStream words) {
  return FragmentStream(ctx, program, words).Build(textureUnits);
}

}  // namespace zrv::gl
