// A raster in the form that the controller's registers take, and the conversions to and from pixels and lines.
#pragma once

#include <cstdint>

#include "kernel/miniport/jqh/display_types.h"
#include "kernel/miniport/jqh/registers.h"

namespace zrv::mini {

struct CrtcRegisterTiming {
  uint16_t flags = 0;
  uint32_t hTotal = 0;    // Characters - 1
  uint32_t hDisplay = 0;  // Characters - 1
  uint32_t hSyncStart = 0;
  uint32_t hSyncStartPixel = 0;
  uint32_t hSyncWidth = 0;
  uint32_t vTotal = 0;      // Lines - 1
  uint32_t vDisplay = 0;    // Lines - 1
  uint32_t vSyncStart = 0;  // Lines - 1
  uint32_t vSyncWidth = 0;
  uint32_t pixelClock = 0;  // 10 kHz
  uint32_t hBorderA = 0;
  uint32_t hBorderB = 0;
  uint32_t vBorderA = 0;
  uint32_t vBorderB = 0;
  uint32_t panelSyncAdjust = 0;  // From a BIOS panel timing

  // The scaler stretches by a ratio that the BIOS gives or, failing that, to a size.
  uint32_t hStretch = 0;
  uint32_t vStretch = 0;
  uint32_t panelWidth = 0;
  uint32_t panelHeight = 0;

  constexpr uint32_t HSyncStartInPixels() const { return hSyncStart * kCharacterPixels + hSyncStartPixel; }
};

constexpr CrtcRegisterTiming ToRegisterTiming(const ControllerTiming& timing) {
  return {
      .flags = timing.flags,
      .hTotal = timing.hTotal / kCharacterPixels - 1,
      .hDisplay = timing.hDisplay / kCharacterPixels - 1,
      .hSyncStart = timing.hSyncStart / kCharacterPixels,
      .hSyncWidth = timing.hSyncWidth / kCharacterPixels,
      .vTotal = timing.vTotal - 1u,
      .vDisplay = timing.vDisplay - 1u,
      .vSyncStart = timing.vSyncStart - 1u,
      .vSyncWidth = timing.vSyncWidth,
      .pixelClock = timing.pixelClock,
      .hBorderA = timing.hBorderA,
      .hBorderB = timing.hBorderB,
      .vBorderA = timing.vBorderA,
      .vBorderB = timing.vBorderB,
  };
}

// The borders and the scaler's settings are left behind.
constexpr ControllerTiming ToControllerTiming(const CrtcRegisterTiming& timing) {
  return {
      .flags = timing.flags,
      .hTotal = static_cast<uint16_t>((timing.hTotal + 1) * kCharacterPixels),
      .hDisplay = static_cast<uint16_t>((timing.hDisplay + 1) * kCharacterPixels),
      .hSyncStart = static_cast<uint16_t>(timing.hSyncStart * kCharacterPixels),
      .hSyncWidth = static_cast<uint16_t>(timing.hSyncWidth * kCharacterPixels),
      .vTotal = static_cast<uint16_t>(timing.vTotal + 1),
      .vDisplay = static_cast<uint16_t>(timing.vDisplay + 1),
      .vSyncStart = static_cast<uint16_t>(timing.vSyncStart + 1),
      .vSyncWidth = static_cast<uint16_t>(timing.vSyncWidth),
      .pixelClock = static_cast<uint16_t>(timing.pixelClock),
  };
}

}  // namespace zrv::mini
