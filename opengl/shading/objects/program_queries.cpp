// What glGetProgramivARB answers.
#include "opengl/context/context.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/shading/objects/program_objects.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {
namespace {

// A resource has a name for the amount that a program uses, and another for its limit.
struct Resource {
  GLenum usedName;
  GLenum limitName;
  // One member serves both names, because amounts and limits are held in the same type: it is read
  // from the program's usage for the first name, and from the target's limits for the second.
  int32_t ProgramLimits::*field;
};

using L = ProgramLimits;
// GL_PROGRAM_TEMPORARIES_ARB, for example, reads `temporaries` from the usage, and
// GL_MAX_PROGRAM_TEMPORARIES_ARB reads it from the limits. A new resource needs a row here and a
// value in UsageOf; without the latter its amount reads as 0.
constexpr Resource kResources[] = {
    {GL_PROGRAM_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_INSTRUCTIONS_ARB, &L::instructions},
    {GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB, &L::nativeInstructions},
    {GL_PROGRAM_TEMPORARIES_ARB, GL_MAX_PROGRAM_TEMPORARIES_ARB, &L::temporaries},
    {GL_PROGRAM_NATIVE_TEMPORARIES_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB, &L::nativeTemporaries},
    {GL_PROGRAM_PARAMETERS_ARB, GL_MAX_PROGRAM_PARAMETERS_ARB, &L::parameters},
    {GL_PROGRAM_NATIVE_PARAMETERS_ARB, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB, &L::nativeParameters},
    {GL_PROGRAM_ATTRIBS_ARB, GL_MAX_PROGRAM_ATTRIBS_ARB, &L::attributes},
    {GL_PROGRAM_NATIVE_ATTRIBS_ARB, GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB, &L::nativeAttributes},
    {GL_PROGRAM_ADDRESS_REGISTERS_ARB, GL_MAX_PROGRAM_ADDRESS_REGISTERS_ARB, &L::addressRegisters},
    {GL_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB, GL_MAX_PROGRAM_NATIVE_ADDRESS_REGISTERS_ARB, &L::nativeAddressRegisters},
    {GL_PROGRAM_ALU_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_ALU_INSTRUCTIONS_ARB, &L::aluInstructions},
    {GL_PROGRAM_TEX_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_TEX_INSTRUCTIONS_ARB, &L::texInstructions},
    {GL_PROGRAM_TEX_INDIRECTIONS_ARB, GL_MAX_PROGRAM_TEX_INDIRECTIONS_ARB, &L::texIndirections},
    {GL_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB, &L::nativeAluInstructions},
    {GL_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB, &L::nativeTexInstructions},
    {GL_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB, &L::nativeTexIndirections},
};

struct Usage {
  // Zero from the start, so that a count which one kind of program does not fill in, such as the
  // texture instructions of a vertex program, is answered with 0.
  ProgramLimits amounts{};
  bool underNativeLimits = false;
};

Usage UsageOf(const GlContext& ctx, const VertexProgramRecord& record) {
  Usage usage;
  ProgramLimits& used = usage.amounts;
  used.instructions = record.instructionCount;
  used.temporaries = record.temporaryCount;
  used.parameters = record.parameterCount;
  used.attributes = record.attributeCount;
  // The native counts are those of the vertex shader that stands behind the program. If no shader
  // has the record's name, they stay 0 and the program is reported as not under the native limits.
  if (const VertexShaderRecord* shader = ProgFindVertexShader(ctx, record.shaderName)) {
    used.nativeInstructions = shader->counts.instructions;
    used.nativeTemporaries = shader->counts.locals;
    // Both kinds of constants take up native parameters: 10 invariants and 4 local constants are
    // answered as 14.
    used.nativeParameters = shader->counts.invariants + shader->counts.localConstants;
    used.nativeAttributes = shader->counts.variants;
    usage.underNativeLimits = shader->hardwareCapable;
  }
  return usage;
}

// `parsed` is followed without a test, so the record must have a parsed program by the time of a
// query. The plain counts are taken from it, the native ones from the record itself.
Usage UsageOf(const FragmentProgramRecord& record) {
  const ParsedFragmentProgram& parsed = *record.parsed;
  const FragmentProgramNativeCounts& native = record.native;
  Usage usage{.underNativeLimits = native.underNativeLimits};
  ProgramLimits& used = usage.amounts;
  used.instructions = parsed.instructions.size();
  used.temporaries = parsed.temporaryCount;
  used.parameters = parsed.parameters.size();
  used.attributes = parsed.attributes.size();
  used.aluInstructions = parsed.aluInstructionCount;
  used.texInstructions = parsed.textureInstructionCount;
  used.texIndirections = parsed.indirectionCount;
  used.nativeInstructions = native.instructions;
  used.nativeTemporaries = native.temporaries;
  used.nativeParameters = native.parameters;
  used.nativeAttributes = native.attributes;
  used.nativeAluInstructions = native.aluInstructions;
  used.nativeTexInstructions = native.textureInstructions;
  used.nativeTexIndirections = native.indirections;
  return usage;
}

}  // namespace

std::optional<GLint> ProgQueryProgram(const GlContext& ctx, GLenum target, GLenum name) {
  const ProgramState& state = *ctx.programs;
  const bool isVertex = target == GL_VERTEX_PROGRAM_ARB;
  const ProgramObjectEntry& entry = isVertex ? state.VertexEntry() : state.FragmentEntry();
  const ProgramLimits& limits = isVertex ? state.vertexLimits : state.fragmentLimits;
  // Worked out before the name is looked at, so even a query for a limit needs the bound entry to
  // have the record of its target's kind. ProgAddProgram sees to that by admitting no entry
  // without one.
  const Usage usage = isVertex ? UsageOf(ctx, *entry.vertexRecord) : UsageOf(*entry.fragmentRecord);

  switch (name) {
    case GL_PROGRAM_LENGTH_ARB: return entry.length;
    case GL_PROGRAM_FORMAT_ARB: return entry.format;
    // The built-in programs are named 0, so this is 0 while the default program is bound.
    case GL_PROGRAM_BINDING_ARB: return entry.name;
    case GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB: return usage.underNativeLimits;
    case GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB: return limits.localParameters;
    case GL_MAX_PROGRAM_ENV_PARAMETERS_ARB: return limits.envParameters;
  }
  for (const Resource& resource : kResources) {
    if (name == resource.usedName) return usage.amounts.*resource.field;
    if (name == resource.limitName) return limits.*resource.field;
  }
  // ProgGetProgramivARB turns this into GL_INVALID_ENUM and leaves the application's value alone.
  return std::nullopt;
}

}  // namespace zrv::gl
