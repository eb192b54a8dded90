// Setting up, sizing and freeing the buffers of a drawable.
#pragma once

#include <windows.h>

#include "opengl/kernel/drawable/drawable_buffer.h"

namespace zrv::gl {

struct Drawable;
struct SupersampleScale;

bool KifOpenDrawableHeap(Drawable& drawable);
void KifCloseDrawableHeap(Drawable& drawable);

// Chooses the procedures, and the kind of every buffer, from the drawable's format and mode fields. It allocates
// nothing; buffers that have memory must be freed first.
void KifInstallDrawableProcs(Drawable& drawable);
void KifSetupDrawableBuffers(Drawable& drawable);

// Gives every buffer of the current set memory for that size.
[[nodiscard]] bool KifResizeDrawableBuffers(Drawable& drawable, int32_t width, int32_t height);
void KifFreeDrawableBuffers(Drawable& drawable);

// Makes the offscreen front buffer exist, for a context that is about to draw or read it. Answers kFailed also when
// there was nothing to do.
BufferAllocation KifAllocBackBuffer(Drawable& drawable);
void KifReleaseOnDemandBackBuffer(Drawable& drawable);
BufferAllocation KifAllocAccumBuffer(Drawable& drawable);

// After a display change: takes over the blocks' new addresses and replaces those that are gone.
void KifRefreshBufferSurface(DrawableBuffer& buffer, Drawable& drawable);
void KifRefreshBufferSurfaces(Drawable& drawable);

enum class SupersampleDirection { kFrom, kTo };

POINT KifMapToSupersampleCoords(const Drawable& drawable, POINT point, SupersampleDirection direction,
                                SupersampleScale scale);
// The size of the colour buffers of a drawable of that size.
SIZE KifScaleToSupersample(const Drawable& drawable, int32_t width, int32_t height);

// Makes every context on the drawable emit its render target again: the calling thread's at its next validation, the
// others when they next look at the drawable.
void KifInvalidateRenderTargets(Drawable& drawable);

// The buffer of one SW_ACCESS_* bit, or null when the format has none.
DrawableBuffer* BufferForBit(Drawable& drawable, uint32_t bit);

}  // namespace zrv::gl
