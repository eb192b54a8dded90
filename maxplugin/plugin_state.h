// What all windows of a process share: the start-up handshake, the shared GL context, the extensions and entry points
// found at the second window's start, the user's settings and the capability table.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace zrv::max {

class DriverWindow;

struct Extensions {
  bool bgra = false;
  bool swapHint = false;
  bool bufferRegion = false;
  bool backBufferHint = false;
  bool separateSpecular = false;
  bool multitexture = false;
  bool envAdd = false;
  bool envCombine = false;
  bool combine4 = false;
};

using BackBufferHintProc = void (*)();

struct EntryPoints {
  PFNGLADDSWAPHINTRECTWINPROC addSwapHintRect = nullptr;
  PFNGLBUFFERREGIONENABLEDPROC bufferRegionEnabled = nullptr;
  PFNGLNEWBUFFERREGIONPROC newBufferRegion = nullptr;
  PFNGLDELETEBUFFERREGIONPROC deleteBufferRegion = nullptr;
  PFNGLREADBUFFERREGIONPROC readBufferRegion = nullptr;
  PFNGLDRAWBUFFERREGIONPROC drawBufferRegion = nullptr;
  PFNGLDRAWELEMENTSQVLPROC drawElements = nullptr;
  PFNGLDRAWWIRETRIANGLESQVLPROC drawWireTriangles = nullptr;
  BackBufferHintProc windowBackBufferHint = nullptr;
  BackBufferHintProc validBackBufferHint = nullptr;
  PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
  PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTexture = nullptr;
  PFNGLMULTITEXCOORD2FARBPROC multiTexCoord2f = nullptr;
  PFNGLMULTITEXCOORD2FVARBPROC multiTexCoord2fv = nullptr;
};

// The user's options, as they stand before the settings file is read.
struct Settings {
  int profile = 2;
  int swapModel = 0;
  int wireStrips = 1;
  int aaLines = 0;
  int fog = 1;
  int bkgSize = 512;
  int texSize = 256;
  int texLookup = 0;
  int mmLookup = 0;
  int textureDepth = 0;
  int dither = 2;
  int bkgMatch = 0;
  int texMatch = 0;
  int multiTexture = 1;
  int texCompositing = 1;
};

namespace capability {
inline constexpr int kDualPlanes = 3;
inline constexpr int kSwapModel = 4;
inline constexpr int kSwapHint = 5;
inline constexpr int kTriStrips = 2;
inline constexpr int kWireStrips = 11;
inline constexpr int kDriverElements = 13;
inline constexpr int kLightCount = 14;
inline constexpr int kUnitCount = 15;
#if MAX_SDK_GENERATION >= 4
inline constexpr int kCount = 16;
inline constexpr std::array<int, kCount> kStart = {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 8, 6};
#else
inline constexpr int kCount = 17;
inline constexpr std::array<int, kCount> kStart = {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 256, 512};
#endif
}  // namespace capability

inline constexpr int kStartupWindows = 4;
inline constexpr UINT kWindowReadyMessage = 3026;

struct PluginProcess {
  HINSTANCE module = nullptr;
  std::atomic<int> probePending = 1;
  std::atomic<int> forwardToHost = 1;

  // The windows that are alive, in the order of their construction.
  std::mutex windowsMutex;
  std::vector<DriverWindow*> windows;
  std::atomic<int> windowCount = 0;
  // Serialises the GL start of every window but the first.
  std::mutex startMutex;
  // Set when the window of that index has finished its GL start, whether it got a context or not.
  std::array<std::atomic<bool>, kStartupWindows> started{};
  std::atomic<HGLRC> sharedContext = nullptr;
  int pixelFormat = 0;
  std::atomic<HWND> firstParent = nullptr;

  char banner[128] = {};
  Extensions extensions;
  EntryPoints entries;
  int unitCount = 6;
  GLfloat pointSizeRange[2] = {1, 1};

  Settings settings;
  std::array<int, capability::kCount> capabilities = capability::kStart;
};

PluginProcess& Plugin();

// The filter that both texture filters are set to, from the two lookup settings.
GLenum MinifyingFilter();
GLenum MagnifyingFilter();
// The "Fog" option, wherever the build keeps it.
int& FogSetting();
void LoadSettings();
void SaveSettings();
// The folder of the host's program, with its trailing backslash; empty when the path has none.
std::string HostFolder();

}  // namespace zrv::max
