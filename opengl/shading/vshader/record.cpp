/*
 * Builds a shader's instruction list from recording calls. ProgAppendInstruction turns symbol ids
 * into indices of the record's own symbol list, copying global symbols in when they are first
 * used, and stores an instruction only after its operands have resolved and passed the checks. The
 * recorder's instruction methods go through Append and then fill in selectors, masks or components
 * on the entry just stored, while the recorder keeps the first error for its caller. When
 * recording is over, ProgFinishVertexShader runs the optional passes and compiles, and
 * ProgCommitVertexShader also swaps the record into the table.
 */
#include "opengl/shading/vshader/record.h"

#include <algorithm>

#include "common/numeric.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/shading/software/simplify.h"
#include "opengl/state/shader_settings.h"
#include "opengl/state/shader_state.h"

namespace zrv::gl {
namespace {

constexpr size_t kInstructionGrowth = 64;

bool IsOutputCode(GLuint code) {
  constexpr GLenum kOutputs[] = {GL_OUTPUT_VERTEX_EXT,   GL_OUTPUT_COLOR0_EXT,   GL_OUTPUT_COLOR1_EXT,
                                 GL_OUTPUT_FOG_EXT,      PROG_OUTPUT_POINT_SIZE, PROG_OUTPUT_BACK_COLOR0,
                                 PROG_OUTPUT_BACK_COLOR1};
  return std::ranges::count(kOutputs, code) != 0;
}

// A texture coordinate output at or beyond MaxTextureCoordUnits falls through to the symbol lookup
// and ends as GL_INVALID_VALUE, since no symbol id is ever an output code. Among symbols only
// locals can be written, and index 0 means that the id is not in the list.
GLenum ResolveResult(const GlContext& ctx, const VsSymbolList& symbols, GLuint id, VsOperand& result) {
  const bool isUnit =
      IsTexCoordOutput(id) && id - GL_OUTPUT_TEXTURE_COORD0_EXT < ctx.coordUnitCounts->MaxTextureCoordUnits;
  if (isUnit || IsOutputCode(id)) {
    result = {VS_OPERAND_OUTPUT, id};
    return GL_NO_ERROR;
  }
  result = {VS_OPERAND_SYMBOL, ProgLookupSymbolIndex(symbols, id)};
  return result.index != 0 && symbols[result.index].storage == GL_LOCAL_EXT ? GL_NO_ERROR : GL_INVALID_VALUE;
}

// A global symbol comes into the shader's list together with the rest of its array.
GLenum ImportGlobal(const VsSymbolList& globals, VsSymbolList& symbols, GLuint id) {
  const uint32_t index = ProgLookupSymbolIndex(globals, id);
  if (index == 0) return GL_INVALID_OPERATION;
  // For an array with ids 10 to 13, a request for 12 goes back to 10, whose groupRemaining is 4,
  // so all four are copied and stay side by side. A symbol made with group size 0 has
  // groupRemaining 0, hence the minimum of 1.
  const uint32_t start = GroupStartOf(globals, index);
  const auto group = globals.All().subspan(start, std::max(globals[start].groupRemaining, 1u));
  return ProgImportSymbol(symbols, group) != 0 ? GL_NO_ERROR : GL_OUT_OF_MEMORY;
}

// Id 0 stands for an absent source and leaves the operand at its default. The operand holds an
// index and not a pointer, because importing a later source may move the symbol records.
GLenum ProgResolveOperand(const GlContext& ctx, VsSymbolList& symbols, GLuint id, VsOperand& operand) {
  if (id == 0) return GL_NO_ERROR;
  if (!symbols.Find(id)) {
    if (const GLenum error = ImportGlobal(GlobalSymbols(ctx), symbols, id)) return error;
  }
  operand = {VS_OPERAND_SYMBOL, ProgLookupSymbolIndex(symbols, id)};
  return GL_NO_ERROR;
}

bool MovesComponent(GLenum opcode) { return opcode == PROG_OP_INSERT_COMPONENT || opcode == PROG_OP_EXTRACT_COMPONENT; }

// The component travels in the index field of the second source, whose kind stays VS_OPERAND_NONE.
// An insert of component 2 into a vector gets write mask 1 << 2 = 4, so only that component is
// written; a matrix result keeps the full mask.
void SetComponent(const VsSymbolList& symbols, VsRecordedInstruction& instruction, uint32_t component) {
  instruction.sources[1] = {{VS_OPERAND_NONE, component}};
  if (instruction.opcode != PROG_OP_INSERT_COMPONENT) return;
  const bool intoMatrix = ProgGetOperandDataType(symbols, instruction.result) == GL_MATRIX_EXT;
  instruction.result.writeMask = intoMatrix ? kAllComponents : 1u << component;
}

GLenum ProgAppendInstruction(const GlContext& ctx, VertexShaderRecord& record, GLenum opcode, GLuint result,
                             const std::array<GLuint, 3>& sources) {
  if (opcode < GL_OP_INDEX_EXT || opcode > PROG_OP_LOG_PARTIAL) return GL_INVALID_ENUM;
  VsSymbolList& symbols = record.symbols;
  VsRecordedInstruction instruction;
  instruction.opcode = opcode;
  if (const GLenum error = ResolveResult(ctx, symbols, result, instruction.result)) return error;
  for (size_t i = 0; i < sources.size(); ++i) {
    // A symbol imported here stays in the list even if a later source fails. No instruction refers
    // to it then, and the next use of its id finds it without another import.
    if (const GLenum error = ProgResolveOperand(ctx, symbols, sources[i], instruction.sources[i])) return error;
  }
  if (!record.ownedByProgram && !ProgCheckInstructionTypes(symbols, instruction)) return GL_INVALID_OPERATION;

  // glShaderOp2EXT accepts these opcodes too, and then the index of its second symbol stands for the component.
  if (MovesComponent(opcode)) {
    // InsertComponent and ExtractComponent pass no second source, so this sees a default operand;
    // AppendComponentMove sets the real component afterwards.
    if (instruction.Component() > kW) return GL_INVALID_VALUE;
    SetComponent(symbols, instruction, instruction.Component());
  }

  // Room is made before the count changes, so a failed allocation leaves the recorded instructions
  // as they were. With 64 stored, AlignUp(65, 64) asks for 128.
  if (!record.instructions.Reserve(AlignUp<size_t>(record.instructionCount + 1, kInstructionGrowth))) {
    return GL_OUT_OF_MEMORY;
  }
  record.instructions[record.instructionCount++] = instruction;
  return GL_NO_ERROR;
}

void ShareValue(VsSymbol& element, const VsSymbol& original) {
  // The first element of a new array owns the block that all its elements point into. Once that is
  // released, the others must be redirected before their values are read, as the loop in Array
  // does. The element then owns nothing and depends on the original's storage.
  if (std::exchange(element.ownsValue, false)) IcdFree(element.value);
  element.value = original.value;
  element.storage = original.storage;
  element.valueLocked = original.valueLocked;
  element.bindingKey = original.bindingKey;
  element.bindingIndex = original.bindingIndex;
  element.bindingDirtyMask = original.bindingDirtyMask;
  element.stateBindingWord = original.stateBindingWord;
}

}  // namespace

void VsRecorder::Fail(GLenum error) {
  // Append passes GL_NO_ERROR through here as well, which changes nothing.
  if (error_ == GL_NO_ERROR) error_ = error;
}

GLuint VsRecorder::AddSymbol(VsSymbolList& list, const VsSymbolType& type, uint32_t groupSize) {
  const GLuint id = ProgAddSymbol(ctx_, list, type, groupSize);
  // Id 0 also comes back for a group that is too large or when the ids run out, and is reported in
  // the same way.
  if (id == 0) Fail(GL_OUT_OF_MEMORY);
  return id;
}

GLuint VsRecorder::Symbol(const VsSymbolType& type, uint32_t groupSize) {
  return AddSymbol(type.IsLocal() ? record_.symbols : GlobalSymbols(ctx_), type, groupSize);
}

GLuint VsRecorder::Constant(const Vec4& value) {
  const GLuint id = Symbol({GL_VECTOR_EXT, GL_LOCAL_CONSTANT_EXT});
  if (VsSymbol* symbol = record_.symbols.Find(id)) {
    std::ranges::copy(value, symbol->value);
    symbol->valueLocked = true;
  }
  return id;
}

GLuint VsRecorder::StateParameter(uint32_t parameterBindingWord) {
  // Symbol would send an invariant to the global list, so this adds to the record's list directly.
  const GLuint id = AddSymbol(record_.symbols, {GL_VECTOR_EXT, GL_INVARIANT_EXT}, 1);
  if (VsSymbol* symbol = record_.symbols.Find(id)) symbol->stateBindingWord = parameterBindingWord;
  return id;
}

void VsRecorder::Array(std::span<GLuint> ids) {
  VsSymbolList& symbols = record_.symbols;
  const auto find = [&](GLuint id) { return symbols.Find(id) ? symbols.Find(id) : GlobalSymbols(ctx_).Find(id); };
  const auto isUniform = [&](GLuint id) {
    const VsSymbol* symbol = find(id);
    return symbol && (symbol->storage == GL_INVARIANT_EXT || symbol->storage == GL_LOCAL_CONSTANT_EXT);
  };
  // The check comes before anything is added, so a refused call leaves the ids as they were.
  if (!std::ranges::all_of(ids, isUniform)) return Fail(GL_INVALID_OPERATION);

  GLuint elementId = AddSymbol(symbols, {GL_VECTOR_EXT, GL_INVARIANT_EXT}, static_cast<uint32_t>(ids.size()));
  if (elementId == 0) return;
  for (GLuint& id : ids) {
    // Both pointers are looked up afresh because adding the array may have moved the records. If
    // ids {7, 3, 7} get a new array starting at 20, they become {20, 21, 22}, and elements 20 and
    // 22 share the value of 7.
    ShareValue(*symbols.Find(elementId), *find(id));
    id = elementId++;
  }
}

// The pointer is good only until the next append, which may move the instructions. What callers
// change through it comes after the checks in ProgAppendInstruction, so they must validate it
// themselves.
VsRecordedInstruction* VsRecorder::Append(GLenum opcode, GLuint result, const std::array<GLuint, 3>& sources) {
  const GLenum error = ProgAppendInstruction(ctx_, record_, opcode, result, sources);
  Fail(error);
  return error == GL_NO_ERROR ? &record_.Instructions().back() : nullptr;
}

void VsRecorder::Op(GLenum opcode, GLuint result, GLuint source1, GLuint source2, GLuint source3) {
  Append(opcode, result, {source1, source2, source3});
}

void VsRecorder::Swizzle(GLuint result, GLuint source, const VsSelectors& selectors) {
  const auto isSelector = [](GLenum selector) { return selector >= GL_X_EXT && selector <= GL_NEGATIVE_ONE_EXT; };
  if (!std::ranges::all_of(selectors, isSelector)) return Fail(GL_INVALID_ENUM);
  VsRecordedInstruction* instruction = Append(PROG_OP_SWIZZLE, result, {source});
  if (!instruction) return;
  instruction->sources[0].selectors = selectors;
  // Texture unit 2 sets bit 2, that is 4. Append has already refused units beyond the context's
  // limit.
  if (IsTexCoordOutput(result)) record_.texCoordOutputFlag |= 1u << (result - GL_OUTPUT_TEXTURE_COORD0_EXT);
}

void VsRecorder::WriteMask(GLuint result, GLuint source, uint32_t writeMask) {
  if (auto* instruction = Append(PROG_OP_WRITE_MASK, result, {source})) instruction->result.writeMask = writeMask;
}

void VsRecorder::AppendComponentMove(GLenum opcode, GLuint result, GLuint source, uint32_t component) {
  if (component > kW) return Fail(GL_INVALID_VALUE);
  if (auto* instruction = Append(opcode, result, {source})) SetComponent(record_.symbols, *instruction, component);
}

void VsRecorder::InsertComponent(GLuint result, GLuint source, uint32_t component) {
  AppendComponentMove(PROG_OP_INSERT_COMPONENT, result, source, component);
}

void VsRecorder::ExtractComponent(GLuint result, GLuint source, uint32_t component) {
  AppendComponentMove(PROG_OP_EXTRACT_COMPONENT, result, source, component);
}

bool ProgFinishVertexShader(GlContext& ctx, VertexShaderRecord& record) {
  // Both passes work on the record before the compile reads it. Only the compile decides the
  // answer.
  if (ctx.shaderSettings->vertexShaderFrontOptimize) ProgSimplifyVertexShader(ctx, record);
  if (ctx.shaderSettings->vertexShaderPreOptimize) CallIfSet(ctx.vertexShader->procs.OptimizeVertexShader, ctx, record);
  return ProgCompileVertexShader(ctx, record);
}

GLenum ProgCommitVertexShader(GlContext& ctx, OwnedVertexShader record) {
  // Compiling before the swap keeps the table untouched on failure; the new record is then freed
  // with the parameter. GL_INVALID_OPERATION means that the table has no shader of this name and
  // owner.
  if (!ProgFinishVertexShader(ctx, *record)) return GL_OUT_OF_MEMORY;
  return ProgReplaceVertexShader(ctx, std::move(record)) ? GL_NO_ERROR : GL_INVALID_OPERATION;
}

}  // namespace zrv::gl
