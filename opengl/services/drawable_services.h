// The drawable services: the process's list of drawables, how a drawable follows its window and the display and has
// its lost buffers repaired, the copies between its buffers, its swaps, and how a context follows its drawable.
#pragma once

#include <windows.h>

#include <cstdint>

namespace zrv::gl {

struct DesktopShape;
struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct Rect;
struct SurfaceDescription;

// DrvSetPixelFormat creates a drawable. Its window or pbuffer holds one reference, and so does each context on it.
void IcdReleaseDrawable(Drawable& drawable);

// The caller of these holds the hardware lock. They take no reference.
Drawable* IcdFindDrawable(HDC dc);
Drawable* IcdFindWindowDrawable(HWND window);
Drawable* IcdFirstDrawable();
void IcdHandleWindowDestroyed(Drawable& drawable);
void IcdDestroyAllDrawables();
// Puts a drawable that has been set up into the list.
void IcdListDrawable(Drawable& drawable);
// Takes the drawable out of the list, if it is in it, and frees it with all that it holds, whatever its references.
void IcdDestroyDrawable(Drawable& drawable);

// Reads the window's origin, size and visible region, and notes whether it has moved or been resized.
// IcdResizeDrawable must follow before anything is drawn.
void IcdUpdateDrawableGeometry(Drawable& drawable);
// Makes the buffers follow the geometry. Answers whether their size changed.
bool IcdResizeDrawable(Drawable& drawable);
// Both of the above, and tells the contexts.
void IcdHandleWindowChange(Drawable& drawable);
// Has the contexts look at the window before they next touch its buffers.
void IcdNoteWindowChange(Drawable& drawable);
void IcdRefreshAllDrawables();  // The same for all.
void IcdMoveDrawableBuffers(Drawable& drawable, int x, int y);
void IcdCheckSingleMonitor(Drawable& drawable);
// Sets bits of pendingChanges in the handle record of every context on the drawable.
void IcdMarkContexts(Drawable& drawable, uint32_t changes);
// What a context does about those bits.
void IcdApplyResize(GlContext& ctx);
void IcdApplyMove(GlContext& ctx);
void IcdBindDrawableBuffers(GlContext& ctx);
void IcdUnbindDrawableBuffers(GlContext& ctx);
// Runs the release procedure of every software buffer record.
void IcdFreeBufferRecords(GlContext& ctx);
// Brings the drawable up to date with its window and the display, and the context with the drawable.
void IcdFollowDrawable(GlContext& ctx);

DesktopShape IcdQueryDesktopShape();

// Answers whether a buffer has been lost.
bool IcdRevalidateDrawableBuffers(Drawable& drawable);
void IcdRecoverDrawable(Drawable& drawable);
// Answers whether the display had changed, and the drawable has been rebuilt.
bool IcdHandleDisplayChange(Drawable& drawable);
void IcdEvictContextsVideoMemory(Drawable& drawable);
// Keeps a copy of the back buffer while its memory may be taken. Answers whether the copy was made.
bool IcdSaveDrawableMemory(Drawable& drawable);
// Puts a saved copy back into the back buffer and frees it; nothing when none is kept, and nothing yet while the back
// buffer has no block.
void IcdRestoreDrawableMemory(Drawable& drawable);
// Frees a saved copy without putting it back. Answers what it is given, for the caller to pass on.
bool IcdDiscardDrawableMemory(bool result, Drawable& drawable);

SurfaceDescription IcdDescribeBuffer(const Drawable& drawable, const DrawableBuffer& buffer);
enum class ResolveDirection { kIntoResolveBuffer = 0, kFromResolveBuffer = 1 };
// Copies between a supersampled buffer and the resolve buffer; without a rectangle, all of it.
void IcdCopyBufferRect(Drawable& drawable, DrawableBuffer& buffer, const Rect* rect, ResolveDirection direction);
// Copies with the processor. The rectangles are in window coordinates.
bool IcdCopySurfaceRect(Drawable& drawable, DrawableBuffer& source, const Rect& sourceRect, DrawableBuffer& destination,
                        const Rect& destinationRect);

// The calling thread's context, if it draws into the drawable.
GlContext* IcdCurrentContextOn(const Drawable& drawable);
bool IcdSwapDrawable(Drawable& drawable);
void IcdSwapAllDrawables();
// Brings the offscreen front buffer up to date before the processor draws into it.
void IcdSyncFrontBuffer(Drawable& drawable);
// Shows what has been drawn into the offscreen front buffer.
void IcdPresentFrontBuffer(Drawable& drawable);

// Waits until the engine has executed everything that the context has submitted.
void IcdWaitForIdle(GlContext& ctx);
void IcdWaitForDrawable(Drawable& drawable);  // The same for all of its contexts, and for its swaps.
bool IcdReadRegisterByEscape(Drawable& drawable, uint32_t index, uint32_t& value);

}  // namespace zrv::gl
