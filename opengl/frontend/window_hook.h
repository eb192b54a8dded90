// The hook through which the driver hears what happens to the windows that it draws into.
#pragma once

#include <windows.h>

namespace zrv::gl {

// Hooks the thread that owns the window, once. The hardware lock guards all three.
[[nodiscard]] bool IcdHookWindowThread(HWND window);
void IcdUnhookThread(DWORD thread);
void IcdUnhookAllThreads();

}  // namespace zrv::gl
