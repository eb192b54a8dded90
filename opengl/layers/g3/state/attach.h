// What the front end calls to give a context and a drawable the third-generation layer, and the command-buffer and
// submission procedures that the layer installs at attach.
#pragma once

#include <cstddef>

#include "common/qbx.h"

namespace zrv::gl {

struct DirectRingRequest;
struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct KifDevice;

size_t G3GetContextSize();
size_t G3GetTextureDataSize();
// False when the layer's records cannot be had; the context is then not made.
bool G3AttachContext(GlContext& ctx);
void G3InitDrawable(Drawable& drawable);

// The slots of the same names.
void G3DiscardCaches(GlContext& ctx);
void G3DestroyContext(GlContext& ctx);
void G3AllocateCommandBuffer(GlContext& ctx);
void G3RefreshCommandBuffer(GlContext& ctx);
void G3EmitPerDrawState(GlContext& ctx);

// Writes the ring words that run a submitted buffer once for every four clip rectangles of the window, then a fence.
// Anything but KIF_STATUS_OK means nothing was written, and the buffer goes to the kernel driver instead.
QbxStatus G3MemoryBlitCallback(KifDevice& device, DirectRingRequest& request);

// One-shot flushes of the drawable's colour and depth caches; false when no buffer could be had or it was refused.
bool G3SubmitColorCacheFlush(Drawable& drawable);
bool G3SubmitDepthCacheFlush(Drawable& drawable, const DrawableBuffer& depth);
// Gives back the drawable's use of the process's cache of fixed-function programs.
void G3ReleaseDrawableCaches(Drawable& drawable);

}  // namespace zrv::gl
