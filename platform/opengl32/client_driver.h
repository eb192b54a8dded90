// An installable client driver, as one process has loaded it.
#pragma once

#include <gldrv.h>

#include <optional>

namespace sim {

// Each client driver has a key below this one, whose value "Dll" names its module.
inline constexpr const char* kOpenGlDriversKey = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\OpenGLDrivers)";

// Stands for an export that the driver may lack, in which case the call fails.
template <typename Signature>
struct Export;

template <typename Result, typename... Parameters>
struct Export<Result(Parameters...)> {
  Result (*address)(Parameters...) = nullptr;

  Result operator()(Parameters... arguments) const {
    if (address != nullptr) return address(arguments...);
    SetLastError(ERROR_NOT_SUPPORTED);
    return {};
  }
};

struct ClientDriver {
  // Asks the DC's display driver for the name of its client driver, and loads that into the calling process.
  static std::optional<ClientDriver> Load(HDC dc);

  Export<decltype(DrvValidateVersion)> validateVersion;
  Export<decltype(DrvDescribePixelFormat)> describePixelFormat;
  Export<decltype(DrvSetPixelFormat)> setPixelFormat;
  Export<decltype(DrvCreateContext)> createContext;
  Export<decltype(DrvCreateLayerContext)> createLayerContext;
  Export<decltype(DrvDeleteContext)> deleteContext;
  Export<decltype(DrvCopyContext)> copyContext;
  Export<decltype(DrvShareLists)> shareLists;
  Export<decltype(DrvSetContext)> setContext;
  Export<decltype(DrvReleaseContext)> releaseContext;
  Export<decltype(DrvGetProcAddress)> getProcAddress;
  Export<decltype(DrvSwapBuffers)> swapBuffers;
  Export<decltype(DrvSwapLayerBuffers)> swapLayerBuffers;
  Export<decltype(DrvDescribeLayerPlane)> describeLayerPlane;
  Export<decltype(DrvSetLayerPaletteEntries)> setLayerPaletteEntries;
  Export<decltype(DrvGetLayerPaletteEntries)> getLayerPaletteEntries;
  Export<decltype(DrvRealizeLayerPalette)> realizeLayerPalette;
};

}  // namespace sim
