// Compiling a vertex shader into vertex-engine code: registers for its symbols, the code of each instruction, the
// copies of fog and position that the fragment program reads, and the lists the upload code needs.
#include <algorithm>
#include <span>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/layers/g3/programs/engine_limits.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/vertex_compile_state.h"
#include "opengl/layers/g3/programs/vertex_upload.h"
#include "opengl/shading/fixed/optimize.h"
#include "opengl/shading/vshader/parameter_groups.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/shader_settings.h"

namespace zrv::gl {
namespace {

// Turns a recorded vertex shader into engine code in the current variant. G3CompileVertexShader
// resets the shader's input records and calls Compile, which assigns registers, translates the
// instructions one by one and finishes with the symbol lists, state dependencies and input routes.
// The steps share a VsCompile, whose outOfMemory flag has to be tested before their own answers.
// G3OptimizeVertexShader works on the result of a compile and can replace its code; the final pass
// over the code then runs there and not in FinishCompile.
constexpr GLenum kFirstOpcode = GL_OP_INDEX_EXT;
constexpr GLenum kLastOpcode = PROG_OP_LOG_PARTIAL;

// Invalid code and lack of memory are kept apart because the caller reports them differently: the
// first raises a GL error and counts as dealt with, the second makes the compile answer false.
enum class Outcome { kCompiled, kInvalid, kOutOfMemory };

// Appends the code of the instruction. False when it is invalid.
bool Translate(VsCompile& compile, const VsRecordedInstruction& instruction) {
  const int32_t written = G3TranslateVsInstruction(compile, instruction);
  // Tested before the addition, since -1 would otherwise shorten the code already counted.
  if (written < 0) return false;
  compile.compiled.instructionCount += written;
  return true;
}

// Runs the translator once more on a copy of the instruction that writes another output.
bool TranslateCopy(VsCompile& compile, VsRecordedInstruction copy, GLenum output, uint32_t writeMask) {
  copy.result.kind = VS_OPERAND_OUTPUT;
  copy.result.index = output;
  copy.result.writeMask = writeMask;
  return Translate(compile, copy);
}

// The fog value also reaches a texture coordinate, as (fog, 0, 0, 1), and the position another one, whole.
bool TranslateCopies(VsCompile& compile, const VsRecordedInstruction& instruction) {
  const FragmentInputEnables& fragmentInputEnables = *compile.ctx.fragmentInputEnables;
  const DerivedFragmentProgramState& copies = compile.ctx.fragmentProgram->derived;
  bool valid = true;
  // Collects failures without stopping, so one bad copy makes the whole answer false whatever the
  // later ones return.
  const auto add = [&](bool translated) { valid &= translated; };
  // An interpolator number at or above kVsTexCoordSlots means that there is no coordinate to copy
  // to.
  if (fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramFog) &&
      instruction.result.IsOutput(GL_OUTPUT_FOG_EXT) && copies.fogInterpolator < kVsTexCoordSlots) {
    // The coordinate outputs are consecutive, so fogInterpolator 3 gives
    // GL_OUTPUT_TEXTURE_COORD3_EXT. The first copy writes x alone and the second the remaining
    // lanes; together they fill the coordinate.
    const GLenum coordinate = GL_OUTPUT_TEXTURE_COORD0_EXT + copies.fogInterpolator;
    add(TranslateCopy(compile, instruction, coordinate, 1u << kX));
    // The selects address the register directly: a scalar's would otherwise become its component in every lane.
    VsRecordedInstruction move{.opcode = PROG_OP_SWIZZLE, .sources = {instruction.sources[0]}};
    move.sources[0].selectors = {GL_ZERO_EXT, GL_ZERO_EXT, GL_ZERO_EXT, GL_ONE_EXT};
    add(TranslateCopy(compile, move, coordinate, kAllComponents & ~(1u << kX)));
  }
  if (fragmentInputEnables.Has(FragmentInputEnable::kFragmentProgramPosition) &&
      instruction.result.IsOutput(GL_OUTPUT_VERTEX_EXT) && copies.positionInterpolator < kVsTexCoordSlots) {
    // The position copy keeps the instruction's own write mask, so a shader that writes xy and
    // later zw builds up the coordinate in the same two parts.
    add(TranslateCopy(compile, instruction, GL_OUTPUT_TEXTURE_COORD0_EXT + copies.positionInterpolator,
                      instruction.result.writeMask));
  }
  return valid;
}

bool TranslateAll(VsCompile& compile) {
  CompiledVertexShader& compiled = compile.compiled;
  uint32_t peak = 0;
  const std::span<const VsRecordedInstruction> instructions = compile.shader.Instructions();
  for (uint32_t i = 0; i < instructions.size(); ++i) {
    const VsRecordedInstruction& instruction = instructions[i];
    if (instruction.opcode < kFirstOpcode || instruction.opcode > kLastOpcode) return false;
    // Locals need their temporaries before the translation refers to them.
    G3AllocateVsLocal(compile, instruction.result);
    for (const VsSource& source : instruction.sources) G3AllocateVsLocal(compile, source);
    if (compile.outOfMemory) return true;
    // Sampled after the allocations and before the release, when the instruction's locals are all
    // held. Samples of 2, 5 and 3 record 5 for the shader.
    peak = std::max(peak, compile.shader.counts.locals);

    if (!Translate(compile, instruction) || !TranslateCopies(compile, instruction)) return false;
    if (compile.outOfMemory) return true;

    // Comes after the copies, because they read the same sources as the instruction itself.
    G3ReleaseDeadTemporaries(compile, i);
  }
  // Counts engine instructions, not recorded ones: a fog write that takes one instruction, with
  // two copies of one each, adds 3.
  compile.shader.counts.instructions = compiled.instructionCount;
  compile.shader.counts.locals = peak;
  return true;
}

// Answers false without memory.
template <typename Predicate>
bool ListSymbols(const VsSymbolList& symbols, OwnedArray<uint32_t>& list, Predicate wanted) {
  // Counting first gives a list of the exact size. It holds indices into the symbol list: if only
  // symbols 1 and 4 are wanted, it becomes 1, 4.
  const auto count = std::ranges::count_if(symbols.All(), wanted);
  // A refused allocation for an empty list is no failure, as there is nothing to store.
  if (!list.Allocate(count)) return count == 0;
  uint32_t next = 0;
  for (uint32_t index = 0; index < symbols.count; ++index) {
    if (wanted(symbols[index])) list[next++] = index;
  }
  return true;
}

bool FinishCompile(VsCompile& compile) {
  CompiledVertexShader& compiled = compile.compiled;
  const VsSymbolList& symbols = compile.shader.symbols;
  compiled.lastPositionWrite = G3LastPositionWrite(compiled.code.Span().first(compiled.instructionCount));
  // With post-optimization on, this pass is left to G3OptimizeVertexShader, which may still
  // replace the code.
  if (!compile.ctx.shaderSettings->vertexShaderPostOptimize) G3FinishVertexCode(compiled);

  const auto isInvariant = [](const VsSymbol& symbol) { return symbol.storage == GL_INVARIANT_EXT; };
  const bool listed = ListSymbols(symbols, compiled.constantSymbols, [&](const VsSymbol& symbol) {
    return symbol.usedByCompiled &&
           ((isInvariant(symbol) && !symbol.valueLocked) || symbol.storage == GL_LOCAL_CONSTANT_EXT);
  });
  if (!listed) return false;

  // The mask gathered here is what G3ValidateVertexShaderState compares with the dirty bits to
  // decide whether bound state must be sent again. A program takes it from the binding words of
  // its symbols, a shader from its used, locked invariants.
  if (compile.IsOriginProgram()) {
    for (const VsSymbol& symbol : symbols.All()) {
      compiled.stateDependencyMask |= ParameterStateGroups(symbol.stateBindingWord).ToWord();
    }
  } else {
    const auto isStateInvariant = [&](const VsSymbol& symbol) {
      return symbol.usedByCompiled && isInvariant(symbol) && symbol.valueLocked;
    };
    if (!ListSymbols(symbols, compiled.stateInvariantSymbols, isStateInvariant)) return false;
    for (const VsSymbol& symbol : symbols.All()) {
      if (isStateInvariant(symbol)) compiled.stateDependencyMask |= symbol.bindingDirtyMask.ToWord();
    }
  }
  if (!compiled.constantShadow.Allocate(compiled.constantRegistersUsed)) return false;
  G3CacheVertexShaderVariant(compile.ctx, compile.shader);
  G3BuildVertexInputRoutes(compile.ctx, compile.shader);
  G3ComputeImmediateVertexDwords(compile.ctx, compile.shader);
  // Cleared last, after the allocations that can fail, so a compile that gives up earlier does not
  // pass for a finished one.
  compiled.needsRecompile = false;
  return true;
}

Outcome Compile(GlContext& ctx, VertexShaderRecord& shader, CompiledVertexShader& compiled) {
  VsCompile compile{ctx, shader, compiled};
  shader.hardwareCapable = true;
  compiled.inputRouteMask = 1u << kVsRoutePositionBit;

  // The register phases depend on this order: the input phase collects the variants that the
  // constant phase later expects to find.
  G3AssignInputRegisters(compile);
  G3CollectOutputUsage(compile);
  G3AssignOutputRegisters(compile);
  // A symbol that lost its registers to a failed allocation must not look like an invalid operand.
  const bool placed = G3AssignConstantRegisters(compile);
  if (compile.outOfMemory) return Outcome::kOutOfMemory;
  if (!placed) return Outcome::kInvalid;
  const bool translated = TranslateAll(compile);
  // Looked at before translated, since TranslateAll answers true when memory runs out.
  if (compile.outOfMemory) return Outcome::kOutOfMemory;
  if (!translated) return Outcome::kInvalid;
  if (!FinishCompile(compile)) return Outcome::kOutOfMemory;
  return Outcome::kCompiled;
}

}  // namespace

void G3FinishVertexCode(CompiledVertexShader& compiled) {
  // The buffer may be longer than the code, so the passes see only the counted instructions.
  const std::span<VertexEngineInstruction> code = compiled.code.Span().first(compiled.instructionCount);
  compiled.lastInputRead = G3LastInputRead(code);
  // The engine fetches three different temporaries in two clocks, and only through the macro forms.
  G3UseTwoClockForms(code);
}

// True means that the shader is settled, even if it was invalid and raised GL_INVALID_OPERATION.
// False means that there was no variant or no memory.
bool G3CompileVertexShader(GlContext& ctx, VertexShaderRecord& shader) {
  shader.inputMask = {};
  shader.texCoordInputUsed = 0;
  shader.writesPointSize = false;
  const auto fail = [&] {
    shader.inputMask = {};
    shader.counts = {};
    IcdSetGlError(GL_INVALID_OPERATION);
    return true;
  };
  if (shader.instructionCount == 0) {
    shader.counts = {};
    // A vertex program without instructions runs as nothing at all.
    shader.hardwareCapable = shader.ownedByProgram;
    // An empty vertex program succeeds without a variant; an empty vertex shader is an error.
    return shader.ownedByProgram || fail();
  }
  CompiledVertexShader* compiled = G3CurrentVariant(ctx, shader);
  if (!compiled) return false;
  switch (Compile(ctx, shader, *compiled)) {
    case Outcome::kCompiled: return true;
    case Outcome::kInvalid: return fail();
    case Outcome::kOutOfMemory: shader.hardwareCapable = false; return false;
  }
  return false;
}

void G3OptimizeVertexShader(GlContext& ctx, VertexShaderRecord& shader) {
  CompiledVertexShader* compiled = G3CurrentVariant(ctx, shader);
  // Nothing to do for a shader that the engine does not run or for an empty variant.
  if (!shader.hardwareCapable || !compiled || compiled->instructionCount == 0) return;
  OwnedArray<VertexEngineInstruction> output;
  // Without memory, or when the optimiser refuses, the code stays as it was compiled.
  if (output.Allocate(compiled->instructionCount)) {
    // The optimizer writes to a buffer of its own, so the compiled code is intact until success is
    // known.
    VepOptimizerRequest request{.flags = VPO_FLAG_VERIFY | VPO_FLAG_VERTEX_ENGINE,
                                .input = compiled->code.Span().first(compiled->instructionCount),
                                .temporaryLimit = G3_VS_MAX_TEMPORARIES,
                                .output = output.Span()};
    if (ProgOptimizeVertexProgram(request) == VepResult::kSuccess) {
      compiled->code = std::move(output);
      // The count and the position index must change together with the code. If 40 instructions
      // shrink to 36, the buffer still has 40 entries and the count alone marks the end.
      compiled->instructionCount = shader.counts.instructions = request.outputCount;
      compiled->lastPositionWrite = request.positionDoneInstruction;
      compiled->temporariesUsed = request.temporariesUsed;
    }
  }
  // Runs whether or not the optimizer succeeded, because FinishCompile skips this pass when
  // post-optimization is on.
  G3FinishVertexCode(*compiled);
}

}  // namespace zrv::gl
