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

// Whether a step of the probe failed for want of memory or of system resources, which says nothing of the renderer.
// The client driver gives its own failures as a system code in the failure form of facility 7.
bool ShortOfResources() {
  DWORD error = GetLastError();
  if ((error >> 16 & 0x7FF) == 7) error &= 0xFFFF;
  return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY || error == ERROR_NO_SYSTEM_RESOURCES;
}

enum class Renderer { kOurs, kForeign, kUnknown };

// Whether the renderer of a context on the parent's DC names the product's family. When it does not, the debugger is
// told why the host is handed over, for a user who wonders where the viewports went. A step that failed for want of
// resources leaves the renderer unknown: handing the host over for good, and rewriting its settings, would make a
// passing shortage last.
Renderer ProbeRenderer(HWND parent) {
  std::string why = "its device context could not be had";
  bool ours = false;
  HDC dc = GetDC(parent);
  bool starved = dc == nullptr && ShortOfResources();
  if (dc != nullptr) {
    why = "pixel format 1 was refused";
    const bool formatSet = SetPixelFormat(dc, 1, nullptr);
    starved = !formatSet && ShortOfResources();
    if (formatSet) {
      why = "no OpenGL context could be made current";
      HGLRC probe = wglCreateContext(dc);
      starved = probe == nullptr && ShortOfResources();
      if (probe != nullptr) {
        const bool current = wglMakeCurrent(dc, probe);
        starved = !current && ShortOfResources();
        if (current) {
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
  if (starved) {
    OutputDebugStringA((ModuleName() + ": " + why + " for want of memory; the next window probes again\n").c_str());
    return Renderer::kUnknown;
  }
  if (!ours) {
    OutputDebugStringA((ModuleName() + ": " + why + "; the host gets its own OpenGL driver\n").c_str());
  }
  return ours ? Renderer::kOurs : Renderer::kForeign;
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
  if (plugin.probePending.exchange(0) == 1) {
    const Renderer renderer = ProbeRenderer(parent);
    if (renderer == Renderer::kUnknown) {
      // As when the window cannot be allocated: the host gets none this time, and the next call probes again.
      plugin.probePending = 1;
      return nullptr;
    }
    if (renderer == Renderer::kOurs) plugin.forwardToHost = 0;
  }
  if (plugin.forwardToHost == 0) {
    auto* window = new (std::nothrow) DriverWindow(parent, *setup);
    if (window == nullptr || window->Usable()) return window;
    // A window without its child window or GL context cannot draw: the host is told there is none.
    delete window;
    return nullptr;
  }
  return ForwardToHostDriver(parent, setup);
}
