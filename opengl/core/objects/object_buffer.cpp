/*
 * Implements object buffers that contexts can share: a call finds its buffer by name in the
 * group's table and works on it under the group's lock word. Calls that change the table or may
 * flush take the hardware lock first and then the writer side; queries and unmapping take the
 * reader side alone. The table and the arrays hold references, so a freed name disappears at once
 * while the block lives until the last reference is dropped. Creation and updates also write the
 * shadow, if there is one, and mapping either gives it up or leaves it to be refreshed at
 * unmapping.
 */
#include "opengl/core/objects/object_buffer.h"

#include <cstring>

#include "common/numeric.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/objects/buffer_group.h"
#include "opengl/core/objects/buffer_reference.h"
#include "opengl/core/objects/entries.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/object_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/submission_settings.h"

namespace zrv::gl {
namespace {

// Requested sizes are rounded up to this: 5000 bytes become 8192. The largest GLsizei becomes
// 2147483648, which still fits in uint32_t.
constexpr uint32_t kBlockGranularity = 4096;
// Neither one buffer, nor all of a group's local ones together, may take more than this share of the adapter's memory.
constexpr uint32_t kBudgetDivisor = 4;

ObjectBuffer& BufferOf(void* key) { return *static_cast<ObjectBuffer*>(key); }

// A buffer stays pinned for life, so it is never evicted.
constexpr VideoHeapDescriptor kObjectBufferHeap{
    .OnAllocated = [](GlContext&, void* key) { BufferOf(key).videoRecord->inUse = 1; },
    .Evict = nullptr,
    .FindRecord = [](void* key) { return BufferOf(key).videoRecord; },
    .Bind = [](void* key, VideoMemoryRecord* record) { BufferOf(key).videoRecord = record; },
};

void DestroyBuffer(GlContext& ctx, ObjectBuffer& buffer) {
  if (buffer.videoRecord) KifDestroyMemoryRecord(ctx, *buffer.videoRecord);
  IcdFree(buffer.shadow);
  IcdDelete(&buffer);
}

void SetMapped(ObjectBufferGroup& group, ObjectBuffer& buffer, bool mapped) {
  // Only a real change moves the count, so mapping twice adds 1 and unmapping twice subtracts 1.
  // The exchange is atomic because two contexts can unmap at once under the reader side.
  if (buffer.mapped.exchange(mapped) != mapped) group.mappedCount += mapped ? 1 : -1;
}

// The buffer leaves the group's counts at once, even if an array keeps its block alive.
// budgetedBytes gives back exactly what CreateBuffer added.
void CoreDeleteObjectBuffer(GlContext& ctx, ObjectBuffer& buffer) {
  ObjectBufferGroup& group = *ctx.objects->group;
  SetMapped(group, buffer, false);
  group.videoBytes -= buffer.budgetedBytes;
  CoreDropArrayBuffer(ctx, &buffer);
}

bool IsLost(GlContext& ctx, const ObjectBuffer& buffer) {
  return buffer.IsLocal() && KifIsVideoMemoryNotResident(ctx, *buffer.videoRecord);
}

// Recovery can begin inside a flush by a holder of the lock word, so these two leave the word alone. The hardware lock
// keeps the table still.
void CoreCheckObjectBuffer(GlContext& ctx, ObjectBuffer& buffer) { ctx.objects->group->lost |= IsLost(ctx, buffer); }

void CoreRestoreObjectBuffer(GlContext& ctx, ObjectBuffer& buffer) {
  if (IsLost(ctx, buffer)) KifRestoreVideoMemory(ctx, *buffer.videoRecord);
}

constexpr NamedObjectKind kObjectBufferKind{ForNamedObject<ObjectBuffer, CoreDeleteObjectBuffer>,
                                            ForNamedObject<ObjectBuffer, CoreCheckObjectBuffer>,
                                            ForNamedObject<ObjectBuffer, CoreRestoreObjectBuffer>};

ObjectBuffer* FindBuffer(const GlContext& ctx, GLuint name) {
  // No reference is taken, so the result holds only while the caller keeps the lock word.
  return static_cast<ObjectBuffer*>(CoreFindName(*ctx.objects->group->table, name));
}

// Runs `operation(buffer)` under one side of the group's lock word. A name that is no buffer's is GL_INVALID_VALUE.
template <typename Lock, typename Operation>
void WithBuffer(GlContext& ctx, GLuint name, Operation operation) {
  const Lock lock(ctx.objects->group->lockWord);
  ObjectBuffer* buffer = FindBuffer(ctx, name);
  buffer ? operation(*buffer) : IcdSetGlError(GL_INVALID_VALUE);
}

// For operations that change the table or may flush.
template <typename Operation>
void WithBufferExclusively(GlContext& ctx, GLuint name, Operation operation) {
  // Taking the locks in the other order could deadlock with a thread that has the hardware lock
  // and waits for the word.
  const HardwareLock hardware;
  hardware ? WithBuffer<WriterLock>(ctx, name, operation) : IcdSetGlError(GL_OUT_OF_MEMORY);
}

bool AllocateBlock(GlContext& ctx, ObjectBuffer& buffer, uint32_t size) {
  // With memorySize at 64 MiB the budget is 16 MiB. If local buffers already take 14 MiB, a block
  // of 4 MiB is refused local memory but may still be processorReadable, which is measured against
  // the budget by its own size alone.
  const uint32_t budget = ctx.drawable->adapter->memorySize / kBudgetDivisor;
  const AllowedMemory allowed{
      .local = ctx.submissionSettings->localBuffers && RangeFits(ctx.objects->group->videoBytes, size, budget),
      .processorReadable = ctx.submissionSettings->agpObjectBuffers && size <= budget};
  return (allowed.local || allowed.processorReadable) &&
         KifAllocVideoMemory(ctx, kObjectBufferHeap, size, allowed, &buffer);
}

bool GiveName(GlContext& ctx, ObjectBuffer& buffer) {
  NameTable& table = *ctx.objects->group->table;
  buffer.name = CoreReserveNames(table, 1);
  if (buffer.name == 0) return false;
  if (CoreBindName(ctx, table, buffer.name, &buffer)) return true;
  // The bind failed, so the table never took the buffer: this only frees the reserved name, and
  // the caller still has to destroy the buffer.
  CoreDeleteNameRange(ctx, table, buffer.name, 1);
  return false;
}

GLuint CreateBuffer(GlContext& ctx, uint32_t size, const void* contents, GLenum usage) {
  const HardwareLock hardware;
  if (!hardware) return 0;
  ObjectBufferGroup& group = *ctx.objects->group;
  const WriterLock lock(group.lockWord);

  ObjectBuffer* buffer = IcdNew<ObjectBuffer>();
  if (!buffer) return 0;
  if (!AllocateBlock(ctx, *buffer, AlignUp(size, kBlockGranularity)) || !GiveName(ctx, *buffer)) {
    DestroyBuffer(ctx, *buffer);
    return 0;
  }
  buffer->usage = usage;
  buffer->budgetedBytes = buffer->IsLocal() ? buffer->Size() : 0;
  group.videoBytes += buffer->budgetedBytes;

  // Failing to get a shadow does not fail the call: the pointer stays null and the loop skips it.
  if (ctx.objects->shadowObjectBuffers) buffer->shadow = static_cast<std::byte*>(IcdAlloc(buffer->Size()));
  // The name is already bound, but the writer side hides the buffer from other contexts until it
  // is filled.
  for (std::byte* copy : {buffer->CpuAddress(), buffer->shadow}) {
    if (copy && contents) ctx.procs->CopyMemoryBlock(copy, contents, size);
  }
  return buffer->name;
}

GLuint CoreNewObjectBufferZRV(GLsizei size, const void* contents, GLenum usage) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return 0;
  const bool knownUsage = usage == GL_STATIC_ZRV || usage == GL_DYNAMIC_ZRV;
  const GLuint name = knownUsage && size >= 0 ? CreateBuffer(ctx, size, contents, usage) : 0;
  // Usage is judged before size, so an unknown usage with size -1 reports GL_INVALID_ENUM.
  if (name == 0) IcdSetGlError(!knownUsage ? GL_INVALID_ENUM : size < 0 ? GL_INVALID_VALUE : GL_OUT_OF_MEMORY);
  return name;
}

GLboolean CoreIsObjectBufferZRV(GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return GL_FALSE;
  const ReaderLock lock(ctx.objects->group->lockWord);
  return FindBuffer(ctx, name) != nullptr;
}

void CoreUpdateObjectBufferZRV(GLuint name, GLuint offset, GLsizei size, const void* contents, GLenum preserve) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx) || name == 0 || size == 0) return;
  if (preserve != GL_PRESERVE_ZRV && preserve != GL_DISCARD_ZRV) return IcdSetGlError(GL_INVALID_ENUM);

  WithBufferExclusively(ctx, name, [&](ObjectBuffer& buffer) {
    // A buffer without a block has Size() 0, which no nonzero size fits, so the update below has
    // an address to write to. In a block of 8192 bytes, offset 8000 leaves room for 192.
    if (size < 0 || !contents || !RangeFits(offset, size, buffer.Size())) return IcdSetGlError(GL_INVALID_VALUE);
    const auto update =
        ctx.layerTextures->UpdateObjectBuffer ? ctx.layerTextures->UpdateObjectBuffer : CoreUpdateObjectBufferGeneric;
    update(ctx, buffer, contents, size, offset);
    if (buffer.shadow) ctx.procs->CopyMemoryBlock(buffer.shadow + offset, contents, size);
    ctx.arrays->ArrayFlags |= ARRAY_FLAG_LOCKED_STALE;
  });
}

// The size reported is that of the rounded block, not the one the application asked for. On an
// error *result is left unwritten.
template <typename T>
void CoreGetObjectBuffer(GLuint name, GLenum property, T* result) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  WithBuffer<ReaderLock>(ctx, name, [&](const ObjectBuffer& buffer) {
    switch (property) {
      case GL_OBJECT_BUFFER_SIZE_ZRV: *result = static_cast<T>(buffer.Size()); break;
      case GL_OBJECT_BUFFER_USAGE_ZRV: *result = static_cast<T>(buffer.usage); break;
      default: IcdSetGlError(GL_INVALID_ENUM);
    }
  });
}

void CoreFreeObjectBufferZRV(GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  WithBufferExclusively(ctx, name,
                        [&](ObjectBuffer&) { CoreDeleteNameRange(ctx, *ctx.objects->group->table, name, 1); });
}

// A shadow cannot follow what the application writes through a mapping. It is kept only while an array of another
// context may point into it, and then catches up at each unmapping.
void GiveUpShadow(GlContext& ctx, ObjectBuffer& buffer) {
  ctx.objects->shadowObjectBuffers = false;
  const bool othersMayRead = ctx.objects->group->refCount > 1 && buffer.IsHeldByArray();
  if (!othersMayRead) IcdFree(std::exchange(buffer.shadow, nullptr));
  // Arrays of this context may still point into the freed shadow, so their addresses must be
  // renewed.
  CoreRefreshArrayAddresses(ctx);
}

void* CoreMapObjectBufferZRV(GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return nullptr;
  void* address = nullptr;
  WithBufferExclusively(ctx, name, [&](ObjectBuffer& buffer) {
    // Commands of this context that use the block are sent before the wait, which could otherwise
    // wait for work the device never received.
    if (buffer.videoRecord && KifHasPendingFence(*buffer.videoRecord, &ctx)) ctx.procs->FlushContext(ctx);
    KifWaitVideoMemoryIdle(ctx, buffer.videoRecord);
    SetMapped(*ctx.objects->group, buffer, true);
    if (ctx.objects->shadowObjectBuffers || buffer.shadow) GiveUpShadow(ctx, buffer);
    address = buffer.CpuAddress();
  });
  return address;
}

void CoreUnmapObjectBufferZRV(GLuint name) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  WithBuffer<ReaderLock>(ctx, name, [&](ObjectBuffer& buffer) {
    // Must precede SetMapped, which clears the flag tested here. A buffer that was not mapped
    // needs no copy, since creation and updates keep its shadow current.
    if (buffer.mapped && buffer.shadow && buffer.HasBlock())
      std::memcpy(buffer.shadow, buffer.CpuAddress(), buffer.Size());
    SetMapped(*ctx.objects->group, buffer, false);
    ctx.arrays->ArrayFlags |= ARRAY_FLAG_LOCKED_STALE;
  });
}

// True when that was the group's last context.
bool LeaveGroup(ObjectBufferGroup& group) {
  // The lock ends with this function, because the caller may then delete the group that contains
  // the lock word.
  const WriterLock lock(group.lockWord);
  return --group.refCount == 0;
}

}  // namespace

void CoreRetainArrayBuffer(GlContext&, ObjectBuffer* buffer) {
  if (buffer) buffer->Retain();
}

void CoreDropArrayBuffer(GlContext& ctx, ObjectBuffer* buffer) {
  if (buffer && buffer->Drop()) DestroyBuffer(ctx, *buffer);
}

bool CoreInitObjectBuffers(GlContext& ctx) {
  ObjectBufferGroup* group = ctx.objects->group = IcdNew<ObjectBufferGroup>();
  if (group) group->table = CoreCreateNameTable(kObjectBufferKind);
  // If the table fails, the group stays in ctx with a null table, which CoreReleaseObjectBuffers
  // and CoreRecoverObjectBuffers both accept.
  return group && group->table;
}

void CoreReleaseObjectBuffers(GlContext& ctx) {
  ObjectBufferGroup* group = ctx.objects->group;
  if (!group) return;
  const HardwareLock hardware(ctx.device->IsOpen());
  if (LeaveGroup(*group)) {
    // ctx.objects->group must still be set here, since deleting a buffer adjusts the group's
    // counts through it.
    CoreDestroyNameTable(ctx, group->table);
    IcdDelete(group);
  }
  ctx.objects->group = nullptr;
}

void CoreShareObjectBuffers(GlContext& ctx, GlContext& source) {
  ObjectBufferGroup* group = source.objects->group;
  if (group == ctx.objects->group) return;
  const HardwareLock hardware(ctx.device->IsOpen());
  CoreDetachArraysFromBuffers(ctx);
  // The old group is left before the new lock word is taken, so this function never holds both
  // words at once.
  CoreReleaseObjectBuffers(ctx);

  const WriterLock lock(group->lockWord);
  ++group->refCount;
  ctx.objects->group = group;
}

void CoreRecoverObjectBuffers(GlContext& ctx) {
  ObjectBufferGroup* group = ctx.objects->group;
  if (!group || !group->table) return;
  // The check only ever sets this flag, so it is cleared first. One lost block is enough to start
  // the second pass, which tests each buffer again and restores just the lost ones.
  group->lost = false;
  CoreCheckNamedObjects(ctx, *group->table);
  if (group->lost) CoreRestoreNamedObjects(ctx, *group->table);
  CoreRefreshArrayAddresses(ctx);
}

// Makes no range check of its own and relies on the caller's.
void CoreUpdateObjectBufferGeneric(GlContext& ctx, ObjectBuffer& buffer, const void* source, uint32_t size,
                                   uint32_t offset) {
  if (ctx.generation != 4) CallIfSet(ctx.procs->FlushForCpuAccess, ctx);
  ctx.procs->CopyMemoryBlock(buffer.CpuAddress() + offset, source, size);
}

void InstallObjectBufferEntries(DispatchTable& table) {
  table.glNewObjectBufferZRV = CoreNewObjectBufferZRV;
  table.glIsObjectBufferZRV = CoreIsObjectBufferZRV;
  table.glUpdateObjectBufferZRV = CoreUpdateObjectBufferZRV;
  // The type of each table field picks the template's T, one for this entry and another for the
  // next.
  table.glGetObjectBufferfvZRV = CoreGetObjectBuffer;
  table.glGetObjectBufferivZRV = CoreGetObjectBuffer;
  table.glFreeObjectBufferZRV = CoreFreeObjectBufferZRV;
  table.glMapObjectBufferZRV = CoreMapObjectBufferZRV;
  table.glUnmapObjectBufferZRV = CoreUnmapObjectBufferZRV;
}

}  // namespace zrv::gl
