#include "opengl/layers/g4/programs/shader_operands.h"

#include "opengl/layers/g4/programs/vertex_shader.h"

namespace zrv::gl {
namespace {

// The modifier field of one component.
uint32_t SelectorField(GLenum selector) {
  switch (selector) {
    case GL_X_EXT:
    case GL_Y_EXT:
    case GL_Z_EXT:
    case GL_W_EXT: return selector - GL_X_EXT;
    case GL_NEGATIVE_X_EXT:
    case GL_NEGATIVE_Y_EXT:
    case GL_NEGATIVE_Z_EXT:
    case GL_NEGATIVE_W_EXT: return (selector - GL_NEGATIVE_X_EXT) | kIlNegateBit;
    case GL_ZERO_EXT: return kIlSelectZero;
    case GL_ONE_EXT: return kIlSelectOne;
    default: return kIlSelectOne | kIlNegateBit;
  }
}

bool SelectsComponent(uint32_t field) { return (field & kIlSelectorMask) <= kIlSelectW; }

const G4SymbolRegisters& RegistersOf(const VsSymbol& symbol) {
  return *static_cast<const G4SymbolRegisters*>(symbol.layerData);
}

// Negations and the constants 0 and 1 stay as they are.
uint32_t WithComponents(uint32_t modifier, auto choose) {
  for (uint32_t component = 0; component < 4; ++component) {
    const uint32_t field = IlComponentField(modifier, component);
    if (!SelectsComponent(field)) continue;
    modifier = IlWithComponentField(modifier, component, (field & kIlNegateBit) | choose(field & kIlSelectorMask));
  }
  return modifier;
}

std::optional<uint32_t> Optional(uint32_t modifier, uint32_t plain) {
  if (modifier == plain) return std::nullopt;
  return modifier;
}

}  // namespace

std::optional<IlOperand> G4ShaderDestination(const VsSymbolList& symbols, const VsResult& result) {
  const auto masked = [&](IlRegisterType type, uint32_t number, uint32_t mask) {
    return IlOperand{IlRegisterWord(type, number), Optional(IlWriteModifier(mask), kIlWriteAll)};
  };
  if (result.kind == VS_OPERAND_OUTPUT) {
    switch (result.index) {
      case GL_OUTPUT_VERTEX_EXT: return masked(kIlPosition, 0, result.writeMask);
      case GL_OUTPUT_COLOR0_EXT: return masked(kIlColor0, 0, result.writeMask);
      case GL_OUTPUT_COLOR1_EXT: return masked(kIlColor1, 0, result.writeMask);
      // The compile turns the coordinate into the fog share at the end, as the card fogs by the share.
      case GL_OUTPUT_FOG_EXT: return masked(kIlTemporary, kG4FogCoordinateTemporary, 1u << kX);
      // The card takes neither back colours nor sizes from a program: what needs them is drawn by the processor.
      case PROG_OUTPUT_BACK_COLOR0:
      case PROG_OUTPUT_BACK_COLOR1:
      case PROG_OUTPUT_POINT_SIZE: return masked(kIlTemporary, kG4DiscardedTemporary, result.writeMask);
    }
    const uint32_t unit = result.index - GL_OUTPUT_TEXTURE_COORD0_EXT;
    if (unit < kG4ShaderTexCoordUnits) return masked(kIlTexCoord, unit, result.writeMask);
    return std::nullopt;
  }
  if (!result.IsSymbol()) return std::nullopt;
  const VsSymbol& symbol = symbols[result.index];
  if (symbol.storage != GL_LOCAL_EXT || !symbol.layerData) return std::nullopt;
  const G4SymbolRegisters& registers = RegistersOf(symbol);
  switch (symbol.dataType) {
    case GL_SCALAR_EXT: return masked(kIlTemporary, registers.number, 1u << registers.component);
    case GL_VECTOR_EXT:
    case GL_MATRIX_EXT: return masked(kIlTemporary, registers.number, result.writeMask);
    default: return std::nullopt;
  }
}

std::optional<IlOperand> G4ShaderSource(const VsSymbolList& symbols, const VsSource& source) {
  if (!source.IsSymbol()) return std::nullopt;
  const VsSymbol& symbol = symbols[source.index];
  if (!symbol.layerData || ComponentCountOf(symbol.dataType) == 0) return std::nullopt;
  const G4SymbolRegisters& registers = RegistersOf(symbol);

  uint32_t modifier = 0;
  for (uint32_t component = 0; component < 4; ++component) {
    modifier = IlWithComponentField(modifier, component, SelectorField(source.selectors[component]));
  }
  const bool scalar = symbol.dataType == GL_SCALAR_EXT;
  IlRegisterType type;
  switch (symbol.storage) {
    case GL_VARIANT_EXT:
      type = kIlInput;
      // The fog coordinate is read as (f, 0, 0, 1) through the selectors, as the extensions give it and the
      // interpreter reads it; another scalar input is its x in every component.
      if (scalar && symbol.IsBoundTo(VS_BIND_FOG_COORD)) {
        modifier = WithComponents(modifier, [](uint32_t from) -> uint32_t {
          if (from == kIlSelectX || from == kIlSelectXAgain) return from;
          return from == kIlSelectW ? kIlSelectOne : kIlSelectZero;
        });
      } else if (scalar) {
        modifier = WithComponents(modifier, [](uint32_t) { return kIlSelectX; });
      }
      // A normal's w is 1, as the extensions give it and the interpreter reads it; the stream has none.
      if (!scalar && symbol.IsBoundTo(VS_BIND_NORMAL)) {
        modifier = WithComponents(modifier, [](uint32_t from) { return from == kIlSelectW ? kIlSelectOne : from; });
      }
      break;
    case GL_INVARIANT_EXT:
    case GL_LOCAL_CONSTANT_EXT: type = kIlConstant; break;
    case GL_LOCAL_EXT: type = kIlTemporary; break;
    default: return std::nullopt;
  }
  if (scalar && type != kIlInput) {
    modifier = WithComponents(modifier, [&](uint32_t) { return registers.component; });
  }
  return IlOperand{IlRegisterWord(type, registers.number), Optional(modifier, kIlIdentitySwizzle)};
}

namespace {

// What a translator does beyond writing its operands.
enum class Form { kPlain, kRefused, kNegate, kMatrix, kWriteMask, kInsert, kExtract, kClamp };

struct Translation {
  IlOpcode opcode;
  uint32_t control;
  uint32_t sources;
  Form form = Form::kPlain;
};

// Indexed by the operation's code less GL_OP_INDEX_EXT.
constexpr std::array<Translation, kG4ShaderOps> kTranslations{{
    {IL_MOV, 0, 0, Form::kRefused},  // GL_OP_INDEX_EXT
    {IL_MOV, 0, 1, Form::kNegate},
    {IL_DP3, 0, 2},
    {IL_DP4, 0, 2},
    {IL_MUL, 0, 2},
    {IL_ADD, 0, 2},
    {IL_MAD, 0, 3},
    {IL_FRC, 0, 1},
    {IL_MAX, 0, 2},
    {IL_MIN, 0, 2},
    {IL_SET, kIlSetGe, 2},
    {IL_SET, kIlSetLt, 2},
    {IL_CLAMP, 0, 3, Form::kClamp},
    {IL_FLOOR, 0, 1},
    {IL_ROUND, 0, 1},
    {IL_EXP, 0, 1},
    {IL_LOG, 0, 1},
    {IL_POW, 0, 2},
    {IL_RCP, 0, 1},
    {IL_RSQ, 0, 1},
    {IL_SUB, 0, 2},
    {IL_CROSS, 0, 2},
    {IL_MATRIX, kIlM4x4, 2, Form::kMatrix},
    {IL_MOV, 0, 1},                    // GL_OP_MOV_EXT
    {IL_MOV, 0, 1},                    // a swizzle
    {IL_MOV, 0, 1, Form::kWriteMask},  // a write mask
    {IL_MOV, 0, 1, Form::kInsert},     // an insertion
    {IL_MOV, 0, 1, Form::kExtract},    // an extraction
    {IL_LIT, 0, 1},
    {IL_DST, 0, 2},
    {IL_EXPP, 0, 1},
    {IL_LOGP, 0, 1},
}};

uint32_t Replicated(uint32_t modifier, uint32_t component) {
  const uint32_t field = IlComponentField(modifier, component);
  uint32_t replicated = 0;
  for (uint32_t i = 0; i < 4; ++i) replicated = IlWithComponentField(replicated, i, field);
  return replicated;
}

void ToggleNegations(IlOperand& operand) {
  operand.modifier = operand.modifier.value_or(kIlIdentitySwizzle) ^ kIlNegateAll;
}

using SourceOperands = std::array<std::optional<IlOperand>, 3>;

// The operands as the instruction's form rearranges them: negated, swapped for a matrix, masked, or moved to the
// component that an insert or an extract names. False for a component that no vector has.
bool ShapeOperands(Form form, const VsSymbolList& symbols, const VsRecordedInstruction& instruction, IlOperand& to,
                   SourceOperands& from) {
  const uint32_t component = instruction.Component();
  const GLenum destinationType = ProgGetOperandDataType(symbols, instruction.result);
  switch (form) {
    case Form::kNegate: ToggleNegations(*from[0]); break;
    case Form::kMatrix: std::swap(from[0], from[1]); break;
    case Form::kWriteMask: to.modifier = IlWriteModifier(instruction.result.writeMask); break;
    case Form::kInsert:
      if (component > kW) return false;
      if (destinationType == GL_VECTOR_EXT) {
        to.modifier = IlWriteField(component);
        from[0]->modifier = Replicated(from[0]->modifier.value_or(kIlIdentitySwizzle), component);
      } else {
        to.registerWord = IlRegisterNumber::With(to.registerWord, IlRegisterNumber::Get(to.registerWord) + component);
      }
      break;
    case Form::kExtract:
      if (component > kW) return false;
      if (destinationType == GL_SCALAR_EXT) {
        from[0]->modifier = Replicated(from[0]->modifier.value_or(kIlIdentitySwizzle), component);
      } else {
        from[0]->registerWord =
            IlRegisterNumber::With(from[0]->registerWord, IlRegisterNumber::Get(from[0]->registerWord) + component);
      }
      break;
    default: break;
  }
  return true;
}

// The IL's clamp lets the upper bound win where the bounds cross, the extension the lower one: the upper bound is
// taken first, into the kept temporary.
void WriteClamp(IlWriter& writer, const IlOperand& to, const SourceOperands& from) {
  const uint32_t scratch = IlRegisterWord(kIlTemporary, kG4ClampTemporary);
  writer.Opcode(IL_MIN);
  writer.Operand(scratch, to.modifier);
  writer.Operand(from[0]->registerWord, from[0]->modifier);
  writer.Operand(from[2]->registerWord, from[2]->modifier);
  writer.Opcode(IL_MAX);
  writer.Operand(to.registerWord, to.modifier);
  writer.Operand(scratch, std::nullopt);
  writer.Operand(from[1]->registerWord, from[1]->modifier);
}

template <size_t kIndex>
int32_t Translate(IlWriter& writer, const VsSymbolList& symbols, const VsRecordedInstruction& instruction) {
  constexpr Translation kTranslation = kTranslations[kIndex];
  if constexpr (kTranslation.form == Form::kRefused) {
    return -1;
  } else {
    std::optional<IlOperand> to = G4ShaderDestination(symbols, instruction.result);
    SourceOperands from;
    for (uint32_t i = 0; i < kTranslation.sources; ++i) {
      from[i] = G4ShaderSource(symbols, instruction.sources[i]);
      if (!from[i]) return -1;
    }
    if (!to || !ShapeOperands(kTranslation.form, symbols, instruction, *to, from)) return -1;

    const uint32_t before = writer.Count();
    if constexpr (kTranslation.form == Form::kClamp) {
      WriteClamp(writer, *to, from);
    } else {
      writer.Opcode(kTranslation.opcode, kTranslation.control);
      writer.Operand(to->registerWord, to->modifier);
      for (uint32_t i = 0; i < kTranslation.sources; ++i) writer.Operand(from[i]->registerWord, from[i]->modifier);
    }
    return static_cast<int32_t>(writer.Count() - before);
  }
}

template <size_t... kIndices>
constexpr std::array<G4ShaderOpTranslator, kG4ShaderOps> MakeTranslators(std::index_sequence<kIndices...>) {
  return {Translate<kIndices>...};
}

}  // namespace

const std::array<G4ShaderOpTranslator, kG4ShaderOps> G4ShaderOpTranslators =
    MakeTranslators(std::make_index_sequence<kG4ShaderOps>());

}  // namespace zrv::gl
