// Quadrics: a program that draws with GLU, which it finds where the system keeps it, as it does OpenGL.
//
//   g++ -shared -fPIC -Iplatform/include examples/quadrics/*.cpp -o quadrics.so
//   build/release/bin/zrvsim run quadrics.so --screenshot quadrics.png
#include <GL/glu.h>
#include <windows.h>

#include "scene.h"

namespace {

// Points at the Scene local to the lambda in WinMain, and is null before that object is made and
// after the loop ends. A WM_PAINT outside that span swaps buffers but draws nothing.
const quadrics::Scene* scene = nullptr;

LRESULT CALLBACK HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      if (scene != nullptr) scene->Draw(client.right, client.bottom);
      SwapBuffers(dc);
      EndPaint(window, &paint);
      return 0;
    }
    // Ends the message loop and leaves the window standing; DefWindowProc would destroy it here,
    // while the scene and context still need it.
    case WM_CLOSE: PostQuitMessage(0); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

HGLRC CreateContext(HDC dc) {
  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cDepthBits = 24;
  // A window takes its pixel format before a context can be made for it. A failure comes back as
  // null, which WinMain tests.
  return SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format) ? wglCreateContext(dc) : nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASS windowClass = {};
  // The window keeps one DC for life, so BeginPaint hands out the DC that the context was made
  // current on.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = HandleMessage;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "Quadrics";
  RegisterClass(&windowClass);
  HWND window = CreateWindow("Quadrics", "Quadrics", WS_OVERLAPPEDWINDOW, 192, 144, 640, 480, nullptr, nullptr,
                             instance, nullptr);

  HDC dc = GetDC(window);
  HGLRC context = CreateContext(dc);
  if (context == nullptr || !wglMakeCurrent(dc, context)) {
    MessageBox(window, "OpenGL is not available.", "Quadrics", MB_OK);
    return 1;
  }

  // The lambda bounds the life of the Scene: its destructor runs on return, while the context is
  // still current.
  const bool drawn = [&] {
    const quadrics::Scene made;
    scene = &made;
    ShowWindow(window, show);
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);
    scene = nullptr;
    return glGetError() == GL_NO_ERROR;
  }();

  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return drawn ? 0 : 1;
}
