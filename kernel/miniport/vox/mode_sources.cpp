/*
 * Rebuilds the mode table from nothing. The registry's lists are read first, because the adding
 * steps filter against them and one step takes its modes from them. The controllers' lists, native
 * modes, listed modes with a timing, EDID timings and desktop modes then go in through VoxAddMode,
 * directly or by way of VoxAddControllerModes. Hiding rows and working out their displays come
 * last, since both act on the rows that are there by then.
 */
#include "kernel/miniport/vox/mode_sources.h"

#include <algorithm>

#include "kernel/miniport/vox/detailed_timing.h"
#include "kernel/miniport/vox/edid.h"
#include "kernel/miniport/vox/mode_list.h"
#include "kernel/miniport/vox/mode_support.h"
#include "kernel/miniport/vox/mode_table.h"
#include "kernel/miniport/vox/timing_lookup.h"

namespace zrv::mini {
namespace {

constexpr size_t kMaxNativeModes = 25;

// A zero field sets no limit.
struct ResolutionLimits {
  VoxModeRecord minimum;
  VoxModeRecord maximum;
};

// A board with the memory for them has other limits while one of the very large panels is plugged in.
bool VoxUseSecondResolutionLimits(const VoxInstance& vox) {
  constexpr uint32_t kMinMemory = 256 << 20;
  constexpr std::pair<uint32_t, uint32_t> kLargePanels[] = {{0x4D24, 0x251F}, {0x635A, 0x2F0C}, {0x635A, 0x3411}};

  return vox.adapter.MemorySize >= kMinMemory && std::ranges::any_of(vox.Displays(), [&](const auto& display) {
           const std::pair monitor(display.EdidInfo.manufacturer, display.EdidInfo.product);
           return display.IsA(kFlatPanelDisplays) && display.flags.Has(DisplayFlag::kEdidValid) &&
                  std::ranges::count(kLargePanels, monitor) != 0;
         });
}

ResolutionLimits VoxReadResolutionLimits(VoxInstance& vox) {
  // A missing value becomes a record of zeros, which sets no limit.
  const auto read = [&](const char* name) { return VoxReadBcdMode(vox, name).value_or(VoxModeRecord{}); };
  if (VoxUseSecondResolutionLimits(vox)) return {read("VOXOPTION_MinRes2BCD"), read("VOXOPTION_MaxRes2BCD")};
  return {read("VOXOPTION_MinResBCD"), read("VOXOPTION_MaxResBCD")};
}

bool VoxModeWithinLimits(const VoxModeRecord& mode, const ResolutionLimits& limits) {
  const auto within = [&](uint32_t VoxModeRecord::*field) {
    // A zero minimum passes by itself, since the fields are unsigned, but a zero maximum would
    // refuse every real mode and so has its own test. With a maximum of 1600 wide and 0 high,
    // 1600x1200 passes and 1920x1080 fails on its width.
    return mode.*field >= limits.minimum.*field && (limits.maximum.*field == 0 || mode.*field <= limits.maximum.*field);
  };
  return within(&VoxModeRecord::width) && within(&VoxModeRecord::height) && within(&VoxModeRecord::bitsPerPixel) &&
         within(&VoxModeRecord::refresh);
}

VoxModeRecord WithFlags(VoxModeRecord mode, uint32_t flags) {
  mode.flags |= flags;
  return mode;
}

uint32_t AspectFlag(const VoxModeRecord& mode) { return IsFourByThree(mode) ? 0 : mode_flag::kWideAspect; }

// Goes on when the table is full, so that every controller is entered in the rows that it shares with the first.
void VoxAddControllerListModes(VoxInstance& vox, const ResolutionLimits& limits) {
  for (const VoxControllerRecord& controller : vox.Controllers()) {
    ControllerStartupMode next{};
    // The controller walks its own list: `first` is true for the opening call alone, and `next`
    // goes back in with the previous mode still in it, so it must not be cleared inside the loop.
    for (bool first = true; controller.object->ControllerGetStartupMode(controller.data, next, first); first = false) {
      const VoxModeRecord mode = {next.flags, next.width, next.height, next.bitsPerPixel, next.refresh};
      // Standard modes need no entry in the registry's list; a non-standard one gets in here only
      // by having one.
      const bool wanted = !(mode.flags & mode_flag::kNonStandard) || VoxMatchModeList(mode, vox.nonStandardModes);
      if (wanted && VoxModeWithinLimits(mode, limits)) VoxAddMode(vox, mode, controller, nullptr);
    }
  }
}

void VoxAddNativeModes(VoxInstance& vox) {
  for (const VoxDisplayRecord& display : vox.Displays()) {
    if (!display.HasFeature(VOX_DISPLAY_FEATURE_NATIVE_MODES)) continue;
    std::array<VoxModeRecord, kMaxNativeModes> modes{};
    const uint32_t count = display.object->DisplayGetNativeModes(display.data, modes);
    for (const VoxModeRecord& mode : std::span(modes).first(count)) {
      const std::optional<ControllerTiming> timing = VoxGetNativeTiming(display, mode);
      if (!timing) continue;
      // kNativeTiming makes CanShow demand a native or detailed timing from whichever display is
      // asked about the row. A 50 Hz mode also gets kCustomRefresh, a 60 Hz one does not.
      const uint32_t flags = mode_flag::kNativeTiming | mode_flag::kNonStandard | AspectFlag(mode) |
                             (mode.refresh != kStandardRefresh ? mode_flag::kCustomRefresh : 0);
      VoxAddControllerModes(vox, WithFlags(mode, flags), &*timing);
    }
  }
}

// An entry without a depth is offered at each of kDepths; one without a width, height or refresh
// adds nothing, as VoxAddControllerModes drops it.
void VoxAddListModesWithTiming(VoxInstance& vox) {
  for (size_t i = 0; const std::optional<VoxModeRecord> mode = VoxModeListAt(vox.nonStandardModes, i); ++i) {
    const std::optional<ControllerTiming> timing = VoxReadModeTiming(vox, kAllDisplayTypes, *mode);
    if (!timing) continue;
    VoxAddControllerModes(vox, WithFlags(*mode, mode_flag::kNonStandard | AspectFlag(*mode)), &*timing);
  }
}

void VoxAddEdidModes(VoxInstance& vox) {
  if (!vox.rules[VOXRULE_ADDNATIVEMODESTOMODETABLE]) return;
  for (const VoxDisplayRecord& display : vox.Displays()) {
    if (!display.flags.Has(DisplayFlag::kEdidValid)) continue;
    std::array<EdidTiming, edid::kDescriptorCount> timings{};
    const uint32_t count = VoxGetEdidDetailedTimings(display.Edid, &display.EdidInfo, nullptr, timings);
    for (const auto& [timing, mode] : std::span(timings).first(count)) {
      VoxAddControllerModes(vox, WithFlags(mode, AspectFlag(mode)), &timing);
    }
  }
}

// Returns whether the list has any entry.
bool AddDesktopModes(VoxInstance& vox, const char* name, uint32_t flag) {
  const ModeList list = VoxReadBcdModeList(vox, name);
  // Counts the entries read, not the rows added: a list whose modes are all refused still makes
  // the result true.
  size_t count = 0;
  for (; const std::optional<VoxModeRecord> mode = VoxModeListAt(list, count); ++count) {
    VoxAddControllerModes(vox, WithFlags(*mode, flag), nullptr);
  }
  return count != 0;
}

void VoxAddLargeDesktopModes(VoxInstance& vox) {
  if (vox.rules[VOXRULE_DISABLEPSEUDOLARGEDESKTOP] || vox.modeCount == kMaxModes) return;
  if (AddDesktopModes(vox, "VOXLargeDesktopModesBCD", mode_flag::kLargeDesktop)) {
    vox.state.Set(VoxState::kPseudoLargeDesktop);
  }
}

void VoxAddVirtualDesktopModes(VoxInstance& vox) {
  AddDesktopModes(vox, "VOXVirtualDesktopModesBCD", mode_flag::kVirtualDesktop);
}

void VoxMarkViewOnlyModes(VoxInstance& vox) {
  const ModeList list = VoxReadBcdModeList(vox, "VOXViewOnlyModesBCD");
  for (size_t i = 0; const std::optional<VoxModeRecord> mode = VoxModeListAt(list, i); ++i) {
    VoxSetModeFlag(vox, *mode, RowFlag::kHidden, true);
  }
}

}  // namespace

void VoxBuildModeTable(VoxInstance& vox) {
  vox.modeCount = 0;
  vox.restrictedModes = VoxReadModeList(vox, "VOXRestrictedModes");
  vox.dxModes = VoxReadModeList(vox, "VOXDXModes");
  vox.nonStandardModes = VoxReadModeList(vox, "VOXNonStandardModes");

  // The controllers' own modes have to go in first. OfferToControllers gives kOwnTiming to modes
  // that are not yet in the table, and to large desktops, so an ordinary mode entered here stays
  // without that flag when a later source brings it again. These modes also get their places
  // before the table can fill up.
  VoxAddControllerListModes(vox, VoxReadResolutionLimits(vox));
  VoxAddNativeModes(vox);
  VoxAddListModesWithTiming(vox);
  VoxAddEdidModes(vox);
  VoxAddLargeDesktopModes(vox);
  VoxAddVirtualDesktopModes(vox);
  VoxMarkViewOnlyModes(vox);
  // Needs the finished rows, as FillRow reads their controllers and the kOwnTiming flag.
  VoxBuildModeDisplayVectors(vox);
}

}  // namespace zrv::mini
