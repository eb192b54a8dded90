// Building the interpreter's form of a shader.
#include <algorithm>
#include <cstddef>

#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/shading/software/interpreter.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex.h"

namespace zrv::gl {
namespace {

// Texture coordinates lie one after another as Vec4, so unit 2 begins 2 * sizeof(Vec4) bytes after
// the array's start.
constexpr uintptr_t TexCoordOffset(uint32_t unit) { return offsetof(SwVertex, texCoord) + unit * sizeof(Vec4); }

// An output without a case of its own is taken for a texture coordinate, so
// GL_OUTPUT_TEXTURE_COORD0_EXT + 3 leads to unit 3. Callers must pass no other kind of value.
uintptr_t OutputOffset(GLenum output) {
  switch (output) {
    case GL_OUTPUT_VERTEX_EXT: return offsetof(SwVertex, clip);
    case GL_OUTPUT_COLOR0_EXT: return offsetof(SwVertex, frontColor);
    case GL_OUTPUT_COLOR1_EXT: return offsetof(SwVertex, frontSecondary);
    case PROG_OUTPUT_BACK_COLOR0: return offsetof(SwVertex, backColor);
    case PROG_OUTPUT_BACK_COLOR1: return offsetof(SwVertex, backSecondary);
    case GL_OUTPUT_FOG_EXT: return offsetof(SwVertex, fogCoord);
    case PROG_OUTPUT_POINT_SIZE: return offsetof(SwVertex, pointSize);
    default: return TexCoordOffset(output - GL_OUTPUT_TEXTURE_COORD0_EXT);
  }
}

struct BuiltinInput {
  VsLocation location;
  Flags<VsInput> usage{};
};

// Meant for variants bound to a built-in input, since a key without a case is taken for a material
// colour. The offsets for colours equal those in OutputOffset; the kind of location, input vertex
// here and VS_LOC_VERTEX there, keeps reads and writes apart.
BuiltinInput InputOf(const VsSymbol& variant) {
  const uint32_t key = variant.bindingKey;
  switch (key) {
    // The position carries no usage flag, so reading it adds nothing to the record's inputMask.
    case VS_BIND_VERTEX: return {{VS_LOC_INPUT_VERTEX, offsetof(SwVertex, obj)}};
    case VS_BIND_NORMAL: return {{VS_LOC_INPUT_VERTEX, offsetof(SwVertex, normal)}, VsInput::kNormal};
    case VS_BIND_TEXCOORD: return {{VS_LOC_INPUT_VERTEX, TexCoordOffset(variant.bindingIndex)}, VsInput::kTexCoords};
    case VS_BIND_COLOR: return {{VS_LOC_INPUT_VERTEX, offsetof(SwVertex, frontColor)}, VsInput::kColor};
    case VS_BIND_SECONDARY_COLOR:
      return {{VS_LOC_INPUT_VERTEX, offsetof(SwVertex, frontSecondary)}, VsInput::kSecondaryColor};
    case VS_BIND_WEIGHT: return {{VS_LOC_INPUT_VERTEX, offsetof(SwVertex, weights)}, VsInput::kWeights};
    case VS_BIND_FOG_COORD: return {{VS_LOC_INPUT_BLOCK, offsetof(VsInputBlock, fogCoord)}, VsInput::kFogCoord};
    case VS_BIND_FRONT_SHININESS:
    case VS_BIND_BACK_SHININESS:
      // The key's distance from the front one selects the float, so the back shininess must follow
      // the front one both among the keys and in the block.
      return {
          {VS_LOC_INPUT_BLOCK, offsetof(VsInputBlock, shininess) + (key - VS_BIND_FRONT_SHININESS) * sizeof(float)}};
    default:
      return {
          {VS_LOC_INPUT_BLOCK, offsetof(VsInputBlock, materialColors) + (key - VS_BIND_FRONT_AMBIENT) * sizeof(Color)}};
  }
}

VsLocation ProgGetOperandLocation(const VsSymbolList& symbols, const VsOperand& operand) {
  // Static because its address goes into the compiled operations and must stay valid after this
  // call. Operands that are neither outputs nor symbols read zeros from it.
  static constexpr Vec4 kAbsent{};
  switch (operand.kind) {
    case VS_OPERAND_OUTPUT: return {VS_LOC_VERTEX, OutputOffset(operand.index)};
    case VS_OPERAND_SYMBOL: return ProgGetSymbolLocation(symbols[operand.index]);
    default: return {VS_LOC_ABSOLUTE, reinterpret_cast<uintptr_t>(&kAbsent)};
  }
}

uint32_t& CountOf(VsCounts& counts, GLenum storage) {
  switch (storage) {
    case GL_VARIANT_EXT: return counts.variants;
    case GL_INVARIANT_EXT: return counts.invariants;
    case GL_LOCAL_CONSTANT_EXT: return counts.localConstants;
    default: return counts.locals;
  }
}

// Counts a symbol at its first use, and gives a variant its place among the inputs.
void ProgResolveSymbolStorage(VertexShaderRecord& record, VsSymbol& symbol, uint32_t& inputWords) {
  // The mark makes repeated uses free: a symbol read by five instructions is counted once and gets
  // one slot.
  if (std::exchange(symbol.usedByCompiled, true)) return;
  ++CountOf(record.counts, symbol.storage);
  if (symbol.storage != GL_VARIANT_EXT) return;
  // A variant with a locked value is read where the built-in input lies and takes no room of its
  // own in the block.
  if (symbol.valueLocked) {
    record.inputMask |= InputOf(symbol).usage;
    if (symbol.IsBoundTo(VS_BIND_TEXCOORD)) record.texCoordInputUsed |= 1u << symbol.bindingIndex;
  } else {
    // Slots are counted in words, not bytes: if inputWords is 40, a variant with four components
    // gets slot 40 and the next one starts at 44.
    symbol.inputSlot = inputWords;
    inputWords += ComponentCountOf(symbol.dataType);
  }
}

// Answers the size of the input block, in words. Contexts that share the record all arrive at the same places.
uint32_t ResolveSymbols(VertexShaderRecord& record) {
  const VsSymbolList& symbols = record.symbols;
  // Marks and counts start afresh, so building the same record again for another context neither
  // counts twice nor skips a symbol.
  for (VsSymbol& symbol : symbols.All()) symbol.usedByCompiled = false;
  record.counts = {.instructions = record.instructionCount};

  // Variants are placed behind the fixed words, in the order in which the instructions first use
  // them.
  uint32_t inputWords = kFixedInputWords;
  const auto resolveToEndOfArray = [&](uint32_t index) {
    // An index computed at run time can reach later elements, so the rest of the array is resolved
    // too: from index 3 with groupRemaining 5, symbols 3 to 7. The maximum makes a symbol with
    // groupRemaining 0 count as itself.
    for (VsSymbol& symbol : symbols.All().subspan(index, std::max(symbols[index].groupRemaining, 1u))) {
      ProgResolveSymbolStorage(record, symbol, inputWords);
    }
  };
  for (const VsRecordedInstruction& instruction : record.Instructions()) {
    record.writesPointSize |= instruction.result.IsOutput(PROG_OUTPUT_POINT_SIZE);
    if (instruction.result.IsSymbol()) resolveToEndOfArray(instruction.result.index);
    // A negative index reaches the elements before the one that is named.
    if (instruction.opcode == GL_OP_INDEX_EXT) resolveToEndOfArray(GroupStartOf(symbols, instruction.sources[1].index));
    for (const VsSource& source : instruction.sources) {
      if (source.IsSymbol()) resolveToEndOfArray(source.index);
    }
  }
  return inputWords;
}

// Operands are turned into locations once, here, which requires that ResolveSymbols has already
// assigned the input slots. The entry keeps a pointer to the record's symbol list, so the record
// must outlive the compiled form and stay at its address.
VsOpEntry CompileInstruction(const VertexShaderRecord& record, const VsRecordedInstruction& instruction) {
  const auto locate = [&](const VsOperand& operand) { return ProgGetOperandLocation(record.symbols, operand); };
  const auto& [first, second, third] = instruction.sources;
  return {.proc = ProgSelectOperation(record, instruction),
          .result = locate(instruction.result),
          .sources = {locate(first), locate(second), locate(third)},
          .selectors = first.selectors,
          .writeMask = instruction.result.writeMask,
          .element = second.index,
          .symbols = &record.symbols};
}

}  // namespace

VsCompiledShader* InterpreterFormOf(const GlContext& ctx, const VertexShaderRecord& record) {
  // If this entry is set, it decides which form is used; otherwise the form is the one that
  // CompiledFormOf finds for this context.
  if (const auto within = ctx.vertexShader->procs.VsInterpreterForm) return within(ctx, record);
  return CompiledFormOf<VsCompiledShader>(ctx, record);
}

VsLocation ProgGetSymbolLocation(const VsSymbol& symbol) {
  // The location is the address of the value itself, so a value changed in place is seen without
  // building again, but the storage must not move while a compiled form refers to it.
  if (symbol.storage != GL_VARIANT_EXT) return {VS_LOC_ABSOLUTE, reinterpret_cast<uintptr_t>(symbol.value)};
  // The slot is in words and the location in bytes: slot 40 becomes offset 160 with four-byte
  // floats.
  return symbol.valueLocked ? InputOf(symbol).location
                            : VsLocation{VS_LOC_INPUT_BLOCK, symbol.inputSlot * sizeof(float)};
}

bool ProgBuildVertexShaderInterpreter(GlContext& ctx, VertexShaderRecord& record) {
  // The form is dereferenced at once, so it must exist before this is called.
  return ProgBuildInterpreterForm(record, *InterpreterFormOf(ctx, record));
}

bool ProgBuildInterpreterForm(VertexShaderRecord& record, VsCompiledShader& compiled) {
  // ResolveSymbols runs first, as its result sizes the input template, and CompileInstruction
  // below depends on the slots it assigns. If either allocation fails, `built` stays false and no
  // operation is filled in.
  compiled.built =
      compiled.inputTemplate.Allocate(ResolveSymbols(record)) && compiled.operations.Allocate(record.instructionCount);
  if (!compiled.built) return false;
  // The operations array has instructionCount entries, one for each recorded instruction, in the
  // same order.
  std::ranges::transform(
      record.Instructions(), compiled.operations.begin(),
      [&](const VsRecordedInstruction& instruction) { return CompileInstruction(record, instruction); });
  return true;
}

}  // namespace zrv::gl
