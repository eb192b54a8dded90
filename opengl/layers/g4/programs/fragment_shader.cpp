/*
 * Turns a recorded fragment shader into a stream of IL words. In each pass the routes first load
 * registers with samples or coordinates, then the colour and alpha instructions, kept in two
 * lists, are merged into one sequence that works on those registers. Registers become IL
 * temporaries of the same number and carry their values from one pass to the next, and register 0
 * is copied to the pixel colour at the end. The set of textured units shapes the words, so another
 * set needs a new stream.
 */
#include "opengl/layers/g4/programs/fragment_shader.h"

#include <algorithm>

#include "opengl/base/vector.h"
#include "opengl/layers/g4/programs/il_writer.h"

namespace zrv::gl {
namespace {

// A zero or a one is read from constant 0 through its selectors.
constexpr uint32_t kZeroSelectors = IlReplicated(kIlSelectZero);
// Like the zero above, this takes nothing from the constant's value, so the shader may use
// constant 0 for itself.
constexpr uint32_t kOneSelectors = IlReplicated(kIlSelectOne);
constexpr uint32_t kColorComponents = IlWriteModifier(0b0111);  // x, y and z
constexpr uint32_t kAlphaComponent = IlWriteField(3);
constexpr uint32_t kDivideByW = IlDivideField::Encode(kIlDivideW);

// Gives the modifier of a route's source: which components are read, and whether they are divided
// by w.
uint32_t RouteSwizzle(GLenum swizzle) {
  switch (swizzle) {
    // No division here: q is only moved into the third place, for a later step to use.
    case GL_SWIZZLE_STQ_ZRV: return IlSwizzleWord(kIlSelectX, kIlSelectY, kIlSelectW, kIlSelectW);
    // A projected coordinate is (s / r, t / r, 1 / r) or (s / q, t / q, 1 / q): w reads the divisor, and the third
    // component is the one that the division turns into the divisor's reciprocal.
    case GL_SWIZZLE_STR_DR_ZRV: return IlSwizzleWord(kIlSelectX, kIlSelectY, kIlSelectOne, kIlSelectZ) | kDivideByW;
    // For s = 2, t = 6 and q = 4 the selectors read (2, 6, 1, 4), and the division by w leaves
    // (0.5, 1.5, 0.25).
    case GL_SWIZZLE_STQ_DQ_ZRV: return IlSwizzleWord(kIlSelectX, kIlSelectY, kIlSelectOne, kIlSelectW) | kDivideByW;
    case GL_SWIZZLE_STRQ_DQ_ZRV: return kIlIdentitySwizzle | kDivideByW;
    default: return kIlIdentitySwizzle;
  }
}

uint32_t RouteSource(GLenum source) {
  // The subtraction is unsigned, so a source below GL_TEXTURE0_ARB wraps to a huge number and one
  // comparison checks both ends of the range. Any other source is taken to be a register.
  if (source - GL_TEXTURE0_ARB < kFragmentShaderRegisters) return IlRegisterWord(kIlTexCoord, source - GL_TEXTURE0_ARB);
  return IlRegisterWord(kIlTemporary, source - GL_REG_0_ZRV);
}

uint32_t Replication(GLenum replication) {
  switch (replication) {
    case GL_RED: return IlReplicated(kIlSelectX);
    case GL_GREEN: return IlReplicated(kIlSelectY);
    case GL_BLUE: return IlReplicated(kIlSelectZ);
    case GL_ALPHA: return IlReplicated(kIlSelectW);
    // Without a replication each component reads its own, so in a componentwise operation a colour
    // instruction sees x, y and z and an alpha instruction sees w.
    default: return kIlIdentitySwizzle;
  }
}

constexpr std::pair<GLbitfield, IlResultScale> kScales[] = {
    {GL_2X_BIT_ZRV, kIlTimes2}, {GL_4X_BIT_ZRV, kIlTimes4},       {GL_8X_BIT_ZRV, kIlTimes8},
    {GL_HALF_BIT_ZRV, kIlHalf}, {GL_QUARTER_BIT_ZRV, kIlQuarter}, {GL_EIGHTH_BIT_ZRV, kIlEighth},
};

// Builds the write mask, clamp and scale of a destination. An alpha instruction writes w alone and
// its mask is not looked at; for colour, a mask of 0 means all three components, while red with
// blue gives 1 + 4 = 5.
uint32_t DestinationModifier(const FragmentShaderInstruction& instruction, bool alpha) {
  uint32_t modifier = kAlphaComponent;
  if (!alpha) {
    const GLbitfield mask = instruction.destinationMask;
    modifier = mask == 0 ? kColorComponents
                         : IlWriteModifier((mask & GL_RED_BIT_ZRV ? 1u : 0u) | (mask & GL_GREEN_BIT_ZRV ? 2u : 0u) |
                                           (mask & GL_BLUE_BIT_ZRV ? 4u : 0u));
  }
  const GLbitfield flags = instruction.destinationModifier;
  if (flags & GL_SATURATE_BIT_ZRV) modifier |= IlClamp::Encode(true);
  // The scales share one field, which is why they go through With, while the clamp has a field of
  // its own and can accompany any of them.
  for (const auto& [bit, scale] : kScales) {
    if (flags & bit) modifier = IlResultScaleField::With(modifier, scale);
  }
  return modifier;
}

// Writes one source operand. The range tests on registers use the same unsigned wrap as
// RouteSource, and a source that matches no case reads the primary colour.
void WriteArgument(IlWriter& writer, const FragmentShaderArgument& argument) {
  uint32_t registerWord = IlRegisterWord(kIlConstant, 0);
  uint32_t swizzle = Replication(argument.replication);
  bool always = false;
  if (argument.source == GL_ZERO || argument.source == GL_ONE) {
    swizzle = argument.source == GL_ZERO ? kZeroSelectors : kOneSelectors;
    // Forces the modifier to be written: without it the operand would read the value of constant 0
    // and not the literal zero or one.
    always = true;
  } else if (argument.source - GL_REG_0_ZRV < kFragmentShaderRegisters) {
    registerWord = IlRegisterWord(kIlTemporary, argument.source - GL_REG_0_ZRV);
  } else if (IsFragmentShaderConstant(argument.source)) {
    registerWord = IlRegisterWord(kIlConstant, argument.source - GL_CON_0_ZRV);
  } else if (argument.source == GL_SECONDARY_INTERPOLATOR_ZRV) {
    registerWord = IlRegisterWord(kIlColor1, 0);
  } else {
    registerWord = IlRegisterWord(kIlColor0, 0);
  }

  uint32_t modifier = swizzle;
  const GLbitfield flags = argument.modifier;
  if (flags & GL_NEGATE_BIT_ZRV) modifier |= kIlNegateAll;
  modifier |= IlInvert::Encode(flags & GL_COMP_BIT_ZRV) | IlBias::Encode(flags & GL_BIAS_BIT_ZRV) |
              IlTimes2::Encode(flags & GL_2X_BIT_ZRV);
  // A plain argument goes without a modifier. GL_NONE has to be told apart here, because
  // Replication answers the identity swizzle for it and not an empty word.
  const bool given = always || argument.replication != GL_NONE || flags != 0;
  writer.Operand(registerWord, given ? std::optional(modifier) : std::nullopt);
}

// One row for each operation, found by searching for `op`, so the order of the rows does not
// matter.
struct Translation {
  GLenum op;
  IlOpcode opcode;
  uint32_t control;
  std::array<int, 3> order;  // the arguments, in the order of the IL's sources; -1 for none
};
// The two conditionals test their third argument, which IL_COMPARE takes first: the arguments (a,
// b, c) are written as c, a, b.
constexpr Translation kTranslations[] = {
    {GL_MOV_ZRV, IL_MOV, 0, {0, -1, -1}},
    {GL_ADD_ZRV, IL_ADD, 0, {0, 1, -1}},
    {GL_MUL_ZRV, IL_MUL, 0, {0, 1, -1}},
    {GL_SUB_ZRV, IL_SUB, 0, {0, 1, -1}},
    {GL_DOT3_ZRV, IL_DP3, 0, {0, 1, -1}},
    {GL_DOT4_ZRV, IL_DP4, 0, {0, 1, -1}},
    {GL_MAD_ZRV, IL_MAD, 0, {0, 1, 2}},
    {GL_LERP_ZRV, IL_LRP, 0, {0, 1, 2}},
    {GL_DOT2_ADD_ZRV, IL_DP2ADD, 0, {0, 1, 2}},
    {GL_CND_ZRV, IL_COMPARE, kIlCndHalf, {2, 0, 1}},
    {GL_CND0_ZRV, IL_COMPARE, kIlCmpGe0, {2, 0, 1}},
};

// An operation outside the table writes nothing.
void WriteInstruction(IlWriter& writer, const FragmentShaderInstruction& instruction, bool alpha) {
  const auto* found = std::ranges::find(kTranslations, instruction.op, &Translation::op);
  if (found == std::end(kTranslations)) return;
  writer.Opcode(found->opcode, found->control);
  writer.Operand(kIlTemporary, instruction.destination - GL_REG_0_ZRV, DestinationModifier(instruction, alpha));
  for (int argument : found->order) {
    if (argument >= 0) WriteArgument(writer, instruction.arguments[argument]);
  }
}

// A sample of a unit without a texture reads (0, 0, 0, 1), as GL has it, from the selectors: the unit has no fetch
// constant to sample through.
void WriteRoutes(IlWriter& writer, const FragmentShaderRecord& shader, uint32_t pass, uint32_t texturedUnits) {
  // The index is both the register written and the unit sampled, so the sample of unit 2 always
  // lands in register 2.
  for (uint32_t i = 0; i < kFragmentShaderRegisters; ++i) {
    const FragmentShaderRoute& route = shader.routes[pass][i];
    if (!route.used) continue;
    // Only samples need a texture; a route that passes a coordinate on is written whatever the
    // unit holds.
    if (route.kind == RouteKind::kSampleMap && !HasBit(texturedUnits, i)) {
      writer.Word(IlOpcodeWord(IL_MOV));
      writer.Operand(kIlTemporary, i, std::nullopt);
      writer.Operand(IlRegisterWord(kIlConstant, 0),
                     IlSwizzleWord(kIlSelectZero, kIlSelectZero, kIlSelectZero, kIlSelectOne));
      continue;
    }
    writer.Word(route.kind == RouteKind::kSampleMap ? IlOpcodeWord(IL_TEX, i) : IlOpcodeWord(IL_MOV));
    writer.Operand(kIlTemporary, i, std::nullopt);
    writer.Operand(RouteSource(route.source), RouteSwizzle(route.swizzle));
  }
}

// The colour and alpha instructions of the pass, merged by the order in which they were specified.
void WriteArithmetic(IlWriter& writer, const FragmentShaderRecord& shader, uint32_t pass) {
  // Picks out the instructions of this pass in their recorded order. The list holds pointers into
  // the shader, which must not change while they are in use.
  const auto ofPass = [&](const FragmentShaderCode& code) {
    BoundedList<const FragmentShaderInstruction*, kFragmentShaderInstructions> list;
    for (const FragmentShaderInstruction& instruction : code.instructions) {
      if (instruction.pass == pass) list.Append(&instruction);
    }
    return list;
  };
  const auto color = ofPass(shader.color), alpha = ofPass(shader.alpha);
  size_t c = 0, a = 0;
  while (c < color.size() || a < alpha.size()) {
    // Takes the alpha instruction when the colours have run out or its sequence number is lower;
    // on a tie the colour goes first. The order of the tests keeps both indices in range. Colours
    // numbered 1 and 4 with alphas 2 and 3 come out as 1, 2, 3, 4.
    const bool takeAlpha = c == color.size() || (a < alpha.size() && alpha[a]->sequence < color[c]->sequence);
    if (takeAlpha) {
      WriteInstruction(writer, *alpha[a++], true);
    } else {
      WriteInstruction(writer, *color[c++], false);
    }
  }
}

}  // namespace

bool G4BuildFragmentShaderStream(const FragmentShaderRecord& shader, uint32_t texturedUnits, IlTokenStream words) {
  IlWriter writer(words);
  writer.Word(kIlStreamMark);
  writer.Word(kIlPixelVersion);
  // The bound keeps the pass within the routes array. With no passes the stream just copies
  // register 0 to the colour.
  for (uint32_t pass = 0; pass < std::min(shader.passCount, kFragmentShaderPasses); ++pass) {
    WriteRoutes(writer, shader, pass, texturedUnits);
    WriteArithmetic(writer, shader, pass);
  }
  writer.Opcode(IL_MOV);
  writer.Operand(kIlPixelColor, 0, std::nullopt);
  writer.Operand(kIlTemporary, 0, std::nullopt);
  writer.Word(kIlEnd);
  return !writer.Failed();
}

}  // namespace zrv::gl
