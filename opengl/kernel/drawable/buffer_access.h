// Beginning and ending the processor's access to a drawable's buffers.
#pragma once

#include <cstdint>

#include "opengl/state/buffer_access.h"

namespace zrv::gl {

// Begins access to the drawable: takes the hardware lock, which the caller gives back with KifReleaseHardwareLock, and
// lets the context catch up with what has happened to the window. False, without the lock, when it cannot be had.
[[nodiscard]] bool KifApplyDrawableChanges(Drawable& drawable, GlContext& ctx);

// The hardware lock is held from a begin to its end.
void KifBeginBufferAccess(GlContext& ctx, uint32_t mask);
void KifEndBufferAccess(GlContext& ctx, uint32_t mask);
void KifBeginDrawBufferAccess(GlContext& ctx);
void KifEndDrawBufferAccess(GlContext& ctx);

// The Fill procedure of video-memory buffers. It writes into the current context's command buffer.
void KifFillBufferRect(DrawableBuffer& buffer, Drawable& drawable, uint32_t value, int32_t x, int32_t y, int32_t width,
                       int32_t height);

}  // namespace zrv::gl
