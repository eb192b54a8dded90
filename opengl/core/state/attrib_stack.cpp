/*
 * Implements the server and client attribute stacks, and uses the same entries to copy state
 * between contexts. A push takes a slot of a fixed array, allocating its entry on first use, and
 * fills it; a pop lowers the depth and writes the entry back, leaving it allocated for the next
 * push. Server groups are handled by CoreSaveAttribs and CoreRestoreAttribs, client groups here.
 * Saved vertex arrays hold references to their buffers, which must be dropped exactly once, at the
 * pop or when the stack is freed.
 */
#include "opengl/core/state/attrib_stack.h"

#include <memory>
#include <utility>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/buffer_reference.h"
#include "opengl/core/state/attrib_entry.h"
#include "opengl/core/state/entries.h"
#include "opengl/state/array_state.h"
#include "opengl/state/attrib_stack_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/vertex_enables.h"

namespace zrv::gl {

// The saved arrays hold their object buffers, like the live ones.
struct ClientAttribEntry {
  // Decides which members below are meaningful; the others may be left from an earlier push.
  GLbitfield mask = 0;
  PixelStoreState pack;
  PixelStoreState unpack;
  ClientArrayState arrays;
  bool weightArrayEnabled = false;
};

namespace {

// How each stack's entries are made and freed.
template <typename Entry>
struct EntryKind;
// AttribEntry is an incomplete type in this code, so it has to be made and freed through functions
// that know its definition.
template <>
struct EntryKind<AttribEntry> {
  static AttribEntry* Make() { return CoreNewAttribEntry(); }
  static void Delete(AttribEntry* entry) { CoreDeleteAttribEntry(entry); }
};
template <>
struct EntryKind<ClientAttribEntry> {
  static ClientAttribEntry* Make() { return IcdNew<ClientAttribEntry>(); }
  static void Delete(ClientAttribEntry* entry) { IcdDelete(entry); }
};

// Both answer null after recording the error.
template <typename Entry, uint32_t kLevels>
Entry* Push(AttribStack<Entry, kLevels>& stack) {
  if (stack.depth == kLevels) {
    IcdSetGlError(GL_STACK_OVERFLOW);
    return nullptr;
  }
  // A reference to the slot, so that a new entry is kept there and found again by later pushes.
  Entry*& entry = stack.entries[stack.depth];
  if (!entry) entry = EntryKind<Entry>::Make();
  if (!entry) {
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return nullptr;
  }
  // Raised only once an entry exists, so a failed push leaves the stack as it was.
  ++stack.depth;
  return entry;
}

template <typename Entry, uint32_t kLevels>
Entry* Pop(AttribStack<Entry, kLevels>& stack) {
  // At depth 3 this gives entries[2] and leaves depth 2. The stack still owns the entry, whose
  // contents last until the next push at that level.
  if (stack.depth > 0) return stack.entries[--stack.depth];
  IcdSetGlError(GL_STACK_UNDERFLOW);
  return nullptr;
}

template <typename Entry, uint32_t kLevels>
void Free(AttribStack<Entry, kLevels>& stack) {
  // Visits all slots, not just those below the depth, as popped entries stay allocated. The
  // exchange leaves an empty stack behind.
  for (Entry* entry : std::exchange(stack, {}).entries) EntryKind<Entry>::Delete(entry);
}

void CorePushAttrib(GLbitfield mask) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (AttribEntry* entry = Push(ctx.attribStacks->server)) CoreSaveAttribs(ctx, mask, *entry);
}

void CorePopAttrib() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  ctx.PerDrawUploadEnabled = true;
  if (const AttribEntry* entry = Pop(ctx.attribStacks->server)) CoreRestoreAttribs(ctx, *entry);
}

// A buffer used by several arrays is passed once for each, so retaining and dropping stay
// balanced.
void ForEachBuffer(GlContext& ctx, const ClientArrayState& arrays, void (*action)(GlContext&, ObjectBuffer*)) {
  for (const ArrayRecord& record : arrays.ArrayRecords) {
    if (record.objectBuffer) action(ctx, record.objectBuffer);
  }
  if (arrays.IndexArray.objectBuffer) action(ctx, arrays.IndexArray.objectBuffer);
}

// A generic slot belongs to a variant for as long as that variant's array is enabled, which a pop does not change.
// So its record comes back only when the slot still serves the same variant.
void KeepReassignedGenericSlots(ClientArrayState& saved, ClientArrayState& live) {
  // A slot counts as unchanged only if it is enabled on both sides with the same variant.
  const uint32_t enabledInBoth = saved.EnabledGenericArrays & live.EnabledGenericArrays;
  for (uint32_t index = 0; index < kGenericArraySlots; ++index) {
    ArrayRecord& savedRecord = saved.ArrayRecords[kGenericArray + index];
    ArrayRecord& liveRecord = live.ArrayRecords[kGenericArray + index];
    if (!HasBit(enabledInBoth, index) || savedRecord.variantId != liveRecord.variantId) {
      // Swaps ahead of the full swap in RestoreArrays, which undoes this one: the live record ends
      // up live again and the saved one stays in the entry, where its buffer is dropped.
      std::swap(savedRecord, liveRecord);
    }
  }
  saved.EnabledGenericArrays = live.EnabledGenericArrays;
}

void RestoreArrays(GlContext& ctx, ClientAttribEntry& entry) {
  ClientArrayState& live = *ctx.arrays;
  KeepReassignedGenericSlots(entry.arrays, live);
  // The entry now holds the displaced arrays with their references, which the next line drops. The
  // references taken at the push pass to the live state.
  std::swap(live, entry.arrays);
  ForEachBuffer(ctx, entry.arrays, CoreDropArrayBuffer);
  CoreRefreshArrayAddresses(ctx);

  // The server pop leaves this bit alone, so it is restored here.
  ctx.vertexEnables->flags.Set(VertexEnable::kWeightArray, entry.weightArrayEnabled);
  live.ArrayFlags |= ARRAY_FLAG_LOCKED_STALE;
  ctx.arrays->VertexFormatChanged = ctx.arrays->ArrayLayoutChanged = true;
  CoreMarkDirty(ctx, DirtyBitA::kArrays);
}

void CorePushClientAttrib(GLbitfield mask) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  ClientAttribEntry* entry = Push(ctx.attribStacks->client);
  if (!entry) return;

  entry->mask = mask;
  if (mask & GL_CLIENT_PIXEL_STORE_BIT) {
    entry->pack = ctx.pixel->pack;
    entry->unpack = ctx.pixel->unpack;
  }
  if (mask & GL_CLIENT_VERTEX_ARRAY_BIT) {
    entry->arrays = *ctx.arrays;
    entry->weightArrayEnabled = ctx.vertexEnables->Has(VertexEnable::kWeightArray);
    // The copy above duplicated the buffer pointers, so each needs a reference of its own.
    ForEachBuffer(ctx, entry->arrays, CoreRetainArrayBuffer);
  }
}

void CorePopClientAttrib() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  ClientAttribEntry* entry = Pop(ctx.attribStacks->client);
  if (!entry) return;

  if (entry->mask & GL_CLIENT_PIXEL_STORE_BIT) {
    ctx.pixel->pack = entry->pack;
    ctx.pixel->unpack = entry->unpack;
  }
  if (entry->mask & GL_CLIENT_VERTEX_ARRAY_BIT) RestoreArrays(ctx, *entry);
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

}  // namespace

bool CoreCopyContextState(GlContext& destination, GlContext& source, GLbitfield mask) {
  const std::unique_ptr<AttribEntry, decltype(&CoreDeleteAttribEntry)> entry(CoreNewAttribEntry(),
                                                                             CoreDeleteAttribEntry);
  if (!entry) return false;
  // The multisample group is left out even if asked for. A failed allocation returns before this,
  // with the destination untouched.
  CoreSaveAttribs(source, mask & ~GL_MULTISAMPLE_BIT, *entry);
  CoreRestoreAttribs(destination, *entry);
  return true;
}

void CoreFreeAttribStack(GlContext& ctx) {
  auto& client = ctx.attribStacks->client;
  // Only entries below the depth still own buffer references; those above it gave theirs up when
  // popped. This must come before Free, which deletes the entries.
  for (const ClientAttribEntry* entry : std::span(client.entries).first(client.depth)) {
    if (entry->mask & GL_CLIENT_VERTEX_ARRAY_BIT) ForEachBuffer(ctx, entry->arrays, CoreDropArrayBuffer);
  }
  Free(client);
  Free(ctx.attribStacks->server);
}

void InstallAttribStackEntries(DispatchTable& table) {
  table.glPushAttrib = CorePushAttrib;
  table.glPopAttrib = CorePopAttrib;
  table.glPushClientAttrib = CorePushClientAttrib;
  table.glPopClientAttrib = CorePopClientAttrib;
}

}  // namespace zrv::gl
