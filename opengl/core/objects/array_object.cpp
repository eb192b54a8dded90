/*
 * Places vertex arrays in object buffers and keeps their addresses right while those buffers move,
 * lose their memory or are let go. A BufferPlace finds the buffer by name, checks the offset and
 * holds a reference until it goes out of scope; CoreArrayObjectZRV hands its location to
 * CoreSetArray. The location keeps buffer and offset, from which CoreRefreshArrayAddresses works
 * out both addresses again. Detach undoes this: it empties the location, drops the reference and
 * marks the arrays dirty.
 */
#include "opengl/core/objects/array_object.h"

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/buffer_group.h"
#include "opengl/core/objects/buffer_reference.h"
#include "opengl/core/objects/entries.h"
#include "opengl/core/objects/object_buffer.h"
#include "opengl/core/vertex/array_pointers.h"
#include "opengl/core/vertex/element_entries.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/object_state.h"

namespace zrv::gl {
namespace {

// True when the array has moved.
bool PointIntoBuffer(ArrayLocation& array, bool preferShadow) {
  const ObjectBuffer& buffer = *array.objectBuffer;
  // The shadow serves only the processor's pointer; the device address below comes from the buffer
  // itself in either case.
  const std::byte* base = preferShadow && buffer.shadow ? buffer.shadow : buffer.CpuAddress();
  const bool forProcessor = StoreIfChanged(array.pointer, base + array.objectOffset);
  const bool forCard = StoreIfChanged(array.deviceAddress, buffer.DeviceAddress() + array.objectOffset);
  // Both stores are done before this test, because || on the calls themselves would skip the
  // device address whenever the pointer had changed.
  return forProcessor || forCard;
}

void MarkArraysMoved(GlContext& ctx) {
  ctx.arrays->VertexFormatChanged = ctx.arrays->ArrayLayoutChanged = true;
  CoreMarkDirty(ctx, DirtyBitA::kArrays);
}

// Even if the array is enabled again, it has nothing to read until it is given a new source.
void Detach(GlContext& ctx, uint32_t slot) {
  VertexArrayState& arrays = *ctx.arrays;
  ArrayRecord& array = arrays.ArrayRecords[slot];
  // Only the ArrayLocation part of the record is emptied. The buffer is taken out before its
  // reference is dropped, so that the record does not name a buffer it no longer holds.
  CoreDropArrayBuffer(ctx, std::exchange<ArrayLocation>(array, {}).objectBuffer);
  array.emitProc = CoreNoOpArrayProc;
  array.fetchProc = nullptr;
  if (slot < kGenericArray) {
    arrays.EnabledArrays &= ~ArrayBit(slot);
    arrays.ObjectSourcedArrays &= ~ArrayBit(slot);
  }
  MarkArraysMoved(ctx);
}

void CoreArrayObjectZRV(GLenum array, GLint size, GLenum type, GLsizei stride, GLuint buffer, GLuint offset) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (buffer == 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (!CoreCheckStrideAndTypeRange({size, type, stride})) return;

  const BufferPlace place(ctx, buffer, offset);
  if (!place) return;
  // No other thread's hardware operation may be under way while the array changes.
  KifLockBarrier();
  ArrayLocation location = place.Location();
  // BufferPlace has filled in the buffer's own address, so the vertex array is pointed again, at
  // the shadow if there is one. CoreRefreshArrayAddresses has to choose alike, or its next run
  // would take the difference for a move.
  if (array == GL_VERTEX_ARRAY) PointIntoBuffer(location, ctx.objects->shadowObjectBuffers);
  CoreSetArray(ctx, array, {size, type, stride}, location);
}

template <typename T>
void CoreGetArrayObject(GLenum array, GLenum property, T* result) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  const ArrayLocation* location = CoreFindArray(ctx, array);
  if (!location || !IsArrayObjectProperty(property)) return IcdSetGlError(GL_INVALID_ENUM);
  *result = static_cast<T>(CoreArrayObjectProperty(*location, property));
}

}  // namespace

BufferPlace::BufferPlace(GlContext& ctx, GLuint buffer, GLuint offset) : ctx_(ctx) {
  ObjectBufferGroup& group = *ctx.objects->group;
  const ReaderLock lock(group.lockWord);
  location_ = {.objectOffset = offset, .objectBuffer = CoreLookupName<ObjectBuffer>(*group.table, buffer)};
  // An offset equal to the size passes: with 64 bytes, 64 is accepted and 65 is not. The null test
  // comes first because Size() reads the buffer.
  valid_ = location_.objectBuffer && offset <= location_.objectBuffer->Size();
  if (valid_) {
    PointIntoBuffer(location_, /*preferShadow=*/false);
  } else {
    IcdSetGlError(GL_INVALID_VALUE);
  }
}

// Runs after a refused offset too, since location_ then still names the buffer that was found.
BufferPlace::~BufferPlace() { CoreDropArrayBuffer(ctx_, location_.objectBuffer); }

GLuint CoreArrayObjectProperty(const ArrayLocation& array, GLenum property) {
  if (!array.objectBuffer) return 0;
  // Any property but the buffer yields the offset, so callers check with IsArrayObjectProperty
  // first.
  return property == GL_ARRAY_OBJECT_BUFFER_ZRV ? array.objectBuffer->name : array.objectOffset;
}

void CoreRefreshArrayAddresses(GlContext& ctx) {
  for (uint32_t slot = 0; slot < kArraySlots; ++slot) {
    ArrayRecord& array = ctx.arrays->ArrayRecords[slot];
    if (!array.objectBuffer) continue;
    const bool isPosition = slot < kVertexArray + kVertexStreamSlots;
    if (!array.objectBuffer->HasBlock()) {
      Detach(ctx, slot);
    } else if (PointIntoBuffer(array, isPosition && ctx.objects->shadowObjectBuffers)) {
      MarkArraysMoved(ctx);
    }
  }
}

void CoreDetachArraysFromBuffers(GlContext& ctx) {
  for (uint32_t slot = 0; slot < kArraySlots; ++slot) {
    if (ctx.arrays->ArrayRecords[slot].objectBuffer) Detach(ctx, slot);
  }
  ArrayLocation& indices = ctx.arrays->IndexArray;
  if (indices.objectBuffer) CoreDropArrayBuffer(ctx, std::exchange(indices, {}).objectBuffer);
}

bool CoreDrawsFromMappedBuffer(const GlContext& ctx) {
  if (ctx.objects->group->mappedCount.load(std::memory_order_relaxed) == 0) return false;
  const VertexArrayState& arrays = *ctx.arrays;
  // One mask for all the slots: the bits of the generic arrays move up by kGenericArray, and are
  // widened first so that the shift is done in 64 bits.
  const uint64_t enabled = arrays.EnabledArrays | uint64_t{arrays.EnabledGenericArrays} << kGenericArray;
  for (uint32_t slot = 0; slot < kArraySlots; ++slot) {
    const ObjectBuffer* buffer = arrays.ArrayRecords[slot].objectBuffer;
    if ((enabled >> slot & 1) && buffer && buffer->mapped) return true;
  }
  return false;
}

void InstallArrayObjectEntries(DispatchTable& table) {
  table.glArrayObjectZRV = CoreArrayObjectZRV;
  table.glGetArrayObjectfvZRV = CoreGetArrayObject;
  table.glGetArrayObjectivZRV = CoreGetArrayObject;
}

}  // namespace zrv::gl
