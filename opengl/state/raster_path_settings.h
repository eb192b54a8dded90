// The settings that choose how a context draws its primitives and pixels, and which of its optional features it
// offers, read once when it is created.
#pragma once

namespace zrv::gl {

struct RasterPathSettings {
  bool forceSoftware = false;  // Rasterise in software, and keep textures in system memory.
  bool noTexturedWidePoints = false;
  bool softwareBitmaps = false;
  bool smoothLines = false;
  bool hardwareSmoothLines = false;  // The fourth generation draws smooth lines at their exact width.
  bool rasterWord991Off = false;     // The fourth generation's state word 991 starts at 0.
  bool fastClear = false;
  bool pinnedReadPixels = false;  // The engine may write glReadPixels' result into the application's memory.
  bool bufferRegions = false;
  bool curvettaMode = false;
};

}  // namespace zrv::gl
