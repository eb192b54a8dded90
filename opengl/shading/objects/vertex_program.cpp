/*
 * Loads vertex program texts by translating them into vertex shaders, and keeps the program
 * parameters as symbols of those shaders. A text is parsed, serialized and translated into a fresh
 * record, which replaces the bound program's record only after the last step that can fail. Maps
 * lead from a parameter index to a symbol id, where 0 means that there is no symbol yet; setting
 * and reading parameters both go through them. Binding a program comes down to binding the shader
 * that its record names, so the current index has to be stored before the shader is bound.
 */
#include "opengl/shading/objects/vertex_program.h"

#include <algorithm>
#include <charconv>

#include "opengl/base/call_if_set.h"
#include "opengl/base/unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/shading/objects/program_objects.h"
#include "opengl/shading/vprogram/parser.h"
#include "opengl/shading/vprogram/translate.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/shading/vshader/values.h"
#include "opengl/state/generic_state.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/program_state.h"
#include "opengl/state/shader_state.h"

namespace zrv::gl {
namespace {

void BindShaderOfCurrentProgram(GlContext& ctx) {
  ProgBindProgramShader(ctx, ctx.programs->VertexProgram().shaderName);
}

GLenum Parse(GlContext& ctx, std::string_view text, ParsedVertexProgram& parsed) {
  VpParseFailure failure;
  const UnitCounts counts{*ctx.coordUnitCounts, *ctx.textureUnitCounts, *ctx.vertexUnitCounts, *ctx.drawBufferCounts};
  if (ProgParseVertexProgram(text, counts, parsed, failure)) return GL_NO_ERROR;
  if (failure.outOfMemory) return GL_OUT_OF_MEMORY;

  // digits10 is 9 for 32 bits, so the buffer has ten characters, enough for the largest value,
  // 4294967295.
  char digits[std::numeric_limits<uint32_t>::digits10 + 1];
  const std::string_view line(digits, std::to_chars(digits, std::end(digits), failure.line + 1).ptr);
  ctx.programs->ProgramErrorPosition = static_cast<int32_t>(failure.position);
  ctx.programs->ProgramErrorString.Append("Error on line ", line, ": ", failure.message);
  return GL_INVALID_OPERATION;
}

// Fills `next`, which takes the bound program's place if all goes well.
GLenum Translate(GlContext& ctx, const ParsedVertexProgram& parsed, VertexProgramRecord& next) {
  const VertexProgramRecord& old = ctx.programs->VertexProgram();
  const OwnedArray<uint32_t> words = ProgSerializeVertexProgram(parsed);
  // An empty serialization is treated as a lack of memory. The new map has the size of the old one
  // and starts as its copy, so parameters that earlier texts named enter the translation with
  // their ids.
  if (words.empty() || !next.localParameterMap.Allocate(old.localParameterMap.size())) return GL_OUT_OF_MEMORY;
  std::ranges::copy(old.localParameterMap, next.localParameterMap.begin());

  next.instructionCount = parsed.instructions.size();
  next.temporaryCount = parsed.temporaryCount;
  next.parameterCount = parsed.parameters.size();
  next.attributeCount = parsed.attributes.size();
  // The new record takes over the shader name, so a reload keeps the name under which the
  // program's shader is bound.
  next.shaderName = old.shaderName;
  return ProgTranslateVertexProgram(ctx, SerializedVertexProgram(words.Span()), next);
}

GLenum Load(GlContext& ctx, GLenum format, std::string_view text) {
  ProgramState& state = *ctx.programs;
  OwnedArray<char> copy;
  const Owned<ParsedVertexProgram> parsed = MakeOwned<ParsedVertexProgram>();
  // The memory for the stored text is claimed before any work is done, so that keeping the text at
  // the end needs only a move. The parser reads this copy, not the caller's buffer.
  if (!parsed || !copy.Allocate(text.size())) return GL_OUT_OF_MEMORY;
  std::ranges::copy(text, copy.begin());
  if (const GLenum error = Parse(ctx, {copy.data(), copy.size()}, *parsed)) return error;

  VertexProgramRecord next;
  const GLenum error = Translate(ctx, *parsed, next);
  // Parsing has succeeded by now, so there is no single place to point at, and the position is set
  // just past the end of the text.
  if (error == GL_INVALID_OPERATION) {
    // Only the whole text shows this fault.
    state.ProgramErrorPosition = static_cast<int32_t>(text.size());
    state.ProgramErrorString.Append("a relative offset lies outside the program's parameters");
  }
  if (error != GL_NO_ERROR) return error;

  // Up to here the bound program's record is untouched; each earlier return leaves it in place.
  state.VertexProgram() = std::move(next);
  ProgStoreProgramText(state.VertexEntry(), format, std::move(copy));
  return GL_NO_ERROR;
}

// Records the error itself, so callers just return. The limit is exclusive: with a limit of 96,
// index 95 is the last that passes.
bool CheckIndex(GLuint index, int32_t limit) {
  const bool valid = index < static_cast<GLuint>(limit);
  if (!valid) IcdSetGlError(GL_INVALID_VALUE);
  return valid;
}

// A parameter that has no symbol yet is zero.
bool GetParameter(GlContext& ctx, const SymbolIdMap& map, GLuint index, int32_t limit, Vec4& value) {
  if (!CheckIndex(index, limit)) return false;
  // The lock has to span both the look-up and the copy, since the symbol belongs to a table that
  // other contexts may share.
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return false;

  const VsSymbol* symbol = GlobalSymbols(ctx).Find(ProgGetMappedSymbol(map, index));
  value = {};
  if (symbol) std::ranges::copy(symbol->Value(), value.begin());
  return true;
}

// The ids mean something only in the symbol table they came from, so both maps must be emptied
// when the context changes tables.
void ForgetSymbols(GlContext& ctx) {
  ctx.programs->envParameterMap.Reset();
  ctx.genericAttributes->VertexAttribVariantMap = {};
}

}  // namespace

bool ProgInitVertexProgramRecord(GlContext& ctx, VertexProgramRecord& record) {
  record.shaderName = ProgCreateProgramShader(ctx);
  return record.shaderName != 0;
}

void ProgFreeVertexProgramRecord(GlContext& ctx, VertexProgramRecord& record) {
  // The name is set to 0 as it is handed over, so the record no longer refers to the deleted
  // shader.
  ProgDeleteProgramShader(ctx, std::exchange(record.shaderName, 0));
}

void ProgLoadVertexProgram(GlContext& ctx, GLenum format, std::string_view text) {
  if (const GLenum error = Load(ctx, format, text)) IcdSetGlError(error);
}

void ProgBindVertexProgram(GlContext& ctx, uint32_t index) {
  // The exchange stores the new index first, because the bind looks up the current program.
  // Binding the same index again does nothing.
  if (std::exchange(ctx.programs->currentVertexProgram, index) != index) BindShaderOfCurrentProgram(ctx);
}

void ProgSetVertexEnvParameter(GlContext& ctx, GLuint index, const Vec4& value) {
  if (!CheckIndex(index, ctx.programs->vertexLimits.envParameters)) return;
  SymbolIdMap& map = ctx.programs->envParameterMap;
  GLuint id = ProgGetMappedSymbol(map, index);
  // The symbol is made when the parameter is first set; later calls find its id in the map and
  // only change the value.
  if (id == 0) {
    id = ProgGenSymbolsEXT(GL_VECTOR_EXT, GL_INVARIANT_EXT, GL_FULL_RANGE_EXT, 1);
    if (id == 0 || !ProgSetMappedSymbol(map, index, id)) return IcdSetGlError(GL_OUT_OF_MEMORY);
  }
  ProgSetInvariantEXT(id, GL_FLOAT, value.data());
}

// A local parameter exists only once a text of the program has named it.
void ProgSetVertexLocalParameter(GlContext& ctx, GLuint index, const Vec4& value) {
  const GLuint id = ProgGetMappedSymbol(ctx.programs->VertexProgram().localParameterMap, index);
  // Setting a local parameter without a symbol is an error, whereas reading one below the limit
  // gives zeros.
  if (id == 0) return IcdSetGlError(GL_INVALID_VALUE);
  ProgSetInvariantEXT(id, GL_FLOAT, value.data());
}

bool ProgGetVertexEnvParameter(GlContext& ctx, GLuint index, Vec4& value) {
  const ProgramState& state = *ctx.programs;
  return GetParameter(ctx, state.envParameterMap, index, state.vertexLimits.envParameters, value);
}

bool ProgGetVertexLocalParameter(GlContext& ctx, GLuint index, Vec4& value) {
  const ProgramState& state = *ctx.programs;
  return GetParameter(ctx, state.VertexProgram().localParameterMap, index, state.vertexLimits.localParameters, value);
}

void ProgInitDefaultVertexProgram(GlContext& ctx) {
  ProgRestartVertexPrograms(ctx);
  CallIfSet(ctx.vertexShader->procs.SetVertexProgramNativeLimits, ctx);
}

void ProgFreeVertexProgramState(GlContext& ctx) {
  ForgetSymbols(ctx);
  CallIfSet(ctx.layerPrograms->VpRelease, ctx);
}

void ProgRestartVertexPrograms(GlContext& ctx) {
  ForgetSymbols(ctx);
  ctx.programs->currentVertexProgram = kDefaultVertexProgram;
  // Bound without comparing indices, unlike in ProgBindVertexProgram: the default program may have
  // been current before, yet its shader must be bound anew.
  BindShaderOfCurrentProgram(ctx);
}

}  // namespace zrv::gl
