// What the driver knows for the whole process, from the moment that it is loaded.
#pragma once

#include <cstdint>

namespace zrv::gl {

// Bits of DeviceProcRecord::Capabilities.
inline constexpr uint32_t kCapsListPassesOff = 0x1FF;  // One bit for each pass of the display-list optimiser.
inline constexpr uint32_t kCapsReportVersion11 = 0x200;
inline constexpr uint32_t kCapsReportVersion12 = 0x400;
inline constexpr uint32_t kCapsWaitForRetrace = 0x800;
inline constexpr uint32_t kCapsNoFastSwap = 0x1000;
inline constexpr uint32_t kCapsNoVetch = 0x8000;
inline constexpr uint32_t kCapsBlocksInAgpOnly = 0x10000;
inline constexpr uint32_t kCapsNoLayerReadPixels = 0x20000;
inline constexpr uint32_t kCapsGenericPixelPaths = 0x40000;
inline constexpr uint32_t kCapsNoCallListHook = 0x80000;
inline constexpr uint32_t kCapsFactorNormals = 0x100000;
inline constexpr uint32_t kCapsKeepVetch = 0x200000;
inline constexpr uint32_t kCapsAliasedSmoothLines = 0x800000;  // Drawn aliased on the engine's side.
inline constexpr uint32_t kCapsSwapAllDrawables = 0x1000000;
inline constexpr uint32_t kCapsAlternateColorFormats = 0x20000000;

// Bits of DeviceProcRecord::visualEnhancements.
inline constexpr uint32_t kVisualOverlayPlane = 0x1;

enum class OsClass { kWindows9x = 1, kWindowsNt = 16, kWindows2000 = 17, kWindowsXp = 18 };

struct DeviceProcRecord {
  OsClass osClass = OsClass::kWindowsXp;
  uint32_t Capabilities = 0;
  uint32_t visualEnhancements = 0;
  bool errorLog = false;
  uint32_t VETCHBufferSize = 0;
  uint32_t VETCHMaxBufferSize = 0;
  uint32_t VETCHBboxThreshold = 0;
  int32_t swapInterval = 1;  // The one last set by any context.
};

inline DeviceProcRecord& Driver() {
  static constinit DeviceProcRecord record;
  return record;
}

inline bool HasCapability(uint32_t bit) { return (Driver().Capabilities & bit) != 0; }

}  // namespace zrv::gl
