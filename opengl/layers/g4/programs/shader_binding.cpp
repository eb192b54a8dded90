/*
 * Puts the current vertex shader on the card: its instruction words become a library block named
 * in the state set, its constants are staged and uploaded, and the immediate-mode entries are
 * switched to suit. G4InstallVertexShaderProcs hangs the layer's procedures on the context, after
 * which the bind hook and G4UpdateVertexShaderState both lead to G4BindVertexShaderRecord. They
 * work on the context's compiled form of the record, which holds the words, the block id and the
 * constant staging array. Staging has to be filled before an upload, and a recompiled form has to
 * be bound again before the card runs its new words.
 */
#include "opengl/layers/g4/programs/shader_binding.h"

#include "opengl/context/context.h"
#include "opengl/core/query/entries.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/program_limits.h"
#include "opengl/layers/g4/draw/attributes.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/vertex_shader.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/lwp/library/state_layout.h"
#include "opengl/services/dispatch.h"
#include "opengl/shading/software/state_fetch.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fog_enables.h"
#include "opengl/state/fragment_input_enables.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_program_enables.h"
#include "opengl/swrast/programs/vertex_shading.h"
#include "opengl/swrast/vertex/paths.h"

namespace zrv::gl {
namespace {

// The flags are handed out live, but the functions here only test them; none clears a bit.
Flags<VertexShaderPart>& DirtyParts(GlContext& ctx) { return ctx.dirty->DirtyVertexShaderParts; }

// Only shaders that this layer compiled have its forms.
bool CompiledHere(const GlContext& ctx) {
  // The compile hook serves as the layer's mark: G4InstallVertexShaderProcs sets it, so a context
  // with another hook is turned away before its forms are read as this layer's.
  return ctx.vertexShader->vsTable != nullptr && ctx.vertexShader->procs.CompileVertexShader == G4CompileVertexShader;
}

// A variant's new value goes to the input table, which the card's vertices copy, and to the interpreter's template,
// which the processor's do.
template <VsValueProc kInput>
void SetVariant(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& symbol) {
  kInput(ctx, record, symbol);
  ProgVsSetConstant(ctx, record, symbol);
}

// A new value of an invariant or local constant goes to the staging array; the interpreter reads it where it lies.
void InstallSetters(GlContext& ctx) {
  // The slot names run crosswise to their contents: the VsSetVariant slots take the staging
  // setters and the VsSetConstant slots take SetVariant. Pairing them by name would send variants
  // to staging and constants to the input table.
  VertexShaderProcs& procs = ctx.vertexShader->procs;
  procs.VsSetVariant1 = G4SetVertexShaderConstant1;
  procs.VsSetVariant4 = G4SetVertexShaderConstant4;
  procs.VsSetVariant16 = G4SetVertexShaderConstant16;
  procs.VsSetConstant1 = SetVariant<G4SetVertexShaderInput1>;
  procs.VsSetConstant4 = SetVariant<G4SetVertexShaderInput4>;
  procs.VsSetConstant16 = SetVariant<G4SetVertexShaderInput16>;
}

// A compiled form that the card can run.
G4CompiledVertexShader* Runnable(const GlContext& ctx, const VertexShaderRecord& record) {
  // Null stands for three cases alike: no form in this context, a form that did not compile, and a
  // record that the hardware cannot run. A link's refusal is not tested here but in
  // G4VertexShaderRunsOnCard.
  G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx, record);
  if (compiled == nullptr || !compiled->compiled || !record.hardwareCapable) return nullptr;
  return compiled;
}

// The constants bound to GL state, from the state as it is now.
void RefreshBoundConstants(GlContext& ctx, VertexShaderRecord& record, G4CompiledVertexShader& compiled) {
  // The bound values are brought up to date first, since the setters below are given only the
  // record and its symbols to work from.
  ProgRefreshBoundValues(ctx, record);
  const auto stage = [&](const VsSymbol& symbol) {
    switch (symbol.dataType) {
      case GL_SCALAR_EXT: return G4SetVertexShaderConstant1(ctx, record, symbol);
      case GL_VECTOR_EXT: return G4SetVertexShaderConstant4(ctx, record, symbol);
      default: return G4SetVertexShaderConstant16(ctx, record, symbol);
    }
  };
  // The array holds symbol indices, and only the first boundInvariantCount are in use: with a
  // count of 2 and entries 5 and 9, symbols 5 and 9 are staged.
  for (uint32_t index : compiled.boundInvariants.Span().first(compiled.boundInvariantCount)) {
    stage(record.symbols[index]);
  }
  // A vertex program's state parameters are bound a row at a time.
  if (!record.ownedByProgram) return;
  for (const VsSymbol& symbol : record.symbols.All()) {
    // A symbol is staged only if the compiled code uses it, it is an invariant bound to GL state,
    // and its value is not locked; a locked value stays as it was staged.
    if (symbol.usedByCompiled && symbol.stateBindingWord != 0 && symbol.storage == GL_INVARIANT_EXT &&
        !symbol.valueLocked) {
      G4SetVertexShaderConstant4(ctx, record, symbol);
    }
  }
}

// Copies just the entries named below and leaves the rest of the table as it was, so an entry that
// shader mode should replace has to be listed here.
template <typename Table>
void CopyShaderModeEntries(Table& table, const Table& generic) {
// The name is pasted with eight suffixes, so glTexCoord1 covers glTexCoord1d through
// glTexCoord1sv, and the four uses copy 32 entries.
#define ZRV_COPY_FOUR(name)          \
  table.name##d = generic.name##d;   \
  table.name##dv = generic.name##dv; \
  table.name##f = generic.name##f;   \
  table.name##fv = generic.name##fv; \
  table.name##i = generic.name##i;   \
  table.name##iv = generic.name##iv; \
  table.name##s = generic.name##s;   \
  table.name##sv = generic.name##sv;
  ZRV_COPY_FOUR(glTexCoord1)
  ZRV_COPY_FOUR(glTexCoord2)
  ZRV_COPY_FOUR(glTexCoord3)
  ZRV_COPY_FOUR(glTexCoord4)
#undef ZRV_COPY_FOUR
#define ZRV_COPY(name) table.name = generic.name
  ZRV_COPY(glSecondaryColor3bEXT);
  ZRV_COPY(glSecondaryColor3bvEXT);
  ZRV_COPY(glSecondaryColor3dEXT);
  ZRV_COPY(glSecondaryColor3dvEXT);
  ZRV_COPY(glSecondaryColor3fEXT);
  ZRV_COPY(glSecondaryColor3fvEXT);
  ZRV_COPY(glSecondaryColor3iEXT);
  ZRV_COPY(glSecondaryColor3ivEXT);
  ZRV_COPY(glSecondaryColor3sEXT);
  ZRV_COPY(glSecondaryColor3svEXT);
  ZRV_COPY(glSecondaryColor3ubEXT);
  ZRV_COPY(glSecondaryColor3ubvEXT);
  ZRV_COPY(glSecondaryColor3uiEXT);
  ZRV_COPY(glSecondaryColor3uivEXT);
  ZRV_COPY(glSecondaryColor3usEXT);
  ZRV_COPY(glSecondaryColor3usvEXT);
  ZRV_COPY(glFogCoordfEXT);
  ZRV_COPY(glFogCoordfvEXT);
  ZRV_COPY(glFogCoorddEXT);
  ZRV_COPY(glFogCoorddvEXT);
  ZRV_COPY(glWeightbvARB);
  ZRV_COPY(glWeightsvARB);
  ZRV_COPY(glWeightivARB);
  ZRV_COPY(glWeightfvARB);
  ZRV_COPY(glWeightdvARB);
  ZRV_COPY(glWeightubvARB);
  ZRV_COPY(glWeightusvARB);
  ZRV_COPY(glWeightuivARB);
#undef ZRV_COPY
}

}  // namespace

// Does nothing when the form cannot run or there is no state set, which leaves the earlier
// program, constants and entries in place. Otherwise the order is block, state word, constants,
// then dispatch table.
void G4BindVertexShaderRecord(GlContext& ctx, VertexShaderRecord& record) {
  G4ContextState& state = G4(ctx);
  G4CompiledVertexShader* compiled = Runnable(ctx, record);
  if (compiled == nullptr || state.stateSet == nullptr) return;
  const auto words = compiled->words.Span().first(compiled->wordCount);
  const auto bytes = static_cast<uint32_t>(words.size_bytes());
  // A block id of 0 means not yet registered. The id stays with the form, so later binds skip this
  // step, and the client is noted beside it as the one that the block belongs to.
  if (compiled->blockId == 0 && !words.empty()) {
    compiled->blockId = KifLwpInternBlock(state.lwpClient, words.data(), bytes);
    compiled->blockClient = &state.lwpClient;
  }
  if (compiled->blockId != 0) {
    // The set holds a reference of its own, as it does to a fixed-function program, so that its word still names a
    // registered stream when a rebuild or a deletion frees the form.
    if (const uint32_t held = KifLwpInternBlock(state.lwpClient, words.data(), bytes); held != 0) {
      // The new reference is taken before the old one is released. When both are the same block,
      // its count goes from n to n+1 and back to n, never to 0 in between. If interning fails, the
      // old reference is kept.
      uint32_t& bound = state.draw.vertexProgramBlock;
      if (bound != 0) KifLwpReleaseBlock(state.lwpClient, bound);
      bound = held;
    }
    G4SetStateWord(*state.stateSet, lwp_word::kVertexProgram, compiled->blockId);
  }
  // Staging first fills the array that the upload then sends; a shader without constant registers
  // needs neither.
  if (compiled->constantRegisters != 0) {
    G4StageVertexShaderConstants(record, *compiled);
    G4UploadVertexShaderConstants(ctx, record);
  }
  G4InstallVertexShaderDispatch(ctx);
}

void G4BindVertexShader(GlContext& ctx) {
  // While the processor transforms, the interpreter's form runs.
  if (ctx.path->SoftwareTransformActive) return SwSetupProgramVertexPath(ctx);
  if (!CompiledHere(ctx)) return;
  G4BindVertexShaderRecord(ctx, CurrentVertexShader(ctx));
}

// A cheap check that binds only when the state word has come to name another program, as after a
// fixed-function one was set.
void G4KeepVertexShaderBound(GlContext& ctx) {
  const G4ContextState& state = G4(ctx);
  if (!CompiledHere(ctx) || state.stateSet == nullptr) return;
  VertexShaderRecord& record = CurrentVertexShader(ctx);
  const G4CompiledVertexShader* compiled = Runnable(ctx, record);
  if (compiled == nullptr) return;
  // Id 0 has to be ruled out first: a form not yet registered would otherwise match an empty state
  // word and never be bound.
  if (compiled->blockId != 0 && G4GetStateWord(*state.stateSet, lwp_word::kVertexProgram) == compiled->blockId) return;
  G4BindVertexShaderRecord(ctx, record);
}

G4ShaderFacts G4ReadShaderFacts(GlContext& ctx) {
  if (!CompiledHere(ctx)) return {};
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return {};
  const VertexShaderRecord& record = CurrentVertexShader(ctx);
  const G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx, record);
  // Without a compiled form, only the point size fact is known, and the groups and units keep
  // their defaults.
  G4ShaderFacts facts{.writesPointSize = record.writesPointSize};
  if (compiled == nullptr) return facts;
  facts.stateGroups = compiled->stateGroups;
  for (uint32_t unit = 0; unit < compiled->unitFlags.size(); ++unit) {
    // Any non-zero flag sets the unit's bit: flags on units 0 and 2 give 1 | 4 = 5.
    if (compiled->unitFlags[unit] != 0) facts.writtenUnits |= 1u << unit;
  }
  return facts;
}

bool G4VertexShaderRunsOnCard(GlContext& ctx) {
  if (!CompiledHere(ctx)) return false;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return false;
  VertexShaderRecord& record = CurrentVertexShader(ctx);
  const G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx, record);
  // A shader that another context recorded is compiled here at its first use.
  if ((compiled == nullptr || !compiled->interpreter.built) && record.instructionCount != 0) {
    if (!ProgCompileVertexShader(ctx, record)) return false;
    // Looked up again because compiling may have made the form, and the earlier pointer may be
    // null. A record with no instructions is not compiled and fails the null test below.
    compiled = G4CompiledFormOf(ctx, record);
  }
  // refusedByLink, set by G4RefuseVertexShader, keeps a shader off the card even though it
  // compiled and the hardware could run it.
  if (compiled == nullptr || !compiled->compiled || !record.hardwareCapable || compiled->refusedByLink) return false;
  const VertexProgramEnables& vertexProgramEnables = *ctx.vertexProgramEnables;
  const FogEnables& fogEnables = *ctx.fogEnables;
  // Back colors matter only while two-sided color is enabled; with it off, a shader that writes
  // them still runs on the card.
  if (compiled->writesBackColors && vertexProgramEnables.Has(VertexProgramEnable::kVertexProgramTwoSide)) return false;
  // The processor fogs such a shader's vertices by the fog coordinate that they came with, which the card never sees.
  // Under a fragment program GL's fog gives way to the program's.
  if (!compiled->fogConstant && fogEnables.Has(FogEnable::kFixedFog)) return false;
  // A fragment program that fogs or reads the fog coordinate takes the distance from a coordinate set, which the
  // stream does not write: its fog output holds the fog share.
  if (ctx.fragmentInputEnables->Has(FragmentInputEnable::kFragmentProgramFog)) return false;
  // Point size follows the same rule: writing it or enabling it alone is fine, and both together
  // send the shader to the processor.
  return !compiled->writesPointSize || !vertexProgramEnables.Has(VertexProgramEnable::kVertexProgramPointSize);
}

void G4RefuseVertexShader(GlContext& ctx) {
  if (!CompiledHere(ctx)) return;
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  if (G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx, CurrentVertexShader(ctx)))
    compiled->refusedByLink = true;
}

void G4UploadVertexShaderConstants(GlContext& ctx, VertexShaderRecord& record) {
  G4ContextState& state = G4(ctx);
  G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx, record);
  if (compiled == nullptr || compiled->constantRegisters == 0 || state.stateSet == nullptr) return;
  // State-bound constants are read again only when bound state has changed; otherwise the values
  // already staged are sent.
  if (DirtyParts(ctx).Has(VertexShaderPart::kBoundState)) RefreshBoundConstants(ctx, record, *compiled);
  // The fog register is rewritten on every upload, whatever the dirty flags say. The index is
  // checked against the staging size before the write.
  if (compiled->fogConstant && *compiled->fogConstant < compiled->staging.size()) {
    compiled->staging[*compiled->fogConstant] = G4ShaderFogConstants(ctx);
  }
  // The smaller size wins, so the upload never reads past staging: 20 registers with 16 staged
  // entries would send 16, starting at register 0.
  const uint32_t count =
      std::min<uint32_t>(compiled->constantRegisters, static_cast<uint32_t>(compiled->staging.size()));
  KifLwpSetConstants(state.lwpClient, state.stateSet, 0, kLwpVertexBank, compiled->staging.data(), count);
}

void G4RefreshVertexShaderConstants(GlContext& ctx, VertexShaderRecord& record) {
  if (!CompiledHere(ctx)) return;
  const G4CompiledVertexShader* compiled = Runnable(ctx, record);
  if (compiled == nullptr || compiled->constantRegisters == 0) return;
  G4UploadVertexShaderConstants(ctx, record);
}

void G4UpdateVertexShaderState(GlContext& ctx) {
  if (CompiledHere(ctx)) {
    const HardwareLock lock(ctx.SharesObjects);
    if (lock) {
      VertexShaderRecord& record = CurrentVertexShader(ctx);
      G4CompiledVertexShader* compiled = G4CompiledFormOf(ctx, record);
      // Taken by value, so the branches below judge the flags as they stood on entry, whatever a
      // recompile does to them.
      const Flags<VertexShaderPart> dirty = DirtyParts(ctx);
      if (compiled != nullptr && compiled->compiled) {
        // A form is stale when its constants were marked dirty or its word count no longer equals
        // the record's instruction count. The branches run from most work to least, and a bind
        // already includes the upload.
        const bool stale = compiled->constantsDirty || compiled->wordCount != record.counts.instructions;
        // With vertex shading off, a form with dirty constants is still rebuilt, but nothing is
        // bound, so the program in force is not disturbed.
        if (!ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
          if (compiled->constantsDirty) ProgRecompileVertexShader(ctx, record);
        } else if (stale) {
          ProgRecompileVertexShader(ctx, record);
          G4BindVertexShaderRecord(ctx, record);
        } else if (dirty.Has(VertexShaderPart::kBinding)) {
          G4BindVertexShaderRecord(ctx, record);
        } else if (dirty.Any({VertexShaderPart::kConstants, VertexShaderPart::kBoundState})) {
          G4UploadVertexShaderConstants(ctx, record);
        }
      }
    }
  }
  // Set on every call, even when no shader of this layer exists or the lock fails.
  G4(ctx).vertexShaderFlag = ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading) ? 1 : 0;
}

void G4InstallVertexShaderDispatch(GlContext& ctx) {
  DispatchTable& table = *ctx.immediate;
  {
    const HardwareLock lock(ctx.SharesObjects);
    // A scratch table takes the standard entries, from which only the shader-mode ones are copied,
    // so the other entries of the immediate table survive.
    DispatchTable generic;
    CoreInstallCurrentEntries(generic);
    InstallFogCoordEntries(generic);
    CopyShaderModeEntries(table, generic);
    G4InstallShaderMultiTexCoordEntries(table);
  }
  // While a display list is being compiled, the immediate table is updated but not made current,
  // so the list's own entries stay in force.
  if (ctx.validation->ListCompileMode == 0) IcdSetDispatchTable(ctx, table);
  table.dispatchChangeWord = 0;
}

// The interpreter's shading procedure and the software pipeline's program slots stay: a shader's compiled form holds
// the interpreter's form beside the card's.
void G4InstallVertexShaderProcs(GlContext& ctx) {
  VertexShaderProcs& procs = ctx.vertexShader->procs;
  procs.InitVertexShaderLimits = G4InitVertexShaderLimits;
  procs.VsFree = nullptr;  // The layer keeps no record of its own beside the compiled forms.
  procs.VsAllocCompiled = G4AllocCompiledVertexShaders;
  procs.VsFreeCompiled = G4FreeCompiledVertexShaders;
  procs.VsFreeLeavingCompiled = G4FreeLeavingVertexShader;
  procs.OptimizeVertexShader = procs.VsOptimize = nullptr;
  // This is the hook that CompiledHere compares, so until it is set the binding functions here
  // treat the context's shaders as another layer's.
  procs.CompileVertexShader = G4CompileVertexShader;
  procs.VsMarkDirty = G4MarkVertexShaderDirty;
  procs.VsInterpreterForm = G4InterpreterFormOf;
  procs.SetVertexProgramNativeLimits = HwSetVertexProgramNativeLimits;
  InstallSetters(ctx);
  ctx.layerValidation->BindVertexShader = G4BindVertexShader;
}

}  // namespace zrv::gl
