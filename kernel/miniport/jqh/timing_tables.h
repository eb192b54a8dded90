// The rasters that the controller library knows without being told: monitor, component-video and TV timings.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/jqh/display_types.h"

namespace zrv::mini {

struct ControllerTimingRow {
  ControllerTiming timing;
  uint32_t modeFlags = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh = 0;

  constexpr VoxModeRecord Mode() const { return {modeFlags, width, height, 0, refresh}; }
};

// The narrowest modes show every line twice.
constexpr bool IsDoubleScanned(uint32_t width) { return width == 320 || width == 400; }
constexpr uint32_t ScanLines(uint32_t width, uint32_t height) { return IsDoubleScanned(width) ? 2 * height : height; }
constexpr uint32_t ScanLines(const VoxModeRecord& mode) { return ScanLines(mode.width, mode.height); }

std::span<const ControllerTimingRow> JqhBuiltInTimings();

// The first row with the mode's size and refresh rate, or null.
const ControllerTimingRow* JqhFindTimingRow(const VoxModeRecord& mode, std::span<const ControllerTimingRow> rows);
const ControllerTimingRow* JqhFindBuiltInTiming(const VoxModeRecord& mode);

// The raster that a TV encoder starts from, whatever the refresh rate; the encoder then asks for its own totals.
const ControllerTimingRow* JqhFindTvTiming(const VoxModeRecord& mode);

bool JqhCopyComponentTiming(const VoxModeRecord& mode, ControllerTiming& timing);
bool JqhCopyCentredComponentTiming(const VoxModeRecord& mode, ControllerTiming& timing);

// Both return the number of modes stored.
uint32_t JqhListComponentModes(std::span<VoxModeRecord> modes);
uint32_t JqhListCentredComponentModes(std::span<VoxModeRecord> modes);

}  // namespace zrv::mini
