// Exits with the number of the driver's window pixel formats that have an overlay plane.
#include <GL/gl.h>
#include <windows.h>

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const WNDCLASS windowClass = {.lpfnWndProc = DefWindowProc, .lpszClassName = "Formats"};
  RegisterClass(&windowClass);
  HWND window = CreateWindow("Formats", "", WS_POPUP | WS_VISIBLE, 8, 8, 16, 16, nullptr, nullptr, instance, nullptr);
  HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR format = {};
  // The call returns the highest format index, so this first one is made for the count; a failure
  // gives 0, and the loop is skipped.
  const int count = DescribePixelFormat(dc, 1, sizeof format, &format);
  int overlays = 0;
  for (int index = 1; index <= count; ++index) {
    DescribePixelFormat(dc, index, sizeof format, &format);
    // The low four bits of bReserved count overlay planes and the high four underlay planes, so
    // 0x10 is not counted.
    if ((format.dwFlags & PFD_SUPPORT_OPENGL) != 0 && (format.bReserved & 0xF) != 0) ++overlays;
  }
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return overlays;
}
