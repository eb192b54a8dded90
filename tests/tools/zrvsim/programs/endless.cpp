// Swaps until its window is closed, and exits with the number of swaps. The red of frame n is n.
#include <GL/gl.h>
#include <windows.h>

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const WNDCLASS windowClass = {.lpfnWndProc = DefWindowProc, .lpszClassName = "Endless"};
  RegisterClass(&windowClass);
  HWND window = CreateWindow("Endless", "", WS_POPUP | WS_VISIBLE, 8, 8, 16, 16, nullptr, nullptr, instance, nullptr);
  HDC dc = GetDC(window);
  const PIXELFORMATDESCRIPTOR format = {.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER};
  SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
  wglMakeCurrent(dc, wglCreateContext(dc));

  // The context is left for the driver to clean up, as many programs leave it.
  int swaps = 0;
  while (IsWindow(window)) {
    glClearColor(static_cast<float>(swaps + 1) / 255, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!SwapBuffers(dc)) break;
    ++swaps;
    for (MSG message; PeekMessage(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessage(&message);
  }
  return swaps;
}
