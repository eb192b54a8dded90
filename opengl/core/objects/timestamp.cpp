// Timestamps: handles through which an application waits for the work that it has issued so far.
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/objects/entries.h"
#include "opengl/core/objects/name_table.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/fence.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/state/device.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/named_object.h"
#include "opengl/state/object_state.h"

namespace zrv::gl {
namespace {

struct TimestampRecord : NamedObject {
  FenceRecord* fence = nullptr;  // from the last send until it is waited for
};

// Returns at once if nothing was sent since the last wait. The exchange empties the field as the
// reference is given up, so no fence is released twice; without the lock, the fence stays for a
// later attempt.
void WaitForFence(GlContext& ctx, TimestampRecord& timestamp) {
  if (!timestamp.fence) return;
  if (const HardwareLock lock; lock) KifWaitFenceAndRelease(*ctx.device, std::exchange(timestamp.fence, nullptr));
}

void DeleteTimestamp(GlContext& ctx, TimestampRecord& timestamp) {
  // Deleting therefore blocks until the work that was last sent is done.
  WaitForFence(ctx, timestamp);
  IcdDelete(&timestamp);
}

constexpr NamedObjectKind kTimestampKind{ForNamedObject<TimestampRecord, DeleteTimestamp>};

// Null with the error recorded.
TimestampRecord* FindTimestamp(GlContext& ctx, GLuint handle) {
  if (RefusedInsidePrimitive(ctx)) return nullptr;
  NamedObject* timestamp = ctx.objects->timestamps ? CoreFindName(*ctx.objects->timestamps, handle) : nullptr;
  if (!timestamp) IcdSetGlError(GL_INVALID_VALUE);
  // The cast holds because only TimestampRecord objects are bound in this table.
  return static_cast<TimestampRecord*>(timestamp);
}

// Writes a handle only after the name is bound, and zero for any failure to get the table, the
// record or the name. Inside a primitive the caller's variable is left untouched.
void CoreNewTimestampZRV(GLuint* handle) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  NameTable*& table = ctx.objects->timestamps;
  if (!table) table = CoreCreateNameTable(kTimestampKind);

  Owned<TimestampRecord> timestamp = MakeOwned<TimestampRecord>();
  const GLuint name = table && timestamp ? CoreReserveNames(*table, 1) : 0;
  const bool bound = name != 0 && CoreBindName(ctx, *table, name, timestamp.get());
  *handle = bound ? name : 0;
  if (!bound) return IcdSetGlError(GL_OUT_OF_MEMORY);
  // The table owns the record from here on; the early return above leaves it to the local owner.
  std::ignore = timestamp.release();
}

void CoreSendTimestampZRV(GLuint handle) {
  GlContext& ctx = CurrentContext();
  TimestampRecord* timestamp = FindTimestamp(ctx, handle);
  if (!timestamp) return;
  const HardwareLock lock;
  FenceRecord* fence = lock ? KifCurrentFence(ctx) : nullptr;
  if (!fence) return IcdSetGlError(GL_OUT_OF_MEMORY);

  // Retained before the old one is released, because two sends may meet the same fence, whose last
  // reference could otherwise go in between. The timestamp must also hold its reference before the
  // flush.
  KifRetainFence(fence);
  KifReleaseFence(std::exchange(timestamp->fence, fence));
  KifFlushCommandBuffer(ctx);
}

void CoreWaitTimestampZRV(GLuint handle) {
  GlContext& ctx = CurrentContext();
  if (TimestampRecord* timestamp = FindTimestamp(ctx, handle)) WaitForFence(ctx, *timestamp);
}

void CoreDeleteTimestampZRV(GLuint handle) {
  GlContext& ctx = CurrentContext();
  // The lookup serves for its checks and its error. The table then reaches DeleteTimestamp through
  // the kind that it was made with.
  if (FindTimestamp(ctx, handle)) CoreDeleteNameRange(ctx, *ctx.objects->timestamps, handle, 1);
}

}  // namespace

void InstallTimestampEntries(DispatchTable& table) {
  table.glNewTimestampZRV = CoreNewTimestampZRV;
  table.glSendTimestampZRV = CoreSendTimestampZRV;
  table.glWaitTimestampZRV = CoreWaitTimestampZRV;
  table.glDeleteTimestampZRV = CoreDeleteTimestampZRV;
}

}  // namespace zrv::gl
