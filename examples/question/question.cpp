// Asks whether to run in full screen, as many programs do before they open their window, and draws either way.
//
//   build/release/bin/zrvsim run question.so --screenshot question.png              (answered Yes, the default)
//   build/release/bin/zrvsim run question.so --answer IDNO --screenshot window.png  (in a window)
#include <GL/gl.h>
#include <windows.h>

namespace {

// Set once from the answer, before the window exists, then read by HandleMessage and WinMain.
bool fullScreen = true;

void Draw(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  glViewport(0, 0, client.right, client.bottom);
  glClearColor(0.05f, 0.1f, 0.3f, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  glBegin(GL_QUADS);
  glColor3f(1, 0.8f, 0.1f);
  // No matrix is ever set, so these are clip coordinates from -1 to 1 and the diamond stretches
  // with the window. A client area of 480 by 360 puts its corners 144 pixels to the sides of the
  // middle and 108 above and below.
  glVertex2f(0, -0.6f);
  glVertex2f(0.6f, 0);
  glVertex2f(0, 0.6f);
  glVertex2f(-0.6f, 0);
  glEnd();
}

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
    case WM_SYSCOMMAND:
      // A full-screen program keeps the screen saver and the monitor's power saving away.
      if (fullScreen && (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER)) return 0;
      // Other system commands go on to DefWindowProc, which carries out moving, sizing and
      // closing.
      break;
    case WM_KEYDOWN:
      // Gives the full-screen window, which has no frame or close button, a way out by keyboard.
      if (wParam == VK_ESCAPE) PostQuitMessage(0);
      return 0;
    case WM_CLOSE: PostQuitMessage(0); return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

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
  // There is no window yet to own the box. Any result but IDYES, a failure of the box included,
  // leads to the window.
  fullScreen =
      MessageBox(nullptr, "Would you like to run in full screen?", "Question", MB_YESNO | MB_ICONQUESTION) == IDYES;

  WNDCLASS windowClass = {};
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = HandleMessage;
  windowClass.hInstance = instance;
  // A class takes a system colour as its index plus one, so that index 0 differs from a null
  // brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  windowClass.lpszClassName = "Question";
  RegisterClass(&windowClass);

  // The client area that is wanted, not the outer window: 480 by 360 with its corner at (160,
  // 120).
  RECT place = {160, 120, 160 + 480, 120 + 360};
  DWORD style = WS_OVERLAPPEDWINDOW;
  if (fullScreen) {
    place = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    style = WS_POPUP;
  }
  // Widens the rectangle by the frame and title that the style brings. WS_POPUP brings none, so
  // the full-screen rectangle stays as it is.
  AdjustWindowRect(&place, style, FALSE);
  HWND window = CreateWindow("Question", "Question", style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, place.left, place.top,
                             place.right - place.left, place.bottom - place.top, nullptr, nullptr, instance, nullptr);

  HDC dc = GetDC(window);
  HGLRC context = CreateContext(dc);
  if (context == nullptr || !wglMakeCurrent(dc, context)) {
    MessageBox(window, "OpenGL is not available.", "Question", MB_OK | MB_ICONSTOP);
    return 1;
  }

  // Full screen passes over the caller's show value, which could ask for a minimised window.
  ShowWindow(window, fullScreen ? SW_SHOWNORMAL : show);
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);

  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  // WM_QUIT ends the loop and leaves in wParam the code given to PostQuitMessage, here 0.
  return static_cast<int>(message.wParam);
}
