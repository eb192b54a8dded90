// A client driver that draws nothing and tells the debugger what it is asked to do.
#include <gldrv.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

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
// Each thread's context and the table setter it was given. They are kept by thread in the module's own memory, not in
// thread-local storage: the platform unloads the module while the threads that used it live on, and the sanitizers
// read a thread's storage of a module that is gone when the process ends.
struct ThreadBinding {
  DHGLRC current = 0;
  PFN_SETPROCTABLE setTable = nullptr;
};
std::mutex bindingsLock;
std::map<std::thread::id, ThreadBinding> bindings;

ThreadBinding& Binding() {
  const std::lock_guard lock(bindingsLock);
  return bindings[std::this_thread::get_id()];
}

BOOL Log(const std::string& call, DHGLRC context) {
  OutputDebugString((call + ' ' + std::to_string(context) + ';').c_str());
  return TRUE;
}

GLCLTPROCTABLE compileTable = {OPENGL_VERSION_110_ENTRIES, {.glGetError = []() -> GLenum { return GL_COMPILE; }}};
GLCLTPROCTABLE immediateTable = {OPENGL_VERSION_110_ENTRIES,
                                 {.glNewList = [](GLuint, GLenum) { Binding().setTable(&compileTable); },
                                  .glGetError = []() -> GLenum { return Binding().current; }}};

}  // namespace

DLLEXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return reason != DLL_THREAD_DETACH || Log("thread ends", Binding().current);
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
  Binding() = {context, setProcTable};
  return &immediateTable;
}

BOOL DrvReleaseContext(DHGLRC context) {
  Binding().current = 0;
  return Log("release", context);
}

BOOL DrvSwapBuffers(HDC) { return Log("swap", Binding().current); }
