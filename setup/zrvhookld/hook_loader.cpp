// Keeps the window-placement hook installed: a hook for all threads lasts as long as the process that set it keeps its
// library loaded, so this program loads it, installs the hook and sleeps.
#include <windows.h>

#include "common/display_device_key.h"

namespace {

constexpr char kHookLibrary[] = "ZRVHOOK.DLL";
constexpr int kGiveUp = 1;

using InitAppHooksProc = HHOOK (*)();

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  zrv::KeyPath deviceKey;
  if (!zrv::FindDisplayDeviceKey(zrv::kAnyDisplay, deviceKey)) return kGiveUp;
  const HMODULE library = LoadLibraryA(kHookLibrary);
  if (library == nullptr) return kGiveUp;
  // Without the export nothing is installed, yet the program stays, as it would with the hook in place.
  if (const auto init = reinterpret_cast<InitAppHooksProc>(GetProcAddress(library, "InitAppHooks"))) init();
  for (;;) Sleep(INFINITE);
}
