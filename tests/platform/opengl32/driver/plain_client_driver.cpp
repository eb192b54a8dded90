// A client driver that draws nothing and tells the debugger what it is asked to do.
#include <gldrv.h>

#include <array>
#include <atomic>
#include <string>

namespace {

constexpr PIXELFORMATDESCRIPTOR Format(DWORD flags, BYTE color, BYTE depth, BYTE stencil) {
  return {.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | flags,
          .cColorBits = color,
          .cDepthBits = depth,
          .cStencilBits = stencil};
}

constexpr std::array kFormats = {Format(0, 32, 24, 8), Format(PFD_DOUBLEBUFFER, 32, 24, 8),
                                 Format(PFD_DOUBLEBUFFER, 32, 16, 0), Format(PFD_DOUBLEBUFFER, 32, 0, 0)};

std::atomic<DHGLRC> contextsCreated;
thread_local DHGLRC current;
thread_local PFN_SETPROCTABLE setTable;

BOOL Log(const std::string& call, DHGLRC context) {
  OutputDebugString((call + ' ' + std::to_string(context) + ';').c_str());
  return TRUE;
}

GLCLTPROCTABLE compileTable = {OPENGL_VERSION_110_ENTRIES, {.glGetError = []() -> GLenum { return GL_COMPILE; }}};
GLCLTPROCTABLE immediateTable = {
    OPENGL_VERSION_110_ENTRIES,
    {.glNewList = [](GLuint, GLenum) { setTable(&compileTable); }, .glGetError = []() -> GLenum { return current; }}};

}  // namespace

DLLEXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return reason != DLL_THREAD_DETACH || Log("thread ends", current);
}

BOOL DrvValidateVersion(ULONG version) { return version == 7; }

LONG DrvDescribePixelFormat(HDC, INT format, ULONG, PIXELFORMATDESCRIPTOR* descriptor) {
  if (format < 1 || format > std::ssize(kFormats)) return 0;
  *descriptor = kFormats[format - 1];
  return kFormats.size();
}

BOOL DrvSetPixelFormat(HDC dc, LONG format) { return format <= std::ssize(kFormats) && GetPixelFormat(dc) == format; }

DHGLRC DrvCreateLayerContext(HDC, INT) { return ++contextsCreated; }

BOOL DrvDeleteContext(DHGLRC context) { return Log("delete", context); }

PGLCLTPROCTABLE DrvSetContext(HDC, DHGLRC context, PFN_SETPROCTABLE setProcTable) {
  current = context;
  setTable = setProcTable;
  return &immediateTable;
}

BOOL DrvReleaseContext(DHGLRC context) {
  current = 0;
  return Log("release", context);
}

BOOL DrvSwapBuffers(HDC) { return Log("swap", current); }
