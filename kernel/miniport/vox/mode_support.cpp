/*
 * Works out, for each row of the mode table, which displays can show it on which controller, and
 * gathers each display's MaxMode on the way. A pass puts every row to every display; CanShow then
 * goes through the fixed limits, the restricted list, the monitor, the timing and the display
 * object. The width and height of MaxMode never shrink during a pass, so VoxRebuildModeSupport
 * clears them before it and hands the panels' new sizes to the controllers after it. A table
 * borrowed from another chip is left as it is.
 */
#include "kernel/miniport/vox/mode_support.h"

#include <algorithm>

#include "kernel/miniport/vox/controller_mode.h"
#include "kernel/miniport/vox/detailed_timing.h"
#include "kernel/miniport/vox/mode_list.h"
#include "kernel/miniport/vox/mode_table.h"
#include "kernel/miniport/vox/monitor_info.h"
#include "kernel/miniport/vox/monitor_key.h"
#include "kernel/miniport/vox/selection.h"
#include "kernel/miniport/vox/timing_lookup.h"

namespace zrv::mini {
namespace {

// What one TMDS link carries at 60 Hz, and what it is held to under VOXRULE_LIMITTMDSMODES.
constexpr VoxModeRecord kTmdsLimit = {.width = 1600, .height = 1200};
constexpr VoxModeRecord kStrictTmdsLimit = {.width = 1280, .height = 1024};
constexpr uint32_t kMaxFlatPanelRefresh = 75;

// The one panel that is 1600 wide without being 1200 high.
constexpr uint32_t kWidePanelProduct = 0x1006;
constexpr uint32_t kWidePanelHeight = 1024;

constexpr uint32_t kInterlacedTvRefresh = 30;

bool WithinFlatPanelLimits(const VoxDisplayRecord& display, const VoxModeRecord& mode) {
  // A panel shows whole frames; an interlaced mode would reach it as half pictures at half the rate.
  if (mode.refresh > kMaxFlatPanelRefresh || (mode.flags & mode_flag::kInterlaced)) return false;
  // Below 1600 the height does not matter, so 1280x1024 passes at 75 Hz. Above it the refresh must
  // be under 60: 1920x1200 passes at 50 Hz and fails at 60. At exactly 1600 wide, 60 Hz is
  // allowed, but only with 1200 lines or, on the wide panel, up to 1024.
  if (mode.width < kTmdsLimit.width) return true;
  if (mode.width > kTmdsLimit.width) return mode.refresh < kStandardRefresh;
  const bool widePanel = display.flags.Has(DisplayFlag::kEdidValid) && display.EdidInfo.product == kWidePanelProduct;
  return mode.refresh <= kStandardRefresh &&
         (mode.height == kTmdsLimit.height || (widePanel && mode.height <= kWidePanelHeight));
}

bool ExceedsStrictTmdsLimit(const VoxModeRecord& mode) {
  // Both sides must be larger for 60 Hz to be too much: 1600x1200 at 60 exceeds the limit,
  // 1600x1024 at 60 does not. Above 60 Hz, reaching 1280x1024 is enough, so that size exceeds it
  // at 75 while 1280x960 does not.
  const bool larger = mode.width > kStrictTmdsLimit.width && mode.height > kStrictTmdsLimit.height;
  return (larger && mode.refresh >= kStandardRefresh) ||
         (FitsWithin(kStrictTmdsLimit, mode) && mode.refresh > kStandardRefresh);
}

bool ObjectAccepts(const VoxDisplayRecord& display, const VoxModeRecord& mode, const ControllerTiming* timing) {
  return display.HasFeature(VOX_DISPLAY_FEATURE_MODE_CHECK_EX)
             ? display.object->DisplayIsModeSupportedEx(display.data, mode, timing)
             : display.object->DisplayIsModeSupported(display.data, mode);
}

bool HasNativeTiming(VoxInstance& vox, const VoxDisplayRecord& display, const VoxModeRecord& mode) {
  return display.HasFeature(VOX_DISPLAY_FEATURE_NATIVE_MODES)
             ? VoxGetNativeTiming(display, mode).has_value()
             : VoxGetDetailedTiming(vox, display.Type(), mode).has_value();
}

bool CanShow(VoxInstance& vox, const VoxDisplayRecord& display, const VoxModeRecord& mode) {
  const bool withinLimits =
      display.IsA(kFlatPanelDisplays) ? WithinFlatPanelLimits(display, mode) : mode.refresh >= kStandardRefresh;
  if (!withinLimits || VoxMatchModeList(mode, display.restrictedModes)) return false;
  if (!VoxMonitorAllowsMode(vox, display, mode)) return false;

  const std::optional<ControllerTiming> timing = VoxGetModeTiming(vox, display.Type(), mode);
  // The object is asked even when no timing was found; the mode is refused afterwards. The native
  // test is needed because a row that one display brought in is put to all the others too.
  return ObjectAccepts(display, mode, TimingOrNull(timing)) && timing &&
         (!(mode.flags & mode_flag::kNativeTiming) || HasNativeTiming(vox, display, mode));
}

void GrowMaxMode(VoxDisplayRecord& display, const VoxModeRecord& mode) {
  VoxModeRecord& largest = display.MaxMode;
  // A panel's refresh is the one that goes with its size.
  const bool setsSize = mode.width >= largest.width || mode.height >= largest.height;
  largest.refresh = display.IsA(kDigitalDisplays) && setsSize ? mode.refresh : std::max(largest.refresh, mode.refresh);
  // The sides grow separately: 1600x1024 and 1280x1200 together give 1600x1200, which no row need
  // have.
  largest.width = std::max(largest.width, mode.width);
  largest.height = std::max(largest.height, mode.height);
}

// For rows with kOwnTiming, where the controller has to accept the very timing that the display
// would get. A display without a timing for the mode drops out.
uint32_t KeepDisplaysWithOwnTiming(VoxInstance& vox, const VoxControllerRecord& controller, const VoxModeRecord& mode,
                                   uint32_t displays) {
  uint32_t kept = 0;
  for (const VoxDisplayRecord& display : vox.Displays(displays)) {
    const std::optional<ControllerTiming> timing = VoxFindDisplayTiming(vox, display.Type(), mode);
    if (timing && VoxControllerAcceptsMode(controller, mode, display.Type(), &*timing)) kept |= display.Bit();
  }
  return kept;
}

void FillRow(VoxInstance& vox, VoxModeEntry& row) {
  const uint32_t displays = VoxGetModeDisplayVector(vox, row.mode);
  // Controllers outside row.controllers keep an empty vector, so the mode search finds no display
  // of theirs on this row.
  row.displays = {};
  for (const VoxControllerRecord& controller : vox.Controllers(row.controllers)) {
    row.displays[controller.index] = row.extraFlags.Has(RowFlag::kOwnTiming)
                                         ? KeepDisplaysWithOwnTiming(vox, controller, row.mode, displays)
                                         : displays;
  }
}

// The schemes weigh the displays' sizes. What is stored stays the user's until a view is next enabled.
void RefreshSelectionTables(VoxInstance& vox) {
  if (vox.rules[VOXRULE_DISABLEDYNAMICOBJECTMAPUPDATE] || VoxFindResizedDisplays(vox) == 0) return;
  VoxBuildSelectionTable(vox, SelectionTableId::kSelectObjectData);
  VoxBuildSelectionTable(vox, SelectionTableId::kObjectData);
  vox.state.Clear({VoxState::kStoreSelectObjectData, VoxState::kStoreObjectData});
}

}  // namespace

bool VoxIsModeSupportedByDisplay(VoxInstance& vox, VoxDisplayRecord& display, const VoxModeRecord& mode) {
  if (IsOversizedDesktop(mode)) return false;
  const bool shown = CanShow(vox, display, mode);
  if (shown) GrowMaxMode(display, mode);
  if (!vox.rules[VOXRULE_LIMITTMDSMODES] || !display.IsA(kFlatPanelDisplays)) return shown;
  // Under the rule a panel keeps the VGA raster even if CanShow refused it; without the rule there
  // is no such exception.
  return (shown && !ExceedsStrictTmdsLimit(mode)) || SameRaster(mode, VgaMode(0));
}

uint32_t VoxGetModeDisplayVector(VoxInstance& vox, const VoxModeRecord& mode) {
  uint32_t displays = 0;
  for (VoxDisplayRecord& display : vox.Displays()) {
    if (VoxIsModeSupportedByDisplay(vox, display, mode)) displays |= display.Bit();
  }
  return displays;
}

void VoxBuildModeDisplayVectors(VoxInstance& vox) {
  // The rows belong to the other chip, which has filled in their vectors already.
  if (vox.state.Has(VoxState::kSharedModeTable)) return;
  for (VoxModeEntry& row : vox.Modes()) FillRow(vox, row);
  vox.findCursor = vox.enumCursor = {};
  RefreshSelectionTables(vox);
  VoxMarkMaxModesForStore(vox);
  // Has to follow the filling of the rows: a chip that takes the table over skips this function's
  // work and uses the vectors as they stand.
  VoxOfferModeTable(vox);
}

void VoxRebuildModeSupport(VoxInstance& vox) {
  if (!vox.state.Has(VoxState::kDisplaysChanged)) return;
  vox.state.Clear(VoxState::kDisplaysChanged);
  // The pass would not run, and so would not find the sizes again.
  if (vox.state.Has(VoxState::kSharedModeTable)) return;

  for (VoxDisplayRecord& display : vox.Displays()) display.MaxMode = {};
  VoxBuildModeDisplayVectors(vox);
  for (const VoxDisplayRecord& panel : vox.Displays(VoxDisplaysOfTypes(vox, kDigitalDisplays))) {
    VoxSetDfpSize(vox, panel.MaxMode.width, panel.MaxMode.height, panel.Type());
  }
}

// Asks the display about VGA, interlaced VGA at 30 Hz and then its largest size at 60 Hz, and
// takes the first that it supports. The largest size interlaced is returned unasked, so the caller
// gets a mode even when all three are refused.
VoxModeRecord VoxGetCvFallbackMode(const VoxDisplayRecord& display) {
  const auto interlaced = [](VoxModeRecord mode) {
    mode.flags = mode_flag::kInterlaced;
    mode.refresh = kInterlacedTvRefresh;
    return mode;
  };
  const VoxModeRecord smallest = VgaMode(kHighColourDepth);
  const VoxModeRecord largest = {0, display.MaxMode.width, display.MaxMode.height, kHighColourDepth, kStandardRefresh};
  for (const VoxModeRecord& mode : {smallest, interlaced(smallest), largest}) {
    if (display.object->DisplayIsModeSupported(display.data, mode)) return mode;
  }
  return interlaced(largest);
}

}  // namespace zrv::mini
