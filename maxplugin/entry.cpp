// The library's entry and GetGFXWindow: the first call finds out whether the machine's OpenGL is the product's; if it
// is not, every call hands the host over to its own OpenGL driver, for this run and the next.
#include <windows.h>

#include <GL/gl.h>
#include <winbase_profile.h>

#include <cstring>
#include <new>
#include <string>

#include "maxplugin/driver_window.h"
#include "maxplugin/plugin_state.h"

namespace zrv::max {

PluginProcess& Plugin() {
  static PluginProcess process;
  return process;
}

std::string HostFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  const std::string program = path;
  const size_t slash = program.rfind('\\');
  return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

namespace {

constexpr char kFamilyName[] = "Tessel";

// The module's own name without its folder and extension, which names the build, for what it tells the debugger.
std::string ModuleName() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(Plugin().module, path, sizeof path);
  std::string name = path;
  if (const size_t slash = name.find_last_of("\\/"); slash != std::string::npos) name.erase(0, slash + 1);
  if (const size_t dot = name.find('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

// Whether the renderer of a context on the parent's DC names the product's family. When it does not, the debugger is
// told why the host is handed over, for a user who wonders where the viewports went.
bool RendererIsOurs(HWND parent) {
  std::string why = "its device context could not be had";
  bool ours = false;
  HDC dc = GetDC(parent);
  if (dc != nullptr) {
    why = "pixel format 1 was refused";
    if (SetPixelFormat(dc, 1, nullptr)) {
      why = "no OpenGL context could be made current";
      if (HGLRC probe = wglCreateContext(dc)) {
        if (wglMakeCurrent(dc, probe)) {
          const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
          ours = renderer != nullptr && std::strstr(renderer, kFamilyName) != nullptr;
          why = renderer == nullptr
                    ? std::string("OpenGL gave no renderer string")
                    : "the renderer \"" + std::string(renderer) + "\" names no " + kFamilyName + " board";
          wglMakeCurrent(nullptr, nullptr);
        }
        wglDeleteContext(probe);
      }
    }
    ReleaseDC(parent, dc);
  }
  if (!ours) {
    OutputDebugStringA((ModuleName() + ": " + why + "; the host gets its own OpenGL driver\n").c_str());
  }
  return ours;
}

HostGraphicsWindow* ForwardToHostDriver(HWND parent, HostWindowSetup* setup) {
  const std::string ini = HostFolder() + "3dsmax.ini";
  WritePrivateProfileStringA("WindowState", "GFXType", "OpenGL", ini.c_str());
  WritePrivateProfileStringA("WindowState", "GFXRenderer", " SZB6.hdi", ini.c_str());
  WritePrivateProfileStringA("WindowState", "GFXDevice", "GDI6.hdi", ini.c_str());
  HMODULE host = LoadLibraryA("oglgfx.drv");
  if (host == nullptr) return nullptr;
  auto* entry = reinterpret_cast<GetGFXWindowProc>(GetProcAddress(host, "GetGFXWindow"));
  return entry != nullptr ? entry(parent, setup) : nullptr;
}

}  // namespace
}  // namespace zrv::max

using namespace zrv::max;

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Plugin().module = instance;
  return TRUE;
}

extern "C" __attribute__((visibility("default"))) HostGraphicsWindow* GetGFXWindow(HWND parent,
                                                                                   HostWindowSetup* setup) {
  PluginProcess& plugin = Plugin();
  if (plugin.probePending.exchange(0) == 1 && RendererIsOurs(parent)) plugin.forwardToHost = 0;
  if (plugin.forwardToHost == 0) {
    auto* window = new (std::nothrow) DriverWindow(parent, *setup);
    if (window == nullptr || window->Usable()) return window;
    // A window without its child window or GL context cannot draw: the host is told there is none.
    delete window;
    return nullptr;
  }
  return ForwardToHostDriver(parent, setup);
}
