/*
 * Finds the timing for a mode by trying sources from the most specific to the most general.
 * VoxGetModeTiming lets VoxFindDisplayTiming pick one display from the set, and
 * VoxGetDisplayTiming asks the stored timings first, then the EDID or the display's object. If
 * that yields nothing, the mode table of controller 0 answers. An empty optional passes from step
 * to step as the sign to go on.
 */
#include "kernel/miniport/vox/timing_lookup.h"

#include "kernel/miniport/vox/detailed_timing.h"
#include "kernel/miniport/vox/edid.h"
#include "kernel/miniport/vox/selection.h"

namespace zrv::mini {
namespace {

bool LinkCarries(const VoxDisplayRecord& display, const VoxModeRecord& mode, const ControllerTiming& timing) {
  // A display without the extended check is taken to accept the timing.
  return !display.HasFeature(VOX_DISPLAY_FEATURE_MODE_CHECK_EX) ||
         display.object->DisplayIsModeSupportedEx(display.data, mode, &timing);
}

std::optional<ControllerTiming> ModeTableTiming(const VoxInstance& vox, const VoxModeRecord& mode) {
  const VoxControllerRecord& controller = vox.controllers[0];
  ControllerTiming timing;
  if (!controller.HasCapA(controller_cap_a::kModeTiming) ||
      !controller.object->ControllerGetModeTiming(controller.data, mode, timing)) {
    return std::nullopt;
  }
  return timing;
}

std::optional<ControllerTiming> FindEdidTiming(const VoxInstance& vox, const VoxDisplayRecord& display,
                                               const VoxModeRecord& mode) {
  EdidTiming found{};
  // Both searches write to the same single entry. Without a filter it receives the first timing
  // listed, which the size test and the link check below then use.
  const auto find = [&](const VoxModeRecord* filter) {
    return VoxGetEdidDetailedTimings(display.Edid, &display.EdidInfo, filter, {&found, 1}) != 0;
  };
  if (find(&mode)) return found.timing;
  // A flat panel shows every smaller mode inside its preferred raster, which its EDID lists first. When the link
  // cannot carry that raster, the mode runs at its own size with the mode table's timing, which is then also the one
  // that is set, so that the panel is not left dark.
  if (!display.IsA(kFlatPanelDisplays) || !find(nullptr) || !FitsWithin(mode, found.mode)) return std::nullopt;
  // For example, 1024 by 768 on a panel that prefers 1600 by 1200 gets the timing of the larger
  // raster if the link can carry it.
  return LinkCarries(display, mode, found.timing) ? std::optional(found.timing) : ModeTableTiming(vox, mode);
}

}  // namespace

std::optional<ControllerTiming> VoxGetNativeTiming(const VoxDisplayRecord& display, const VoxModeRecord& mode) {
  ControllerTiming timing;
  if (!display.HasFeature(VOX_DISPLAY_FEATURE_NATIVE_MODES) ||
      !display.object->DisplayGetNativeTiming(display.data, mode, timing)) {
    return std::nullopt;
  }
  return timing;
}

std::optional<ControllerTiming> VoxGetDisplayTiming(VoxInstance& vox, const VoxDisplayRecord& display,
                                                    const VoxModeRecord& mode) {
  // A stored timing overrides whatever the display itself reports.
  if (const std::optional<ControllerTiming> stored = VoxGetDetailedTiming(vox, display.Type(), mode)) return stored;
  if (!display.HasEdid() || (display.IsA(kAnalogDisplays) && IsBelowVga(mode)))
    return VoxGetNativeTiming(display, mode);
  return FindEdidTiming(vox, display, mode);
}

std::optional<ControllerTiming> VoxFindDisplayTiming(VoxInstance& vox, uint32_t types, const VoxModeRecord& mode) {
  // The displays share one timing, so flat panels are sought before TV and CRT. Only the display
  // found is asked; if it has no timing, the others are not tried.
  const VoxDisplayRecord* display =
      VoxFindPreferredDisplay(vox,
                              {VOX_DISPLAY_LCD, VOX_DISPLAY_DFP, VOX_DISPLAY_DFP2, VOX_DISPLAY_TV, VOX_DISPLAY_CV,
                               VOX_DISPLAY_CRT, VOX_DISPLAY_CRT2},
                              VoxDisplaysOfTypes(vox, types));
  return display ? VoxGetDisplayTiming(vox, *display, mode) : std::nullopt;
}

std::optional<ControllerTiming> VoxGetModeTiming(VoxInstance& vox, uint32_t types, const VoxModeRecord& mode) {
  // A mode without a size is turned away before any source is consulted.
  if (mode.width == 0 || mode.height == 0) return std::nullopt;
  if (const std::optional<ControllerTiming> own = VoxFindDisplayTiming(vox, types, mode)) return own;
  return ModeTableTiming(vox, mode);
}

}  // namespace zrv::mini
