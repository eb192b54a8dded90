// The smallest complete OpenGL program: a window, a context and one triangle.
//
//   g++ -shared -fPIC -Iplatform/include examples/triangle/triangle.cpp -o triangle.so
//   build/release/bin/zrvsim run triangle.so --screenshot triangle.png
#include <GL/gl.h>
#include <windows.h>

namespace {

// The OpenGL context must be current. The client rectangle is read at every paint, so the viewport
// follows a resized window. No matrix is set, so vertices are in clip space from -1 to 1: in a
// client area 600 wide, x = -0.8 lands at (-0.8 + 1) / 2 * 600 = 60.
void Draw(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  glViewport(0, 0, client.right, client.bottom);
  glClearColor(0.1f, 0.1f, 0.15f, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  glBegin(GL_TRIANGLES);
  glColor3f(1, 0, 0);
  glVertex2f(-0.8f, -0.8f);
  glColor3f(0, 1, 0);
  glVertex2f(0.8f, -0.8f);
  glColor3f(0, 0, 1);
  glVertex2f(0, 0.8f);
  glEnd();
}

// WM_CLOSE posts the quit message and leaves the window standing, so that WinMain can take down
// the context while its window still exists.
LRESULT CALLBACK HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      Draw(window);
      SwapBuffers(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE: PostQuitMessage(0); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

// The pixel format has to be set before a context can be made. Gives null if either step fails.
HGLRC CreateContext(HDC dc) {
  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  return SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format) ? wglCreateContext(dc) : nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASS windowClass = {};
  // The window keeps one device context of its own, so BeginPaint hands back the one that WinMain
  // made the context current on.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = HandleMessage;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "Triangle";
  RegisterClass(&windowClass);
  HWND window = CreateWindow("Triangle", "Triangle", WS_OVERLAPPEDWINDOW, 192, 144, 640, 480, nullptr, nullptr,
                             instance, nullptr);

  HDC dc = GetDC(window);
  HGLRC context = CreateContext(dc);
  if (context == nullptr || !wglMakeCurrent(dc, context)) {
    MessageBox(window, "OpenGL is not available.", "Triangle", MB_OK);
    return 1;
  }

  ShowWindow(window, show);
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);

  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return static_cast<int>(message.wParam);
}
