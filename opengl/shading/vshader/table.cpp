/*
 * Keeps the table of vertex shaders, which several contexts can share, and each context's bindings
 * into it. Bindings are indices, so RemoveShader renumbers them in every context that uses the
 * table, while ProgReplaceVertexShader keeps the index and swaps the record. Shaders of the
 * application and of vertex programs lie in the same table and draw on the same names, but are
 * looked up by owner. A context's current shader is derived from its two bindings and has to be
 * selected again when one of them changes.
 */
#include "opengl/shading/vshader/table.h"

#include <algorithm>
#include <optional>

#include "common/numeric.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/part_marks.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/query/answer.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/shading/vshader/current_shader.h"
#include "opengl/shading/vshader/entries.h"
#include "opengl/shading/vshader/lifecycle.h"
#include "opengl/shading/vshader/table_users.h"
#include "opengl/state/dirty_parts.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/shader_settings.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {

VertexShaderRecord& CurrentVertexShader(const GlContext& ctx) {
  return *ctx.vertexShader->vsTable->shaders[ctx.vertexShader->vsCurrentShader];
}

VertexShaderRecord& BoundVertexShader(const GlContext& ctx) {
  return *ctx.vertexShader->vsTable->shaders[ctx.vertexShader->vsBoundShader];
}

uint32_t CompiledSlotOf(const GlContext& ctx) { return ctx.vertexShader->vsContextSlot; }

VsSymbolList& GlobalSymbols(const GlContext& ctx) { return ctx.vertexShader->vsTable->globalSymbols; }

namespace {

constexpr size_t kShaderGrowth = 16;
constexpr uint32_t kDefaultShader = 0;

enum class Owner { kApplication, kProgram };

Owner OwnerOf(const VertexShaderRecord& record) {
  return record.ownedByProgram ? Owner::kProgram : Owner::kApplication;
}

// The owner is part of the key, so the application's bind and delete commands do not reach a
// program's shader even if they are given its name.
std::optional<uint32_t> FindShader(const GlContext& ctx, GLuint name, Owner owner) {
  const auto shaders = ctx.vertexShader->vsTable->Shaders();
  const auto found = std::ranges::find_if(
      shaders, [&](const VertexShaderRecord* record) { return record->name == name && OwnerOf(*record) == owner; });
  if (found == shaders.end()) return std::nullopt;
  return static_cast<uint32_t>(found - shaders.begin());
}

// Any name can be bound without having been generated, so a run may have to start beyond some. 0 when there is none.
GLuint ReserveNames(VertexShaderTable& table, GLuint range) {
  // The sum is 64 bits wide so that first + range cannot wrap. Each move can bring the run onto a
  // record already passed, so the scan repeats until nothing collides. With the next name 5, a
  // range of 3 and records named 9 and 6, first goes to 7, then to 10, and the answer is 10.
  uint64_t first = table.nextShaderName;
  for (bool moved = true; std::exchange(moved, false);) {
    for (const VertexShaderRecord* record : table.Shaders()) {
      if (record->name < first || record->name >= first + range) continue;
      first = uint64_t{record->name} + 1;
      moved = true;
    }
  }
  if (!RangeFits(first, range, std::numeric_limits<GLuint>::max())) return 0;
  table.nextShaderName = static_cast<GLuint>(first + range);
  return static_cast<GLuint>(first);
}

void MarkShaderChanged(GlContext& ctx) {
  using enum VertexShaderPart;
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading))
    CoreMarkVertexShader(ctx, {kConstants, kBoundState, kBinding});
}

// After one of the two bindings has changed.
void FollowBindings(GlContext& ctx) {
  VertexShaderState& state = *ctx.vertexShader;
  const uint32_t previous = state.vsCurrentShader;
  ProgSelectCurrentShader(ctx);
  // The counts are those of the bound application shader, even when a program's shader is the
  // current one.
  state.vsCurrentCounts = BoundVertexShader(ctx).counts;
  if (state.vsCurrentShader != previous) MarkShaderChanged(ctx);
}

void RemoveShader(GlContext& ctx, uint32_t index) {
  VertexShaderTable& table = *ctx.vertexShader->vsTable;
  // This takes the record over before the shift overwrites its slot. It is freed on return, when
  // no context's index refers to it any more.
  const OwnedVertexShader removed(table.shaders[index], {&ctx});
  const auto tail = table.Shaders().subspan(index);
  std::shift_left(tail.begin(), tail.end(), 1);
  --table.shaderCount;

  ForEachTableUser(ctx, [index](GlContext& user) {
    VertexShaderState& state = *user.vertexShader;
    // The comparison has to come before the renumbering, after which the same index means another
    // shader.
    if (state.vsCurrentShader == index) MarkShaderChanged(user);
    for (uint32_t* shader : {&state.vsCurrentShader, &state.vsBoundShader, &state.vsProgramShader}) {
      // When index 3 goes, a binding to 5 becomes 4, one to 3 falls back to the default shader,
      // and one to 2 stays.
      if (*shader >= index) *shader = *shader == index ? kDefaultShader : *shader - 1;
    }
    state.vsCurrentCounts = BoundVertexShader(user).counts;
  });
}

bool IsBeingRecorded(GlContext& ctx, uint32_t index) {
  bool recorded = false;
  ForEachTableUser(ctx, [&](const GlContext& user) {
    // Binding another shader is refused during recording, so the bound shader of a recording
    // context is the one being recorded. Every user of the table is asked, since another context
    // may be the one recording.
    recorded |= user.vertexShader->vsRecording && user.vertexShader->vsBoundShader == index;
  });
  return recorded;
}

GLuint ProgGenVertexShadersEXT(GLuint range) {
  GlContext& ctx = CurrentContext();
  const HardwareLock lock(ctx.SharesObjects);
  return lock ? ReserveNames(*ctx.vertexShader->vsTable, range) : 0;
}

void ProgBindVertexShaderEXT(GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  RunOnVertexShaderTable(ctx, [&]() -> GLenum {
    VertexShaderState& state = *ctx.vertexShader;
    // Binding the shader that is already bound succeeds even during recording; only a real change
    // is refused.
    if (BoundVertexShader(ctx).name == name) return GL_NO_ERROR;
    if (state.vsRecording) return GL_INVALID_OPERATION;

    const std::optional<uint32_t> index = FindShader(ctx, name, Owner::kApplication);
    if (!index && !ProgAddVertexShader(ctx, name)) return GL_OUT_OF_MEMORY;
    // A name not seen before gets a new shader, which ProgAddVertexShader puts last, so its index
    // is the count minus one.
    state.vsBoundShader = index.value_or(state.vsTable->shaderCount - 1);
    FollowBindings(ctx);
    return GL_NO_ERROR;
  });
}

void ProgDeleteVertexShaderEXT(GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (name == 0) return IcdSetGlError(GL_INVALID_VALUE);
  RunOnVertexShaderTable(ctx, [&]() -> GLenum {
    const std::optional<uint32_t> index = FindShader(ctx, name, Owner::kApplication);
    if (!index || IsBeingRecorded(ctx, *index)) return GL_INVALID_OPERATION;
    RemoveShader(ctx, *index);
    return GL_NO_ERROR;
  });
}

}  // namespace

void VertexShaderDeleter::operator()(VertexShaderRecord* record) const {
  // The compiled data goes first, because the back end needs the record to find it.
  ctx->vertexShader->procs.VsFreeCompiled(*ctx, *record, /*final=*/true);
  IcdDelete(record);
}

VertexShaderRecord* ProgFindVertexShader(const GlContext& ctx, GLuint name) {
  const std::optional<uint32_t> index = FindShader(ctx, name, Owner::kProgram);
  return index ? ctx.vertexShader->vsTable->shaders[*index] : nullptr;
}

// A record needs room for every context slot of the table. The compile calls this again, so a slot
// count that has grown since the record was made is covered.
bool ProgAllocCompiledSlots(GlContext& ctx, VertexShaderRecord& record) {
  const VertexShaderState& state = *ctx.vertexShader;
  return record.compiledSlots.Reserve(state.vsTable->contextSlotCount) && state.procs.VsAllocCompiled(ctx, record);
}

OwnedVertexShader ProgInitVertexShaderRecord(GlContext& ctx) {
  OwnedVertexShader record(IcdNew<VertexShaderRecord>(), {&ctx});
  if (!record || !ProgAllocCompiledSlots(ctx, *record)) return nullptr;
  if (!ProgInitSymbolList(record->symbols, {GL_SCALAR_EXT, GL_VARIANT_EXT})) return nullptr;
  record->texCoordOutputFlag = LowBits(ctx.coordUnitCounts->MaxTextureCoordUnits);
  return record;
}

VertexShaderRecord* ProgAddVertexShader(GlContext& ctx, GLuint name) {
  VertexShaderTable& table = *ctx.vertexShader->vsTable;
  OwnedVertexShader record = ProgInitVertexShaderRecord(ctx);
  // The record is released into the table only once there is room for it; until then, a failure
  // frees it.
  if (!record || !table.shaders.Reserve(AlignUp<size_t>(table.shaderCount + 1, kShaderGrowth))) return nullptr;
  record->name = name;
  return table.shaders[table.shaderCount++] = record.release();
}

bool ProgReplaceVertexShader(GlContext& ctx, OwnedVertexShader record) {
  const std::optional<uint32_t> index = FindShader(ctx, record->name, OwnerOf(*record));
  if (!index) return false;
  VertexShaderRecord*& entry = ctx.vertexShader->vsTable->shaders[*index];
  // The new record takes over the entry and the old one moves into the parameter, which frees it
  // on return, after the announcement. The index does not change, so bindings to it now lead to
  // the new shader. If no entry was found, it is the new record that is freed.
  record.reset(std::exchange(entry, record.release()));
  ProgAnnounceVertexShader(ctx, *entry);
  return true;
}

void ProgAnnounceVertexShader(GlContext& ctx, VertexShaderRecord& record) {
  ForEachTableUser(ctx, [&](GlContext& user) {
    user.vertexShader->vsCurrentCounts = BoundVertexShader(user).counts;
    // The calling context marks only a few parts, and none while vertex shading is disabled. Every
    // other user of the table has all its vertex shader parts marked and its own VsMarkDirty hook
    // called.
    if (&user == &ctx) return MarkShaderChanged(ctx);
    CoreMarkVertexShader(user, VertexShaderPart::kAll);
    CallIfSet(user.vertexShader->procs.VsMarkDirty, user, record);
  });
}

bool ProgCompileVertexShader(GlContext& ctx, VertexShaderRecord& record) {
  const VertexShaderProcs& procs = ctx.vertexShader->procs;
  record.counts = {};
  // The compile marks the symbols that it uses, so marks from an earlier compile must go first, or
  // a symbol no longer used would keep its mark.
  for (VsSymbol& symbol : record.symbols.All()) symbol.usedByCompiled = false;
  if (!ProgAllocCompiledSlots(ctx, record) || !procs.CompileVertexShader(ctx, record)) return false;
  if (ctx.shaderSettings->vertexShaderPostOptimize) CallIfSet(procs.VsOptimize, ctx, record);
  return true;
}

bool ProgRecompileVertexShader(GlContext& ctx, VertexShaderRecord& record) {
  // With final false the record itself lives on and is compiled again. Only the calling context
  // reloads its counts; other users are not told.
  ctx.vertexShader->procs.VsFreeCompiled(ctx, record, /*final=*/false);
  const bool compiled = ProgCompileVertexShader(ctx, record);
  ctx.vertexShader->vsCurrentCounts = BoundVertexShader(ctx).counts;
  return compiled;
}

GLuint ProgCreateProgramShader(GlContext& ctx) {
  const GLuint name = ReserveNames(*ctx.vertexShader->vsTable, 1);
  VertexShaderRecord* record = name != 0 ? ProgAddVertexShader(ctx, name) : nullptr;
  if (!record) return 0;
  // Until this is set, the record counts as the application's, and ProgFindVertexShader would not
  // find it.
  record->ownedByProgram = true;
  return name;
}

void ProgBindProgramShader(GlContext& ctx, GLuint name) {
  // An unknown name binds the default shader instead of failing.
  ctx.vertexShader->vsProgramShader = FindShader(ctx, name, Owner::kProgram).value_or(kDefaultShader);
  FollowBindings(ctx);
}

void ProgDeleteProgramShader(GlContext& ctx, GLuint name) {
  if (const std::optional<uint32_t> index = FindShader(ctx, name, Owner::kProgram)) RemoveShader(ctx, *index);
}

// The choice is stored and not made on each use, so this has to run again after a change of either
// binding or of the vertex program enable.
void ProgSelectCurrentShader(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);  // another context's deletion moves the indices
  VertexShaderState& state = *ctx.vertexShader;
  state.vsCurrentShader =
      ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexProgram) ? state.vsProgramShader : state.vsBoundShader;
}

void InstallShaderObjectEntries(DispatchTable& table) {
  table.glGenVertexShadersEXT = ProgGenVertexShadersEXT;
  table.glBindVertexShaderEXT = ProgBindVertexShaderEXT;
  table.glDeleteVertexShaderEXT = ProgDeleteVertexShaderEXT;
}

namespace {

Answer ProgVertexShaderBinding(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  const VertexShaderState& state = *ctx.vertexShader;
  // A context without a table answers 0. The name is that of the bound application shader, whereas
  // the query below looks at the current shader, which may be a program's.
  return Value(state.vsTable ? state.vsTable->shaders[state.vsBoundShader]->name : 0);
}

Answer ProgVertexShaderOptimized(GlContext& ctx) {
  const HardwareLock lock(ctx.SharesObjects);
  const VertexShaderState& state = *ctx.vertexShader;
  return Value(state.vsTable && CurrentVertexShader(ctx).hardwareCapable);
}

}  // namespace

void ProgInstallVertexShaderQueries(GlContext& ctx) {
  ctx.procs->VertexShaderBinding = ProgVertexShaderBinding;
  ctx.procs->VertexShaderOptimized = ProgVertexShaderOptimized;
}

}  // namespace zrv::gl
