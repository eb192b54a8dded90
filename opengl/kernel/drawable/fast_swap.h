// Fast swap: a system-wide mode that zrvdisp keeps and of which every process has a copy. Processes tell each other of
// changes with a window message.
#pragma once

#include <windows.h>

#include <cstdint>

#include "common/gl_escape.h"

namespace zrv::gl {

struct Drawable;

inline constexpr char kFastSwapMutexName[] = "QVL_FAST_SWAP_Mutex";

// Keeps the answer as the process's state. A failed escape answers kFastSwapOff and changes nothing.
FastSwapState KifCallFastSwapService(SharedSurfaceOperation operation, HWND window = nullptr, uint32_t client = 0,
                                     uint32_t block = 0);

FastSwapState KifEnterFastSwap(HWND window);
FastSwapState KifLeaveFastSwap(HWND window);
FastSwapState KifQueryFastSwap();
// Always off on a desktop of several monitors.
FastSwapState KifGetFastSwapState();

UINT KifGetFastSwapMessage();
// For the window hook, with every message. It never waits for the hardware lock.
void KifHandleFastSwapMessage(UINT message, WPARAM wParam);
// Adopts the state and refreshes the process's drawables: now or, if the lock is busy, with the next message or
// KifApplyPendingFastSwap.
void KifSetFastSwapState(FastSwapState state);
void KifApplyPendingFastSwap();

// Drawable creation: enters the mode for the window if it may, and marks the drawable as capable.
void KifOfferFastSwap(Drawable& drawable);
// Gives the back buffer the screen's contents and hands it to the driver.
void KifInitFastSwapBackBuffer(Drawable& drawable);

}  // namespace zrv::gl
