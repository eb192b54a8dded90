// Text through display lists of the system's font bitmaps: a large bold font of the program's own, and the system font.
//
//   build/release/bin/zrvsim run text.so --screenshot text.png
#include <GL/gl.h>
#include <GL/wglext.h>
#include <string.h>
#include <windows.h>

namespace {

constexpr int kFirstCharacter = 32;
constexpr int kCharacters = 96;

// Holds the first list of each font; 0 means none, as glGenLists never gives it for a list it has
// made.
struct Fonts {
  GLuint large = 0;
  GLuint small = 0;
};
Fonts fonts;

// Each font takes one list for each printable character.
GLuint MakeFont(HDC dc, HFONT font) {
  const GLuint base = glGenLists(kCharacters);
  // wglUseFontBitmaps reads the font selected in the DC. The former one is put back afterwards on
  // both paths, so that the caller can delete its font, which GDI refuses while it is selected.
  HGDIOBJ before = SelectObject(dc, font);
  const BOOL made = wglUseFontBitmaps(dc, kFirstCharacter, kCharacters, base);
  SelectObject(dc, before);
  if (!made) {
    glDeleteLists(base, kCharacters);
    return 0;
  }
  return base;
}

void Print(GLuint font, int x, int y, const char* text) {
  // Fixes the colour of the whole string too, so glColor3f comes before Print.
  glRasterPos2i(x, y);
  // Keeps the change of list base inside this function.
  glPushAttrib(GL_LIST_BIT);
  // Makes character codes serve as list offsets: with font 1, 'H' (72) calls list 1 - 32 + 72 =
  // 41. Text must keep to codes 32 to 127, for which lists exist.
  glListBase(font - kFirstCharacter);
  glCallLists(static_cast<GLsizei>(strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

void Draw(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  glViewport(0, 0, client.right, client.bottom);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel with the origin at the bottom left, so the lines below subtract from
  // client.bottom to keep their distance from the top.
  glOrtho(0, client.right, 0, client.bottom, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glClearColor(0.1f, 0.12f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 1, 1);
  Print(fonts.large, 40, client.bottom - 100, "Hello, WGL!");
  glColor3f(1, 0.85f, 0.2f);
  Print(fonts.small, 40, client.bottom - 140, "Each character is a display list of one glBitmap,");
  Print(fonts.small, 40, client.bottom - 156, "made by wglUseFontBitmaps from the font of the DC.");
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
    // Leaves the window alive after the loop, since the lists and the context are still to be
    // deleted.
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
  return SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format) ? wglCreateContext(dc) : nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASS windowClass = {};
  // The DC obtained in WinMain, which carries the pixel format and the context, is also the one
  // that BeginPaint returns.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = HandleMessage;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "Text";
  RegisterClass(&windowClass);
  HWND window =
      CreateWindow("Text", "Text", WS_OVERLAPPEDWINDOW, 192, 144, 640, 480, nullptr, nullptr, instance, nullptr);

  HDC dc = GetDC(window);
  HGLRC context = CreateContext(dc);
  if (context == nullptr || !wglMakeCurrent(dc, context)) {
    MessageBox(window, "OpenGL is not available.", "Text", MB_OK | MB_ICONSTOP);
    return 1;
  }
  // Waits for the monitor's refresh between frames, where the driver offers that.
  auto swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(wglGetProcAddress("wglSwapIntervalEXT"));
  // The lookup needs a current context, so it follows wglMakeCurrent. On null the swap interval
  // stays as it was.
  if (swapInterval != nullptr) swapInterval(1);

  // A negative height asks for characters 40 units high; a positive one would measure the whole
  // cell, with its internal leading.
  HFONT large = CreateFont(-40, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, FF_DONTCARE | DEFAULT_PITCH, "Sans");
  fonts.large = MakeFont(dc, large);
  // The lists hold finished bitmaps, so the font is no longer needed.
  DeleteObject(large);
  // A stock font belongs to the system, so it is not deleted here.
  fonts.small = MakeFont(dc, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  if (fonts.large == 0 || fonts.small == 0) {
    MessageBox(window, "The fonts could not be made.", "Text", MB_OK | MB_ICONSTOP);
    return 1;
  }

  // Shown once both fonts exist, as the first WM_PAINT already prints with them.
  ShowWindow(window, show);
  MSG message;
  while (GetMessage(&message, nullptr, 0, 0) > 0) DispatchMessage(&message);

  // Lists belong to the context, so they are deleted while it is still current.
  glDeleteLists(fonts.large, kCharacters);
  glDeleteLists(fonts.small, kCharacters);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return static_cast<int>(message.wParam);
}
