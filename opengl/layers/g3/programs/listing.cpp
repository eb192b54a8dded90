// A vertex-engine program as a table, for reading.
#include <algorithm>
#include <span>

#include "opengl/layers/g3/programs/instruction_builders.h"
#include "opengl/shading/fixed/builder.h"

namespace zrv::gl {
namespace {

// The widths follow the heading that `G3PrintVertexProgram` prints: "OPCODE" and "RESULT" with
// their blanks take 19 characters each, "ARG 1" and "ARG 2" take 21. With 8 for the number, the
// last operand starts at column 88, and the rule runs 18 further, to 106.
constexpr int kNameWidth = 19;
constexpr int kResultWidth = 19;
constexpr int kOperandWidth = 21;
constexpr int kRuleWidth = 106;

// Indexed directly by the opcode field, so the order of the entries is their meaning; the same
// holds for the two tables below.
constexpr const char* kVectorNames[] = {
    "VECTOR_NO_OP",       "VE_DOT_PRODUCT",    "VE_MULTIPLY",       "VE_ADD",        "VE_MULTIPLY_ADD",
    "VE_DISTANCE_VECTOR", "VE_FRACTION",       "VE_MAXIMUM",        "VE_MINIMUM",    "VE_SET_GE",
    "VE_SET_LT",          "VE_MULTIPLYX2_ADD", "VE_MULTIPLY_CLAMP", "VE_FLT2FIX_DX", "VE_FLT2FIX_DX_RND",
};
constexpr const char* kMathNames[] = {
    "MATH_NO_OP",
    "ME_EXP_BASE2_DX",
    "ME_LOG_BASE2_DX",
    "ME_EXP_BASEE_FF",
    "ME_LIGHT_COEFF_DX",
    "ME_POWER_FUNC_FF",
    "ME_RECIP_DX",
    "ME_RECIP_FF",
    "ME_RECIP_SQRT_DX",
    "ME_RECIP_SQRT_FF",
    "ME_MULTIPLY",
    "ME_EXP_BASE2_FULL_DX",
    "ME_LOG_BASE2_FULL_DX",
    "ME_POWER_FUNC_FF_CLAMP_B",
    "ME_POWER_FUNC_FF_CLAMP_B1",
    "ME_POWER_FUNC_FF_CLAMP_01",
};
constexpr const char* kMacroNames[] = {"MACRO_2CLK_MADD", "MACRO_2CLK_M2X_ADD"};

struct OpcodeName {
  const char* unit;
  std::span<const char* const> names;
  uint32_t number;

  // A number past the end of its table is still listed, as an unknown instruction with its value.
  bool IsKnown() const { return number < names.size(); }
};

OpcodeName NameOf(uint32_t control) {
  // The macro bit is tested first, since it decides which field holds the number; the math bit
  // matters only without it.
  if (VeMacro::Get(control)) return {"Macro", kMacroNames, VeMacroNumber::Get(control)};
  if (VeMathUnit::Get(control)) return {"Math", kMathNames, VeUnitOpcode::Get(control)};
  return {"Vector", kVectorNames, VeUnitOpcode::Get(control)};
}

// Prints an empty string in a field of the missing width. Text longer than its column gets no
// blanks and pushes the rest of the row right.
void Pad(std::FILE* stream, int printed, int width) { std::fprintf(stream, "%*s", std::max(width - printed, 0), ""); }

int PrintName(std::FILE* stream, const OpcodeName& name) {
  if (name.IsKnown()) return std::fprintf(stream, "%s", name.names[name.number]);
  return std::fprintf(stream, "Unknown %s Instruction (%u)", name.unit, name.number);
}

int PrintDestinationRegister(std::FILE* stream, uint32_t type, uint32_t index) {
  switch (type) {
    case kVeDstTemporary: return std::fprintf(stream, "TRM[%u]", index);
    case kVeDstOutput: return std::fprintf(stream, "OVM[%u]", index);
    case kVeDstReplicatedOutput: return std::fprintf(stream, "OVMxxxx[%u]", index);
    default: return std::fprintf(stream, "Unknown Reg Type (%u)", type);
  }
}

int PrintDestination(std::FILE* stream, uint32_t control) {
  // The address register is listed without index or mask.
  if (VeDstType::Get(control) == kVeDstAddress) return std::fprintf(stream, "A0");
  int printed = PrintDestinationRegister(stream, VeDstType::Get(control), VeDstIndex::Get(control));
  printed += std::fprintf(stream, ".");
  for (size_t lane : {kX, kY, kZ, kW}) {
    // A mask of x and z prints as "xz"; an empty mask leaves just the dot.
    if (HasBit(VeWriteMask::Get(control), lane)) printed += std::fprintf(stream, "%c", "xyzw"[lane]);
  }
  return printed;
}

void PrintInstruction(const VertexProgramBuilder& builder, std::FILE* stream,
                      const VertexEngineInstruction& instruction) {
  const OpcodeName name = NameOf(instruction.control);
  Pad(stream, PrintName(stream, name), kNameWidth);
  Pad(stream, PrintDestination(stream, instruction.control), kResultWidth);

  for (size_t i = 0; i < instruction.sources.size(); ++i) {
    // For an unknown opcode the set of operands read can't be relied on, so all are shown. A
    // hidden operand counts as zero characters and its column is filled with blanks, which keeps
    // later operands aligned.
    const bool shown = !name.IsKnown() || HasBit(VeSourcesRead(instruction.Opcode()), i);
    const int printed = shown ? ProgPrintVertexOperand(builder, stream, instruction.sources[i]) : 0;
    if (i + 1 < instruction.sources.size()) Pad(stream, printed, kOperandWidth);
  }
  std::fputc('\n', stream);
}

}  // namespace

uint32_t G3PrintVertexProgram(const VertexProgramBuilder& builder, std::FILE* stream) {
  std::fputs("------------\nPROGRAM CODE\n------------\n", stream);
  std::fputs("INST#   OPCODE             RESULT             ARG 1                ARG 2                ARG 3\n", stream);
  for (int i = 0; i < kRuleWidth; ++i) std::fputc('-', stream);
  std::fputc('\n', stream);

  uint32_t number = 0;
  for (const VertexEngineInstruction& instruction : builder.Code()) {
    std::fprintf(stream, "%5u   ", number++);
    PrintInstruction(builder, stream, instruction);
  }
  // Numbering starts at 0, so after the last row this equals the count of instructions.
  return number;
}

}  // namespace zrv::gl
