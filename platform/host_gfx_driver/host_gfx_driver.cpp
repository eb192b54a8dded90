// The host's own OpenGL viewport driver, "oglgfx.drv", as far as another driver hands over to it: it announces each
// window it is asked for on the debugger output and gives the host none.
#include <windows.h>

#include <maxsdk.h>

#include <string>

extern "C" __attribute__((visibility("default"))) HostGraphicsWindow* GetGFXWindow(HWND, HostWindowSetup* setup) {
  const std::string name = setup != nullptr ? setup->name : "";
  OutputDebugStringA(("oglgfx.drv: GetGFXWindow \"" + name + "\"\n").c_str());
  return nullptr;
}
