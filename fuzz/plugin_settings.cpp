// The modelling-host plug-in's settings file, which users edit by hand: any text as its contents, read as the second
// viewport's start reads it, then a new viewport that starts under those settings draws a frame with a texture and a
// background image and reads it back.
#include <windows.h>

#include <maxsdk.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "maxplugin/plugin_state.h"
#include "platform/machine/machine.h"
#include "platform/win32/win32.h"

extern "C" HostGraphicsWindow* GetGFXWindow(HWND parent, HostWindowSetup* setup);

namespace {

constexpr char kHostProgram[] = "C:\\3dsmax\\3dsmax.exe";
constexpr char kSettingsFile[] = "C:\\3dsmax\\zrvmaxgl3.ini";

std::vector<BYTE> Bitmap(int width, int height) {
  std::vector<BYTE> bytes(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(width * height) * 4, 0x80);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

const BITMAPINFO* Info(const std::vector<BYTE>& bytes) { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }

// The host's viewports are of its usual size. The simulated card draws a frame one fragment at a time, which at that
// size is most of the time an input takes, so the window under test is a small one, which takes every setting as a
// larger one does.
constexpr SIZE kHostViewport{80, 60};
constexpr SIZE kTestedViewport{8, 6};

HostGraphicsWindow* OpenViewport(HWND parent, int index, SIZE size = kHostViewport) {
  HostWindowSetup setup;
  std::snprintf(setup.name, sizeof setup.name, "Viewport %d", index);
  setup.style = WS_CHILD | WS_VISIBLE | WS_BORDER;
  setup.x = index * kHostViewport.cx;
  setup.width = size.cx;
  setup.height = size.cy;
  setup.childId = 100 + index;
  return GetGFXWindow(parent, &setup);
}

struct Host {
  std::optional<sim::Machine> machine;
  std::optional<sim::Thread> thread;
  HWND parent = nullptr;
  std::vector<HostGraphicsWindow*> windows;
};

// A machine with the host's process and main window, and the two viewports after which a window reads the file.
Host& RunningHost() {
  static Host host;
  if (host.machine) return host;
  host.machine.emplace(sim::MachineConfig{});
  host.thread.emplace(host.machine->CreateProcess(kHostProgram));
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "HostMain";
  RegisterClassA(&windowClass);
  host.parent = CreateWindowExA(0, "HostMain", "host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 240, 60, nullptr,
                                nullptr, nullptr, nullptr);
  for (int index = 0; index < 2; ++index) {
    HostGraphicsWindow* window = OpenViewport(host.parent, index);
    if (window == nullptr) std::abort();
    host.windows.push_back(window);
  }
  std::atexit([] {
    for (HostGraphicsWindow* window : host.windows) delete window;
    DestroyWindow(host.parent);
    host.thread.reset();
    bool faulted = false;
    for (const std::string& problem : host.machine->ShutDown()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      faulted = true;
    }
    if (faulted) std::abort();
  });
  return host;
}

void Run(const std::string& settings) {
  Host& host = RunningHost();
  host.machine->win32().files().Replace(kSettingsFile, settings);
  zrv::max::LoadSettings();
  // A window that starts after the file was read takes its settings from the start.
  HostGraphicsWindow* const window = OpenViewport(host.parent, 2, kTestedViewport);
  if (window == nullptr) return;
  const std::vector<BYTE> texture = Bitmap(4, 4), background = Bitmap(2, 2);
  const TextureHandle handle = window->CreateTexture(Info(texture));
  window->LoadTextureStage(handle, 0);
  window->SetBackgroundImage(window->GetWidth(), window->GetHeight(), Info(background));
  window->Forward47(nullptr, 1);
  int size = 0;
  window->ReadFrame(nullptr, &size);
  std::vector<BYTE> frame(static_cast<size_t>(std::max(size, 0)));
  if (!frame.empty()) window->ReadFrame(reinterpret_cast<BITMAPINFO*>(frame.data()), &size);
  window->ShowConfigDialog(nullptr);
  window->DeleteTexture(handle);
  delete window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Run(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
