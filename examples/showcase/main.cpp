// The showcase: an ordinary WGL program that animates its scene over the whole screen until the window is closed.
#include <GL/gl.h>
#include <windows.h>

#include "scene.h"

namespace {

LRESULT CALLBACK HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Painting is left to the default as well, since Animate draws every frame by itself.
  if (message != WM_CLOSE) return DefWindowProc(window, message, wParam, lParam);
  PostQuitMessage(0);
  return 0;
}

HWND CreateScreenWindow(HINSTANCE instance) {
  WNDCLASS windowClass = {};
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = HandleMessage;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "Showcase";
  RegisterClass(&windowClass);
  // WS_VISIBLE shows the window at once, so no ShowWindow follows.
  return CreateWindow("Showcase", "Showcase", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, instance, nullptr);
}

HGLRC CreateContext(HDC dc) {
  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cDepthBits = 24;
  // The pool's reflection in the scene is confined by the stencil.
  format.cStencilBits = 8;
  return SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format) ? wglCreateContext(dc) : nullptr;
}

// Answers false once the program is to end.
bool PumpMessages() {
  // Empties the queue without waiting, so the animation runs on when no message comes. Dispatching
  // is the loop's step, so WM_QUIT returns before it is dispatched.
  for (MSG message; PeekMessage(&message, nullptr, 0, 0, PM_REMOVE); DispatchMessage(&message)) {
    if (message.message == WM_QUIT) return false;
  }
  return true;
}

// Answers whether OpenGL took every command.
bool Animate(HWND window, HDC dc) {
  // Lives within this function so that it is made after the context becomes current and destroyed
  // before WinMain lets it go.
  const showcase::Scene scene;
  for (int frame = 0; PumpMessages(); ++frame) {
    RECT client;
    GetClientRect(window, &client);
    scene.Draw(client.right, client.bottom, frame);
    SwapBuffers(dc);
  }
  // OpenGL keeps a recorded error until it is read, so one query after the last frame answers for
  // all of them.
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  HWND window = CreateScreenWindow(instance);
  HDC dc = GetDC(window);
  HGLRC context = CreateContext(dc);
  // The order matters: each step needs the one before it, and the first failure skips the rest and
  // leads to the message.
  const bool drawn = context != nullptr && wglMakeCurrent(dc, context) && Animate(window, dc);
  if (!drawn) MessageBox(window, "OpenGL could not draw the scene.", "Showcase", MB_OK);

  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return drawn ? 0 : 1;
}
