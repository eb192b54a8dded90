/*
 * Keeps the program objects in an array that several contexts can share. A context refers to its
 * bound programs by index, so new entries go to the end, and a removal corrects the indices of the
 * table's users before it closes the gap. The built-in programs come first and stay in place. When
 * a context leaves a table, the entries are freed if it was the last user; otherwise just its own
 * compiled forms are dropped.
 */
#include <algorithm>

#include "opengl/base/call_if_set.h"
#include "opengl/context/gl_error.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/shading/objects/program_objects.h"
#include "opengl/shading/objects/sharing.h"
#include "opengl/shading/objects/vertex_program.h"
#include "opengl/state/fragment_program_state.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kEntriesPerGrowth = 8;

// A vertex program's shader is not the entry's to free: it belongs to the table of shaders.
void FreeEntry(GlContext& ctx, ProgramObjectEntry& entry) {
  // The record's contents are released while the record still exists. Clearing the entry at the
  // end leaves no pointer that could be freed again.
  if (entry.fragmentRecord) ProgFreeFragmentProgram(ctx, *entry.fragmentRecord);
  IcdDelete(entry.fragmentRecord);
  IcdDelete(entry.vertexRecord);
  IcdFree(entry.text);
  entry = {};
}

// On failure a half-made record stays in the entry, where ProgAddProgram finds it and frees it.
bool GiveRecord(GlContext& ctx, ProgramObjectEntry& entry) {
  if (entry.target == GL_FRAGMENT_PROGRAM_ARB) {
    entry.fragmentRecord = IcdNew<FragmentProgramRecord>();
    return entry.fragmentRecord && ProgInitFragmentProgram(ctx, *entry.fragmentRecord);
  }
  entry.vertexRecord = IcdNew<VertexProgramRecord>();
  return entry.vertexRecord && ProgInitVertexProgramRecord(ctx, *entry.vertexRecord);
}

void LeaveTable(GlContext& ctx) {
  ProgramObjectTable* table = ctx.programs->table;
  if (--table->refCount == 0) {
    for (ProgramObjectEntry& entry : table->InUse()) FreeEntry(ctx, entry);
    IcdDelete(table);
  } else {
    for (ProgramObjectEntry& entry : table->InUse()) {
      if (entry.fragmentRecord) DropLeavingContextsForm<&GlContext::programs>(ctx, entry.fragmentRecord->compiled);
    }
  }
  ctx.programs->table = nullptr;
}

uint32_t IndexOf(const GlContext& ctx, const ProgramObjectEntry& entry) {
  // The entry must be an element of this context's table, not a copy of one.
  return &entry - ctx.programs->table->entries.data();
}

}  // namespace

ProgramObjectEntry* ProgFindProgram(const ProgramObjectTable& table, GLuint name) {
  // The built-in entries share the name 0. Leaving them out keeps glDeleteProgramsARB from
  // reaching them.
  const std::span named = table.InUse().subspan(kBuiltInProgramCount);
  const auto found = std::ranges::find(named, name, &ProgramObjectEntry::name);
  return found != named.end() ? &*found : nullptr;
}

ProgramObjectEntry* ProgAddProgram(GlContext& ctx, GLenum target, GLuint name) {
  ProgramObjectTable& table = *ctx.programs->table;
  ProgramObjectEntry entry{.name = name, .target = target};
  const bool hasRoom =
      table.entryCount < table.entries.size() || table.entries.Resize(table.entryCount + kEntriesPerGrowth);
  // The entry is completed as a local and joins the table last, so a failure leaves the count as
  // it was.
  if (hasRoom && GiveRecord(ctx, entry)) return &(table.entries[table.entryCount++] = entry);

  FreeEntry(ctx, entry);
  IcdSetGlError(GL_OUT_OF_MEMORY);
  return nullptr;
}

void ProgRemoveProgram(GlContext& ctx, ProgramObjectEntry& entry) {
  const uint32_t index = IndexOf(ctx, entry);
  // Contexts are moved off the entry before it is freed, and those bound to a later one step down
  // by one. When entry 5 goes, a context at 7 moves to 6; one at 5 is bound to a default program,
  // whose lower index then stays as it is.
  ForAllTableUsers<&GlContext::programs>(ctx, [index](GlContext& user) {
    ProgramState& state = *user.programs;
    if (state.currentVertexProgram == index) ProgBindVertexProgram(user, kDefaultVertexProgram);
    if (state.currentFragmentProgram == index) ProgBindFragmentProgram(user, kDefaultFragmentProgram);
    if (state.currentVertexProgram > index) --state.currentVertexProgram;
    if (state.currentFragmentProgram > index) --state.currentFragmentProgram;
  });

  if (entry.vertexRecord) ProgFreeVertexProgramRecord(ctx, *entry.vertexRecord);
  FreeEntry(ctx, entry);
  ProgramObjectTable& table = *ctx.programs->table;
  // The emptied entry is rotated to the end and cut off by the count. The others keep their order,
  // as the corrected indices assume.
  std::ranges::rotate(table.InUse().subspan(index), table.InUse().begin() + index + 1);
  --table.entryCount;
}

void ProgBindProgram(GlContext& ctx, const ProgramObjectEntry& entry) {
  const auto bind = entry.target == GL_VERTEX_PROGRAM_ARB ? ProgBindVertexProgram : ProgBindFragmentProgram;
  bind(ctx, IndexOf(ctx, entry));
}

void ProgStoreProgramText(ProgramObjectEntry& entry, GLenum format, OwnedArray<char> text) {
  entry.format = format;
  // The size has to be read before Release gives the array away.
  entry.length = static_cast<GLsizei>(text.size());
  IcdFree(std::exchange(entry.text, text.Release()));
}

bool ProgCreateProgramTable(GlContext& ctx) {
  ctx.programs->table = IcdNew<ProgramObjectTable>();
  if (!ctx.programs->table) return false;
  CallIfSet(ctx.layerPrograms->SetFragmentProgramLimits, ctx);

  // The order fixes the indices of the default programs, so these must be the first entries to be
  // added.
  constexpr GLenum kBuiltInTargets[kBuiltInProgramCount] = {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB,
                                                            GL_FRAGMENT_PROGRAM_ARB};
  for (GLenum target : kBuiltInTargets) {
    if (!ProgAddProgram(ctx, target, 0)) return false;
  }
  ProgInitDefaultVertexProgram(ctx);
  return ProgInitDefaultFragmentProgram(ctx);
}

void ProgFreeProgramTable(GlContext& ctx) {
  if (!ctx.programs->table) return;
  // Both releases run while the context still has its table, which LeaveTable takes away.
  ProgFreeVertexProgramState(ctx);
  ProgCallFpRelease(ctx);
  LeaveTable(ctx);
}

bool ProgPrepareProgramSharing(GlContext& source) {
  // Slot numbers start at 0, so a free slot 2 calls for 3 slots.
  const uint32_t slots = FreeContextSlot<&GlContext::programs>(source) + 1;
  return std::ranges::all_of(source.programs->table->InUse(), [&](const ProgramObjectEntry& entry) {
    return !entry.fragmentRecord || ProgGrowFragmentCompiledSlots(*entry.fragmentRecord, slots);
  });
}

void ProgShareProgramTable(GlContext& ctx, GlContext& other) {
  ProgramState& state = *ctx.programs;
  // Without this test the context would leave, and perhaps free, the very table that it is to
  // join.
  if (state.table == other.programs->table) return;
  LeaveTable(ctx);
  // Looked up before the context counts as a user of the new table, while it still holds the slot
  // number of its old one. A slot equal to the count is new and raises the count.
  const uint32_t slot = FreeContextSlot<&GlContext::programs>(other);
  state.table = other.programs->table;
  state.contextSlot = slot;
  if (slot == state.table->contextSlotCount) ++state.table->contextSlotCount;
  ++state.table->refCount;

  ProgRestartVertexPrograms(ctx);
  state.currentFragmentProgram = kDefaultFragmentProgram;
  ProgUpdateFragmentProgramState(ctx);
  ctx.fragmentProgram->programChanged = true;
}

}  // namespace zrv::gl
