// What a drawable needs of the screen beside its own buffers: the desktop's size, the overlay plane's shared surfaces
// and palette, and a copy of the back buffer across a mode change.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/qbx.h"
#include "opengl/kernel/drawable/drawable_buffer.h"

namespace zrv::gl {

struct Drawable;

struct PrimarySurfaceInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
};

// Also records the size as the drawable's screen size.
QbxStatus KifQueryPrimarySurface(Drawable& drawable, PrimarySurfaceInfo& info);
bool KifCheckDeviceAlive(Drawable& drawable);

// Screen-sized surfaces of the display driver that all overlay planes use.
struct SharedBufferSet {
  HDC dc = nullptr;          // Null while there is no set.
  DrawableBuffer composite;  // 16 bits per pixel: where an overlay swap goes.
  DrawableBuffer front;
  DrawableBuffer back;
  bool desktopChanged = false;  // Set by the front end when the display mode changes.
};

// The process's set, which the hardware lock guards.
SharedBufferSet& OverlaySet();
// Builds the set anew for the present desktop.
[[nodiscard]] bool KifRefreshScreenGeometry(Drawable& drawable, SharedBufferSet& set);
bool KifDestroySharedBuffers(SharedBufferSet& set);
// After a change of the desktop's size, moves the drawable's overlay buffers to a new set.
void KifFollowDesktopWithOverlay(Drawable& drawable);

// Copies the drawable's overlay palette to where the engine reads it.
bool KifAllocDrawableScratchSurface(Drawable& drawable);
void KifFreeDrawableScratchSurface(Drawable& drawable);

}  // namespace zrv::gl
