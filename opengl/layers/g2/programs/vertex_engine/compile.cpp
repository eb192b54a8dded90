/*
 * Compiles recorded vertex shaders into native engine instructions and manages the compiled
 * records of each context. A shader's slot for a context holds a cache with one current record and
 * two lists of finished ones, chosen by the two-sided state. G2VsAllocCompiled has to supply a
 * fresh current record before G2TranslateVertexShader fills it: bound variants get their inputs
 * first, then the other symbols their registers, then the instructions are translated, and last
 * come the constants, routing and vertex size. A record is linked into a list only after a
 * successful compilation, and G2VsOptimize may then shorten its program.
 */
#include "opengl/layers/g2/programs/vertex_engine/compile.h"

#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/layers/g2/programs/vertex_engine/registers.h"
#include "opengl/layers/g2/programs/vertex_engine/routing.h"
#include "opengl/shading/fixed/optimize.h"
#include "opengl/shading/vshader/parameter_groups.h"
#include "opengl/state/shader_settings.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kOptimizerTemporaries = 32;

std::optional<G2Output> OutputOf(GLenum code) {
  // The texture outputs are consecutive in both enumerations: GL_OUTPUT_TEXTURE_COORD2_EXT is 2
  // past the first and becomes 5 + 2 = 7.
  if (IsTexCoordOutput(code)) return static_cast<G2Output>(G2_OUT_TEXCOORD0 + (code - GL_OUTPUT_TEXTURE_COORD0_EXT));
  switch (code) {
    case GL_OUTPUT_VERTEX_EXT: return G2_OUT_POSITION;
    case GL_OUTPUT_COLOR0_EXT: return G2_OUT_COLOR0;
    case GL_OUTPUT_COLOR1_EXT: return G2_OUT_COLOR1;
    case PROG_OUTPUT_BACK_COLOR0: return G2_OUT_BACK_COLOR0;
    case PROG_OUTPUT_BACK_COLOR1: return G2_OUT_BACK_COLOR1;
    case GL_OUTPUT_FOG_EXT: return G2_OUT_FOG;
    case PROG_OUTPUT_POINT_SIZE: return G2_OUT_POINT_SIZE;
  }
  return std::nullopt;
}

bool TwoSidedProgramsOn(const GlContext& ctx) {
  return ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgramTwoSide);
}

bool ResetMaps(G2CompiledVertexShader& compiled) {
  if (!compiled.instructions.Allocate(kG2NativeLimit) || !compiled.inputMap.Allocate(kG2InputSlots) ||
      !compiled.temporaryMap.Allocate(kG2TemporarySlots) || !compiled.constantMap.Allocate(kG2ConstantSlots)) {
    return false;
  }
  // Input 0 is in use as a whole register from the start, before any symbol is given a place.
  compiled.inputMap[0] = {.inUse = true, .componentCount = 4};
  return true;
}

// Lists the symbols whose values the constant image takes, and what state the bound ones follow.
bool ListConstantSymbols(const VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  // The counts come from the assignment of the symbols, so this has to run after AssignSymbols.
  // The bounds tests below keep the writes inside the lists if more symbols qualify than were
  // counted.
  if (!compiled.constantSymbols.Allocate(compiled.constantSymbolCount) ||
      !compiled.boundInvariants.Allocate(compiled.boundInvariantCount)) {
    return false;
  }
  uint32_t constants = 0, bound = 0;
  const std::span<const VsSymbol> symbols = shader.symbols.All();
  for (uint32_t i = 0; i < symbols.size(); ++i) {
    const VsSymbol& symbol = symbols[i];
    if (!symbol.usedByCompiled) continue;
    // For an invariant, valueLocked means that it is bound to state: its value then follows that
    // state, and it goes on the other list.
    if (symbol.storage == GL_LOCAL_CONSTANT_EXT || (symbol.storage == GL_INVARIANT_EXT && !symbol.valueLocked)) {
      if (constants < compiled.constantSymbols.size()) compiled.constantSymbols[constants++] = i;
    } else if (symbol.storage == GL_INVARIANT_EXT) {
      if (bound < compiled.boundInvariants.size()) compiled.boundInvariants[bound++] = i;
      if (!shader.ownedByProgram) compiled.stateDependencies |= symbol.bindingDirtyMask;
    }
    // A program's dependencies come from the state binding of each used symbol, whatever its
    // storage, while a shader not owned by a program takes the dirty mask of its bound invariants
    // above.
    if (shader.ownedByProgram && symbol.stateBindingWord != 0) {
      compiled.stateDependencies |= ParameterStateGroups(symbol.stateBindingWord);
    }
  }
  return true;
}

// Walks the links and not the records, so the head of a list is removed in the same way as a later
// record. Both lists are searched, and the record itself is not freed.
void Unlink(G2CompiledShaderCache& cache, G2CompiledVertexShader* record) {
  for (G2CompiledVertexShader*& head : cache.lists) {
    for (G2CompiledVertexShader** link = &head; *link; link = &(*link)->next) {
      if (*link == record) {
        *link = record->next;
        --cache.cachedCount;
        return;
      }
    }
  }
}

void ReleaseCache(G2CompiledShaderCache& cache) {
  // A cached current record is also in one of the lists and is freed with them below; freeing it
  // here as well would free it twice.
  if (cache.current && !cache.current->cached) G2FreeCompiledVertexShader(cache.current);
  // The exchange steps on to the next record before the present one is freed, so no freed record
  // is read.
  for (G2CompiledVertexShader* head : cache.lists) {
    while (head) G2FreeCompiledVertexShader(std::exchange(head, head->next));
  }
  IcdDelete(&cache);
}

// An instruction names a temporary in seven bits and an input or a constant in eight; a program whose registers lie
// beyond cannot be written down, even for the interpreter.
bool FitsRegisterFields(const G2CompiledVertexShader& compiled) {
  // Answers one past the last slot in use, or 0 for an unused map, hence the + 1 in the
  // comparisons. With a seven-bit field a last slot of 127 gives 128 and fits, while slot 128
  // gives 129 and does not.
  const auto highest = [](const OwnedArray<G2VsRegisterSlot>& map) {
    size_t end = map.size();
    while (end > 0 && !map[end - 1].inUse) --end;
    return end;
  };
  return highest(compiled.temporaryMap) <= VeDstIndex::kMax + 1 && highest(compiled.inputMap) <= VeSrcIndex::kMax + 1 &&
         highest(compiled.constantMap) <= VeSrcIndex::kMax + 1;
}

// Clears what a partial compilation left in the shader and hands the error back, so that a step
// can fail in one return. The empty shader uses it with GL_NO_ERROR for the clearing alone.
GLenum Fail(VertexShaderRecord& shader, GLenum error) {
  shader.inputMask = {};
  shader.counts = {};
  return error;
}

// Puts the current record on the list of the two-sided state that it was compiled for.
void G2CacheCompiledVertexShader(const GlContext& ctx, G2CompiledShaderCache& cache) {
  G2CompiledVertexShader& compiled = *cache.current;
  // A record that is already linked must not be linked again, as that would overwrite its `next`
  // and break the list.
  if (!compiled.cached) {
    compiled.cached = true;
    // A program without back colours compiles alike in both states and goes on list 0; list 1
    // takes only those that write them while two-sided programs are on.
    compiled.twoSidedVariant = compiled.writesBackColour && TwoSidedProgramsOn(ctx);
    compiled.next = std::exchange(cache.lists[compiled.twoSidedVariant], &compiled);
    ++cache.cachedCount;
  }
  compiled.needsRecompile = false;
}

// The native instructions that write the position, and whether the shader writes it as the combined matrix times the
// current vertex: a matrix product makes four of them.
bool AnalysePosition(const VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  const std::span<const VertexEngineInstruction> native(compiled.instructions.data(), compiled.instructionCount);
  const auto writesPosition = [](const VertexEngineInstruction& instruction) {
    return VeDstType::Get(instruction.control) == G2_DST_POSITION;
  };
  const auto count = static_cast<uint32_t>(std::ranges::count_if(native, writesPosition));
  compiled.positionInstructionCount = 0;
  compiled.positionIsMvpTimesVertex = false;
  // The array is allocated only when it is too small, so the separate count, not the array's size,
  // tells how many entries are valid.
  if (count > compiled.positionInstructions.size() && !compiled.positionInstructions.Allocate(count)) return false;
  for (const VertexEngineInstruction& instruction : native) {
    if (writesPosition(instruction)) compiled.positionInstructions[compiled.positionInstructionCount++] = instruction;
  }
  // Any other count cannot be a plain matrix product. Four alone prove nothing, so the recorded
  // instructions are searched as well.
  if (count != 4) return true;
  const auto bound = [&](const VsSource& source, uint32_t key) {
    return source.IsSymbol() && shader.symbols[source.index].IsBoundTo(key);
  };
  compiled.positionIsMvpTimesVertex = std::ranges::any_of(shader.Instructions(), [&](const VsRecordedInstruction& in) {
    if (in.opcode != GL_OP_MULTIPLY_MATRIX_EXT || !in.result.IsOutput(GL_OUTPUT_VERTEX_EXT)) return false;
    // The matrix and the vertex may stand in either order.
    const auto& [a, b, unused] = in.sources;
    return (bound(a, GL_MVP_MATRIX_EXT) && bound(b, VS_BIND_VERTEX)) ||
           (bound(b, GL_MVP_MATRIX_EXT) && bound(a, VS_BIND_VERTEX));
  });
  return true;
}

}  // namespace

// The owner frees the record if one of its maps cannot be allocated; on success ownership passes
// to the caller, who ends it with G2FreeCompiledVertexShader.
G2CompiledVertexShader* G2NewCompiledVertexShader() {
  Owned<G2CompiledVertexShader> record = MakeOwned<G2CompiledVertexShader>();
  return record && ResetMaps(*record) ? record.release() : nullptr;
}

void G2FreeCompiledVertexShader(G2CompiledVertexShader* record) { IcdDelete(record); }

bool G2InitVertexShaderLimits(GlContext& ctx) {
  VertexShaderState& state = *ctx.vertexShader;
  state.vsMaxOptimizedLimits = {kG2NativeLimit, kG2VectorVariants, kG2ConstantSlots, kG2ConstantSlots,
                                kG2TemporarySlots};
  // An existing memory record is kept, with the engine addresses it already tracks, so a repeated
  // call does not lose them.
  if (!state.vsMemoryRecord) state.vsMemoryRecord = IcdNew<G2VsMemoryRecord>();
  if (!state.vsMemoryRecord) return false;
  static_cast<G2VsMemoryRecord*>(state.vsMemoryRecord)->positionAnalysis = true;
  return true;
}

void G2FreeVertexShaderMemory(GlContext& ctx) {
  // The pointer is cleared as it is taken, so a later G2InitVertexShaderLimits makes a new record.
  IcdDelete(static_cast<G2VsMemoryRecord*>(std::exchange(ctx.vertexShader->vsMemoryRecord, nullptr)));
}

// Only this context's record is replaced, and the empty entries filled: the other contexts keep the forms that they
// compiled. A replaced record that is cached for the other two-sided state stays in its list.
bool G2VsAllocCompiled(GlContext& ctx, VertexShaderRecord& shader) {
  const uint32_t own = ctx.vertexShader->vsContextSlot;
  for (uint32_t slot = 0; slot < shader.compiledSlots.size(); ++slot) {
    auto* cache = CompiledFormIn<G2CompiledShaderCache>(shader.compiledSlots, slot);
    if (cache && cache->current && slot != own) continue;
    // The cache goes into the table before its record is allocated. If that allocation fails, the
    // table still owns the cache, and a later call finds it without a current record and fills it.
    if (!cache && !(cache = IcdNew<G2CompiledShaderCache>())) return false;
    shader.compiledSlots[slot] = cache;
    // Allocated before the old record is touched, so a failure leaves the current record in place.
    G2CompiledVertexShader* fresh = G2NewCompiledVertexShader();
    if (!fresh) return false;
    if (G2CompiledVertexShader* old = std::exchange(cache->current, fresh)) {
      // The replaced record has three fates: cached and still valid, it stays in its list; cached
      // but marked dirty, it is unlinked first so that the list keeps no pointer to freed memory;
      // never cached, it is simply freed.
      if (old->cached && !old->needsRecompile) continue;
      if (old->cached) Unlink(*cache, old);
      G2FreeCompiledVertexShader(old);
    }
  }
  return true;
}

void G2VsFreeCompiled(GlContext& ctx, VertexShaderRecord& shader, bool final) {
  const uint32_t own = ctx.vertexShader->vsContextSlot;
  for (uint32_t slot = 0; slot < shader.compiledSlots.size(); ++slot) {
    auto* cache = CompiledFormIn<G2CompiledShaderCache>(shader.compiledSlots, slot);
    // Without `final` the other contexts' slots are left alone.
    if (!cache || (!final && slot != own)) continue;
    if (final) {
      ReleaseCache(*cache);
      shader.compiledSlots[slot] = nullptr;
    } else if (cache->current && !cache->current->cached) {
      G2FreeCompiledVertexShader(std::exchange(cache->current, nullptr));
    }
  }
}

void G2VsFreeLeavingCompiled(GlContext& ctx, VertexShaderRecord& shader) {
  if (auto* cache =
          TakeCompiledFormFrom<G2CompiledShaderCache>(shader.compiledSlots, ctx.vertexShader->vsContextSlot)) {
    ReleaseCache(*cache);
  }
}

void G2VsMarkDirty(GlContext& ctx, VertexShaderRecord& shader) {
  // Nothing is compiled here. The mark makes G2VsAllocCompiled discard the cached record instead
  // of keeping it, and a successful compilation clears it.
  if (G2CompiledVertexShader* current = G2CurrentCompiled(ctx, shader)) current->needsRecompile = true;
}

namespace {

// Marks the outputs that the program writes, and gives the variants bound to vertex attributes their inputs.
GLenum AssignBoundVariants(G2Translation& t, VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  for (const VsRecordedInstruction& in : shader.Instructions()) {
    if (in.result.kind == VS_OPERAND_OUTPUT) {
      if (const std::optional<G2Output> output = OutputOf(in.result.index)) compiled.outputWritten[*output] = true;
      if (in.result.index == PROG_OUTPUT_POINT_SIZE) shader.writesPointSize = true;
    }
    for (const VsSource& source : in.sources) {
      if (!source.IsSymbol() || source.index >= shader.symbols.count) continue;
      VsSymbol& symbol = shader.symbols[source.index];
      // Only bound variants are placed in this pass, and usedByCompiled keeps one that several
      // instructions read from being placed twice.
      if (symbol.storage != GL_VARIANT_EXT || !symbol.valueLocked || symbol.usedByCompiled) continue;
      // Only a lack of memory ends the pass; AssignSymbols visits the same sources again and
      // reports an unsupported one.
      if (G2AssignBoundVariant(t, symbol) == G2AssignResult::kOutOfMemory) return Fail(shader, GL_OUT_OF_MEMORY);
    }
  }
  return GL_NO_ERROR;
}

// A program's back colours count only while two-sided programs are on.
void KeepBackColours(const GlContext& ctx, const VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  if (shader.ownedByProgram) {
    // Noted before the marks are cleared, so the record still tells that the program has back
    // colours when the two-sided state is off.
    compiled.writesBackColour =
        compiled.outputWritten[G2_OUT_BACK_COLOR0] || compiled.outputWritten[G2_OUT_BACK_COLOR1];
    if (!TwoSidedProgramsOn(ctx)) {
      compiled.outputWritten[G2_OUT_BACK_COLOR0] = false;
      compiled.outputWritten[G2_OUT_BACK_COLOR1] = false;
    }
  }
}

GLenum AssignSymbols(G2Translation& t, VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  compiled.constantSymbolCount = compiled.boundInvariantCount = 0;
  // Symbols reached by index are placed in a pass of their own, before the second pass places the
  // sources one at a time.
  for (const VsRecordedInstruction& in : shader.Instructions()) {
    if (in.opcode == GL_OP_INDEX_EXT && G2AssignIndexedVariants(t, in.sources[1]) == G2AssignResult::kOutOfMemory) {
      return Fail(shader, GL_OUT_OF_MEMORY);
    }
  }
  for (const VsRecordedInstruction& in : shader.Instructions()) {
    for (const VsSource& source : in.sources) {
      switch (G2AssignSymbolRegisters(t, source)) {
        case G2AssignResult::kDone: break;
        // A symbol that the engine cannot hold becomes an invalid operation, which is kept apart
        // from a lack of memory because G2TranslateVertexShader answers true for the one and false
        // for the other.
        case G2AssignResult::kUnsupported: return Fail(shader, GL_INVALID_OPERATION);
        case G2AssignResult::kOutOfMemory: return Fail(shader, GL_OUT_OF_MEMORY);
      }
    }
  }

  return GL_NO_ERROR;
}

// Translates the recorded instructions one by one, with the locals that each needs for as long as it needs them.
GLenum TranslateInstructions(G2Translation& t, VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  compiled.instructionCount = 0;
  uint32_t peakLocals = 0;
  for (uint32_t position = 0; position < shader.instructionCount; ++position) {
    const VsRecordedInstruction& in = shader.instructions[position];
    const G2VsTranslator translate = G2TranslatorFor(in.opcode);
    if (!translate) return Fail(shader, GL_INVALID_OPERATION);
    // The result and all sources need their registers before the translator runs, since it writes
    // them into the native instructions.
    if (!G2AssignLocalRegister(t, in.result) ||
        !std::ranges::all_of(in.sources, [&](const VsSource& s) { return G2AssignLocalRegister(t, s); })) {
      return Fail(shader, GL_OUT_OF_MEMORY);
    }
    // The live number of locals is read before and after the translator, because it may take
    // scratch registers and the release below may give some back. With 3 before, 5 after and 2
    // once released, the peak is 5.
    peakLocals = std::max(peakLocals, shader.counts.locals);
    const int appended = translate(t, in);
    // Picked out ahead of the other negative answers, which all mean that the instruction cannot
    // be translated. Zero or more is the number of native instructions appended.
    if (appended == kG2OutOfMemory) return Fail(shader, GL_OUT_OF_MEMORY);
    if (appended < 0) return Fail(shader, GL_INVALID_OPERATION);
    compiled.instructionCount += static_cast<uint32_t>(appended);
    peakLocals = std::max(peakLocals, shader.counts.locals);
    G2ReleaseDeadTemporaries(t, position);
  }
  shader.counts.instructions = compiled.instructionCount;
  shader.counts.locals = peakLocals;
  // Checked once at the end, when the maps show every register that the whole program took.
  if (!FitsRegisterFields(compiled)) return Fail(shader, GL_INVALID_OPERATION);

  return GL_NO_ERROR;
}

// What the engine needs besides the instructions: the position's writer, the constants, the routing and the size of an
// immediate vertex.
GLenum FinishCompiled(GlContext& ctx, VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  compiled.positionInstruction = 0;
  for (uint32_t i = 0; i < compiled.instructionCount; ++i) {
    // A later writer replaces an earlier one, so the last remains; without a writer the index
    // stays 0.
    if (VeDstType::Get(compiled.instructions[i].control) == G2_DST_POSITION) compiled.positionInstruction = i;
  }
  // With the optimiser to follow, the macro is left to G2VsOptimize, which applies it after its
  // pass, so the optimiser is given the plain multiply-adds.
  if (!ctx.shaderSettings->vertexShaderPostOptimize) G2UseTwoClockMultiplyAdds(compiled);

  if (!ListConstantSymbols(shader, compiled)) return Fail(shader, GL_OUT_OF_MEMORY);
  // Sized by the whole constant map and not by the number of vectors in use, because the buffer
  // has an entry for each register.
  if (compiled.constantVectorCount != 0 && !compiled.constantBuffer.Allocate(compiled.constantMap.size())) {
    return Fail(shader, GL_OUT_OF_MEMORY);
  }
  G2ComputeVertexRouting(shader, compiled);
  G2ComputeImmediateVertexSize(shader, compiled);
  const auto* memory = static_cast<const G2VsMemoryRecord*>(ctx.vertexShader->vsMemoryRecord);
  if (memory && memory->positionAnalysis && !AnalysePosition(shader, compiled)) return Fail(shader, GL_OUT_OF_MEMORY);
  return GL_NO_ERROR;
}

}  // namespace

GLenum G2CompileVertexShader(GlContext& ctx, VertexShaderRecord& shader, G2CompiledVertexShader& compiled) {
  // An empty program is accepted with its mask and counts cleared; any other empty shader is an
  // invalid operation.
  if (shader.instructionCount == 0) {
    Fail(shader, GL_NO_ERROR);
    return shader.ownedByProgram ? GL_NO_ERROR : GL_INVALID_OPERATION;
  }
  // The steps add to the shader's counts and masks, which are therefore reset here. The record's
  // maps and its read and write marks are not, so it should come fresh from
  // G2NewCompiledVertexShader.
  G2Translation t{ctx, shader, compiled};
  shader.hardwareCapable = true;
  shader.counts = {};
  shader.inputMask = {};
  shader.texCoordInputUsed = 0;
  shader.writesPointSize = false;

  // The order matters: the outputs have to be marked before KeepBackColours can drop any, and the
  // registers assigned before the instructions that name them are translated.
  if (const GLenum error = AssignBoundVariants(t, shader, compiled); error != GL_NO_ERROR) return error;
  KeepBackColours(ctx, shader, compiled);
  if (const GLenum error = AssignSymbols(t, shader, compiled); error != GL_NO_ERROR) return error;
  if (const GLenum error = TranslateInstructions(t, shader, compiled); error != GL_NO_ERROR) return error;
  return FinishCompiled(ctx, shader, compiled);
}

bool G2TranslateVertexShader(GlContext& ctx, VertexShaderRecord& shader) {
  G2CompiledShaderCache* cache = G2CacheOf(ctx, shader);
  if (!cache || !cache->current) return false;
  G2CompiledVertexShader& compiled = *cache->current;
  const GLenum error = G2CompileVertexShader(ctx, shader, compiled);
  if (error == GL_OUT_OF_MEMORY) return false;
  // The error is recorded for the application and the answer is still true, as memory was not the
  // cause. The record stays current but uncached.
  if (error != GL_NO_ERROR) {
    IcdSetGlError(error);
    return true;
  }
  // An empty program succeeds but has nothing worth caching.
  if (shader.instructionCount != 0) G2CacheCompiledVertexShader(ctx, *cache);
  return true;
}

void G2UseTwoClockMultiplyAdds(G2CompiledVertexShader& compiled) {
  for (VertexEngineInstruction& instruction : std::span(compiled.instructions.data(), compiled.instructionCount)) {
    if (instruction.Opcode() != VE_MULTIPLY_ADD) continue;
    const auto& s = instruction.sources;
    const auto temporary = [](uint32_t word) { return VeSrcType::Get(word) == kVeSrcTemporary; };
    if (!std::ranges::all_of(s, temporary)) continue;
    const uint32_t a = VeSrcIndex::Get(s[0]), b = VeSrcIndex::Get(s[1]), c = VeSrcIndex::Get(s[2]);
    // All three have to differ: temporaries 1, 2 and 3 get the macro, while 1, 2 and 1 keep the
    // plain opcode. An instruction already changed no longer matches VE_MULTIPLY_ADD, so a second
    // run does nothing to it.
    if (a != b && b != c && a != c) instruction.control = VeOpcodeByte::With(instruction.control, MACRO_2CLK_MADD);
  }
}

void G2VsOptimize(GlContext& ctx, VertexShaderRecord& shader) {
  G2CompiledVertexShader* compiled = G2CurrentCompiled(ctx, shader);
  if (!compiled || !shader.hardwareCapable || compiled->instructionCount == 0) return;
  OwnedArray<VertexEngineInstruction> output;
  // The buffer becomes the record's instruction array on success, so it is given at least the
  // native limit as capacity. The optimiser is offered only as much as the present length: for 40
  // instructions the buffer holds 128, but the output may fill 40.
  if (!output.Allocate(std::max(compiled->instructionCount, kG2NativeLimit))) return;
  VepOptimizerRequest request{
      .flags = VPO_FLAG_VERIFY,
      .input = {compiled->instructions.data(), compiled->instructionCount},
      .temporaryLimit = kOptimizerTemporaries,
      .output = {output.data(), compiled->instructionCount},
  };
  // The old instructions serve as input until the call returns and are replaced only on success.
  // The position's index is then taken from the request, as instructions may have moved.
  if (ProgOptimizeVertexProgram(request) == VepResult::kSuccess) {
    compiled->instructions = std::move(output);
    compiled->instructionCount = shader.counts.instructions = request.outputCount;
    compiled->positionInstruction = request.positionDoneInstruction;
  }
  // Runs after a failed optimisation too, since FinishCompiled may have left the macro to this
  // call.
  G2UseTwoClockMultiplyAdds(*compiled);
}

}  // namespace zrv::gl
