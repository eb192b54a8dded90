// The kinds of buffer that a descriptor can be set up as, and how those in video memory get their blocks.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/qbx.h"
#include "opengl/kernel/drawable/drawable_buffer.h"

namespace zrv::gl {

struct Drawable;
struct KifDevice;

// These start the descriptor afresh and allocate nothing.
void SetUpWindowBuffer(DrawableBuffer& buffer, Drawable& drawable, bool onSecondDisplay);
void SetUpColourBuffer(DrawableBuffer& buffer, const Drawable& drawable, int32_t bits, bool isPrivate);
void SetUpDepthBuffer(DrawableBuffer& buffer, int32_t bits, bool isPrivate);
void SetUpSharedStencil(DrawableBuffer& stencil, DrawableBuffer& depth);
void SetUpSystemBuffer(DrawableBuffer& buffer, int32_t bits);
void SetUpOverlayBuffer(DrawableBuffer& buffer);

// Turns a video-memory descriptor without a block into a system-memory one for the same pixels.
void FallBackToSystemMemory(DrawableBuffer& buffer);
// Clears what the descriptor knows of its memory, without freeing any.
void ForgetMemory(DrawableBuffer& buffer);
void KifCopyFromSharedPartner(DrawableBuffer& stencil);
// Moves the buffer to that offset in its block.
void SetBlockOffset(const Drawable& drawable, DrawableBuffer& buffer, uint32_t offset);

BufferAllocation KifAllocateColourBuffer(DrawableBuffer& buffer, Drawable& drawable, int32_t width, int32_t height,
                                         uint32_t bit);
BufferAllocation KifAllocateDepthBuffer(DrawableBuffer& buffer, Drawable& drawable, int32_t width, int32_t height,
                                        uint32_t bit);
// The Allocate of a buffer that has fallen back to system memory: it tries video memory again.
BufferAllocation KifReallocateBuffer(DrawableBuffer& buffer, Drawable& drawable, int32_t width, int32_t height,
                                     uint32_t bit);

// These narrow their request for as long as the driver's answer says how.
QbxStatus KifRequestColourBlock(const DrawableBuffer& buffer, Drawable& drawable, SIZE size, uint32_t bit,
                                BlockReply& block);
QbxStatus KifRequestDepthBlock(const DrawableBuffer& buffer, Drawable& drawable, SIZE size, BlockReply& block);

// Sends the device's escapes to the second display for a scope, if the buffer is that display's screen.
class [[nodiscard]] DisplayScope {
 public:
  DisplayScope(KifDevice& device, const DrawableBuffer& buffer);
  DisplayScope(const DisplayScope&) = delete;
  DisplayScope& operator=(const DisplayScope&) = delete;
  ~DisplayScope();

 private:
  KifDevice& device_;
  HDC substitute_;
};

}  // namespace zrv::gl
