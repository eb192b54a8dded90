/*
 * Sets the mode of a view and keeps the related state of controllers, memory and routing in step.
 * VoxSetViewMode hands the request to TrySetMode, which admits the mode, finds its table row,
 * makes sure the view has a controller and validates one request per controller. Only then does
 * ShowDesktop swap the new desktop into the view record and have ProgramControllers place and
 * program the controllers. If one of them fails, snapshots and the exchanged desktop bring back
 * the earlier state. The remaining functions release a view's resources, report its state or pass
 * events and palettes to its controllers.
 */
#include "kernel/miniport/vox/set_mode.h"

#include <algorithm>
#include <utility>

#include "common/numeric.h"
#include "kernel/miniport/vox/controller_mode.h"
#include "kernel/miniport/vox/display_state.h"
#include "kernel/miniport/vox/mode_table.h"
#include "kernel/miniport/vox/mode_validation.h"
#include "kernel/miniport/vox/outputs.h"
#include "kernel/miniport/vox/power.h"
#include "kernel/miniport/vox/registry.h"
#include "kernel/miniport/vox/views.h"

namespace zrv::mini {
namespace {

// Scan-out can start only at every eighth pixel.
constexpr int32_t kScanOutAlignment = 8;

// What a view scans out, kept together so that ExchangeDesktop can swap it in and out as a unit.
struct Desktop {
  VoxModeRecord mode;
  uint32_t displayOffset;
  // Counted in pixels; the offset calculations multiply it by the bytes per pixel.
  uint32_t pitch;
};

void MarkInstalled(VoxInstance& vox) {
  if (vox.rules[VOXRULE_REGISTRYACCESS] && !MpReadRegistryDword(*vox.service, kInstallFlagValue)) {
    VoxWriteRecord(*vox.service, kInstallFlagValue, uint32_t{1});
  }
}

// Returns how far the search may stray, or nothing when the view will not have the mode.
std::optional<Flags<ValidationFlag>> AdmitMode(VoxInstance& vox, VoxViewRecord& view, VoxModeRecord& mode) {
  // Dropping the pending mark sends every mode through the ordinary checks below.
  if (vox.rules[VOXRULE_NOFORCEBOOT]) view.defaultModePending = false;
  if (view.defaultModePending) {
    // While the default mode is pending, any other mode is refused. The matching one clears the
    // mark and skips both the depth check and the refresh lookup.
    if (!SameMode(mode, view.defaultMode)) return std::nullopt;
    view.defaultModePending = false;
    return Flags<ValidationFlag>{};
  }
  if (VoxIsDepthBarred(vox, view.index, mode)) return std::nullopt;
  Flags<ValidationFlag> flags = VoxResolveRefresh(vox, mode);
  // Pruning is ignored just when the refresh rate was not given with the mode.
  flags.Set(ValidationFlag::kIgnorePruning, flags.Has(ValidationFlag::kRefreshNotGiven));
  return flags;
}

template <typename Record>
Record ReadModeValue(VoxInstance& vox, const char* base, const VoxModeRecord& mode, bool wanted) {
  // An unwanted or unstored value comes back as a zeroed record, so a lock or refresh override
  // read for an earlier mode does not linger.
  if (!wanted) return {};
  return VoxReadRecord<Record>(*vox.service, VoxFormatModeValueName(base, mode).Text()).value_or(Record{});
}

VoxRectangle WholeDesktop(const VoxModeRecord& mode) {
  return {0, 0, static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height)};
}

VoxRectangle HalfDesktop(const VoxModeRecord& mode, uint32_t controller) {
  // Multiplying before halving lets the two halves meet without a gap at odd sizes: a width of
  // 1025 gives 0 to 512 for controller 0 and 512 to 1025 for controller 1.
  const auto edge = [](uint32_t size, uint32_t n) { return static_cast<int32_t>(n * size / 2); };
  VoxRectangle half = WholeDesktop(mode);
  if (mode.width >= mode.height) {
    half.left = edge(mode.width, controller);
    half.right = edge(mode.width, controller + 1);
  } else {
    half.top = edge(mode.height, controller);
    half.bottom = edge(mode.height, controller + 1);
  }
  return half;
}

bool IsInside(const VoxRectangle& part, const VoxRectangle& whole) {
  // The strict comparisons of left with right and top with bottom reject an empty rectangle, so a
  // zeroed lock never counts as inside.
  return part.left >= whole.left && part.left < part.right && part.right <= whole.right && part.top >= whole.top &&
         part.top < part.bottom && part.bottom <= whole.bottom;
}

VoxRectangle CentreIn(const VoxRectangle& area, const VoxModeRecord& shown) {
  const VoxRectangle size = WholeDesktop(shown);
  // When the shown mode is larger than the area the difference is negative, and the lower bound of
  // 0 keeps the start on the desktop: 1280 pixels in an area from 0 to 1024 give -128, which
  // becomes 0.
  const int32_t left = std::max(area.left + (area.right - area.left - size.right) / 2, 0);
  const int32_t top = std::max(area.top + (area.bottom - area.top - size.bottom) / 2, 0);
  // For example, 1000 pixels centred between 1280 and 2560 start at 1420, which moves up to 1424.
  // The right edge is derived from the aligned value, so the width stays the same.
  const int32_t aligned = AlignUp(left, kScanOutAlignment);
  return {aligned, top, aligned + size.right, top + size.bottom};
}

void PlaceController(const VoxInstance& vox, VoxControllerRecord& controller, const VoxModeRecord& desktop,
                     const VoxModeRecord& shown, bool halved) {
  const VoxRectangle& lock = vox.viewLock[controller.index];
  const VoxRectangle whole = WholeDesktop(desktop);
  // A controller counts as placed when the desktop is split or a lock was stored for it.
  const bool placed = halved || lock != VoxRectangle{};
  controller.viewWidth = desktop.width;
  controller.viewHeight = desktop.height;
  // A stored lock wins if it lies within the desktop. One that does not fit is replaced by this
  // controller's half, and an unplaced controller covers the whole desktop.
  controller.destination = !placed ? whole : IsInside(lock, whole) ? lock : HalfDesktop(desktop, controller.index);
  controller.source = CentreIn(controller.destination, shown);
  controller.flags.Set(ControllerFlag::kPlaced, placed);
  controller.flags.Set(ControllerFlag::kForceAdjustments, desktop.flags & mode_flag::kForceAdjustments);
  controller.flags.Set(ControllerFlag::kPlayback, desktop.flags & mode_flag::kPlayback);
}

uint32_t ScanOutOffset(const VoxControllerRecord& controller, const Desktop& desktop) {
  // Such a controller is told its position apart from the offset.
  if (controller.HasCapB(controller_cap_b::kSetOffsetRegisters)) return desktop.displayOffset;

  const auto x = static_cast<uint32_t>(controller.source.left);
  const auto y = static_cast<uint32_t>(controller.source.top);
  const uint32_t bytes = BytesPerPixel(desktop.mode);
  ControllerDisplayStart start{};
  controller.object->ControllerGetDisplayStart(controller.data, controller.index, start);
  // In the linear case, x 8, y 2, a pitch of 1024 and 4 bytes per pixel give (8 + 2048) * 4 =
  // 8224. At 3 bytes the result is then rounded down to a multiple of 24: x 0, y 1 and a pitch of
  // 1028 give 3084, which becomes 3072.
  const uint32_t offset = start.flags & ControllerDisplayStart::kTiled
                              ? VoxTiledOffset(x, y, bytes, desktop.pitch, start.tileWidth, start.tileHeight)
                              : (x + desktop.pitch * y) * bytes;
  // Three-byte pixels meet the controller's eight-byte words only at every eighth pixel.
  return desktop.displayOffset + (bytes == 3 ? offset - offset % (bytes * kScanOutAlignment) : offset);
}

bool ProgramControllers(VoxInstance& vox, const VoxViewRecord& view, const Desktop& desktop,
                        const VoxModeRequests& requests, bool halved) {
  // Indexed by controller; slots of controllers that do not serve the view stay empty and are
  // skipped on restore.
  std::array<std::optional<ControllerSnapshot>, kMaxControllers> before;
  for (VoxControllerRecord& controller : vox.Controllers(view.controllers)) {
    const auto& [mode, displays] = requests[controller.index];
    // The snapshot has to come before PlaceController, which overwrites the placement in the
    // controller record.
    before[controller.index].emplace(vox, controller);
    PlaceController(vox, controller, desktop.mode, mode, halved);

    controller.flags.Set(ControllerFlag::kSendModeEvents);
    // ScanOutOffset reads the source rectangle that PlaceController has just filled in, so the
    // placement must come first.
    const bool done =
        VoxSetControllerMode(vox, mode, controller, displays, ScanOutOffset(controller, desktop), desktop.pitch);
    // Cleared before the result is examined, so that the flag does not stay set on a failure and
    // is off for this controller while the snapshots are restored.
    controller.flags.Clear(ControllerFlag::kSendModeEvents);
    if (done) continue;

    // One failure undoes the whole view, including controllers that were already programmed and
    // the one that failed.
    for (const std::optional<ControllerSnapshot>& snapshot : before) {
      if (snapshot) snapshot->Restore(vox);
    }
    return false;
  }
  return true;
}

void ChargeMemory(VoxInstance& vox, VoxViewRecord& view, uint64_t bytes) {
  // The old charge is returned before the new one is taken, so repeated mode sets do not add up:
  // going from 4 MB to 6 MB lowers the free memory by 2 MB. Passing 0 just returns the charge.
  vox.freeMemory += view.chargedMemory;
  view.chargedMemory = static_cast<uint32_t>(bytes);
  vox.freeMemory -= view.chargedMemory;
}

Desktop ExchangeDesktop(VoxViewRecord& view, const Desktop& desktop) {
  return {std::exchange(view.mode, desktop.mode), std::exchange(view.displayOffset, desktop.displayOffset),
          std::exchange(view.pitch, desktop.pitch)};
}

bool ShowDesktop(VoxInstance& vox, VoxViewRecord& view, const Desktop& desktop, const VoxModeRequests& requests,
                 bool halved) {
  MpNotifyDisplayEvent(*vox.service, {view.index, DisplayEventCode::kViewModeSet});
  // The view record already holds the new desktop while the controllers are being programmed. On
  // failure the same exchange puts the old one back.
  const Desktop previous = ExchangeDesktop(view, desktop);
  if (!ProgramControllers(vox, view, desktop, requests, halved)) {
    ExchangeDesktop(view, previous);
    return false;
  }
  // The previous mode, the mode-set flag and the memory charge change only after every controller
  // has accepted its mode.
  view.previousMode = previous.mode;
  view.flags.Set(ViewFlag::kModeSet);
  ChargeMemory(vox, view, VoxModeMemory(desktop.mode));
  if (vox.enabledViewCount == kMaxViews) {
    VoxSendControllerEvent(vox.controllers[0], ControllerEvent::kBothControllersInUse);
  }
  return true;
}

bool SplitDesktop(const VoxInstance& vox, VoxModeRequests& requests) {
  if (!VoxHalveRequests(vox, requests)) return false;
  for (uint32_t controller = 0; controller < kMaxControllers; ++controller) {
    // A zero means that no override was stored, and the refresh rate of the request stands.
    if (vox.refreshOverride[controller] != 0) requests[controller].mode.refresh = vox.refreshOverride[controller];
  }
  return true;
}

// The desktop is taken by value, so changes to its mode stay local until ShowDesktop copies it
// into the view.
bool TrySetMode(VoxInstance& vox, VoxViewRecord& view, Desktop desktop, bool search) {
  VoxModeRecord& mode = desktop.mode;
  const std::optional<Flags<ValidationFlag>> flags = AdmitMode(vox, view, mode);
  // A row is looked up only for an admitted mode, so a non-null row also guarantees that the flags
  // used below have a value.
  const VoxModeEntry* row = flags ? VoxFindRequestedRow(vox, mode, search) : nullptr;
  if (!row || (view.controllers == 0 && !VoxAssignSpareController(vox, view.index))) return false;
  mode.flags |= row->mode.flags;
  if (vox.ebbtide.present) VoxUpdateColourDepthReduction(vox, view.index, mode);

  // Read after the spare controller has been requested, since a view may arrive here with no
  // controllers at all.
  const bool onBoth = view.controllers == kBothControllers;
  vox.viewLock =
      ReadModeValue<decltype(vox.viewLock)>(vox, kViewLockValue, mode, onBoth && vox.rules[VOXRULE_SAVEPANLOCK]);
  vox.refreshOverride =
      ReadModeValue<decltype(vox.refreshOverride)>(vox, kRefreshOverrideValue, mode, IsLargeDesktop(mode));
  VoxMarkAwaitingMode(vox, view);

  const bool halved = onBoth && IsLargeDesktop(mode);
  VoxModeRequests requests = VoxBuildViewRequests(vox, view, mode);
  // The order matters: the requests are halved first so that validation sees what each controller
  // will show, and the hardware is programmed last, once modes and memory have passed.
  return (!halved || SplitDesktop(vox, requests)) && VoxFindViewModes(vox, view, requests, search, *flags) &&
         VoxViewHasMemoryFor(vox, view, mode) && ShowDesktop(vox, view, desktop, requests, halved);
}

void SetExclusive(VoxInstance& vox, uint32_t view, bool exclusive) {
  vox.views[view].flags.Set(ViewFlag::kExclusive, exclusive);
  // The event goes through controller 0 whichever view is meant; the view itself is told apart
  // only by its flag.
  VoxSendControllerEvent(vox.controllers[0],
                         exclusive ? ControllerEvent::kEnterExclusiveMode : ControllerEvent::kLeaveExclusiveMode);
}

}  // namespace

uint32_t VoxSetViewMode(VoxInstance& vox, uint32_t index, const VoxModeRecord& mode, uint32_t displayOffset,
                        uint32_t pitch, bool search) {
  vox.state.Clear({VoxState::kNoModeSetYet, VoxState::kResumeDetected});
  VoxRememberPowerStates(vox);
  VoxViewRecord& view = vox.views[index];
  if (!view.Enabled()) return 0;
  MarkInstalled(vox);

  const bool done = TrySetMode(vox, view, {mode, displayOffset, pitch}, search);
  // This clean-up, the routing notice and the power report run whether or not the mode was set.
  for (VoxDisplayRecord& display : vox.Displays()) {
    if (!display.Enabled()) VoxDisableDisplayOutput(vox, display);
  }
  VoxNotifyDisplayRouting(vox, /*withConnectedTypes=*/false, /*notifyBios=*/false);
  VoxReportPowerStateChange(vox, index);
  return done ? view.controllers : 0;
}

uint32_t VoxSetModeByIndex(VoxInstance& vox, uint32_t view, uint32_t modeIndex, bool search) {
  if (modeIndex >= vox.modeCount) return 0;
  const VoxModeRecord& mode = vox.modeTable[modeIndex].mode;
  // The desktop starts at offset 0 with no padding between lines, so the pitch equals the width.
  return VoxSetViewMode(vox, view, mode, 0, mode.width, search);
}

void VoxReleaseViewControllers(VoxInstance& vox, uint32_t index) {
  VoxViewRecord& view = vox.views[index];
  if (!view.Enabled()) return;
  // Sent while the controllers still belong to the view, before they are released.
  MpNotifyDisplayEvent(*vox.service, {index, DisplayEventCode::kControllersReleased});
  VoxReturnViewResources(vox, view);
}

void VoxReturnViewResources(VoxInstance& vox, VoxViewRecord& view) {
  for (VoxControllerRecord& controller : vox.Controllers(view.controllers)) VoxReleaseController(controller);
  // A charge of 0 returns the memory, so a second call has nothing further to give back.
  ChargeMemory(vox, view, 0);
  view.flags.Clear(ViewFlag::kModeSet);
}

void VoxNotifyDisplayRouting(VoxInstance& vox, bool withConnectedTypes, bool notifyBios) {
  std::array<uint32_t, kMaxControllers> featureWords{};
  const VoxControllerRecord* last = nullptr;
  for (const VoxControllerRecord& controller : vox.Controllers()) {
    if (!controller.Active()) continue;
    featureWords[controller.index] = controller.featureWord;
    last = &controller;
  }
  // One call covers all controllers and is made through the last active one. If only controller 1
  // is active, the first word stays 0. Nothing is sent when no controller is active or the object
  // has no such entry.
  if (!last || !last->HasCapA(controller_cap_a::kDisplayRouting) || !last->object->ControllerSetDisplayRouting) return;
  last->object->ControllerSetDisplayRouting(last->data, std::span(featureWords).first(vox.controllerCount),
                                            withConnectedTypes ? VoxTypesOfDisplays(vox, vox.connectedDisplays) : 0,
                                            notifyBios);
}

bool VoxGetDefaultMode(const VoxInstance& vox, uint32_t view, VoxModeRecord& mode) {
  mode = vox.views[view].defaultMode;
  mode.flags = 0;
  return true;
}

bool VoxGetControllerState(const VoxInstance& vox, VoxModeRecord& mode, VoxRectangle& source, VoxRectangle& destination,
                           uint32_t index) {
  if (index >= vox.controllerCount || !vox.controllers[index].Active()) return false;
  const VoxControllerRecord& controller = vox.controllers[index];
  mode = controller.mode;
  source = controller.source;
  // An unplaced controller reports the full desktop size that PlaceController recorded, starting
  // at the origin.
  destination = controller.flags.Has(ControllerFlag::kPlaced)
                    ? controller.destination
                    : WholeDesktop({.width = controller.viewWidth, .height = controller.viewHeight});
  return true;
}

bool VoxIsSpanningView(const VoxInstance& vox, uint32_t index) {
  const VoxViewRecord& view = vox.views[index];
  // One view must own both controllers, and each controller must have been given its own part of
  // the desktop.
  return vox.enabledViewCount < kMaxViews && IsLargeDesktop(view.mode) && view.controllers == kBothControllers &&
         std::ranges::all_of(vox.controllers, [](const auto& each) { return each.flags.Has(ControllerFlag::kPlaced); });
}

bool VoxSetDisplayPowerLevel(VoxInstance& vox, uint32_t view, uint32_t level) {
  if (view >= vox.controllerCount) return false;
  vox.views[view].powerLevel = level;
  // Level 0 withdraws the setting.
  vox.views[view].flags.Set(ViewFlag::kPowerLevelSet, level != 0);
  // Without an applied selection the level is just remembered, as there are no controllers to
  // tell.
  if (!vox.appliedSelection) return true;
  for (const VoxControllerRecord& controller : vox.Controllers(vox.appliedSelection->views[view].controllers)) {
    VoxSendControllerEvent(controller, ControllerEvent::kPriorityClass, level);
  }
  return true;
}

void VoxSetExclusiveMode(VoxInstance& vox, uint32_t view) { SetExclusive(vox, view, true); }

void VoxClearExclusiveMode(VoxInstance& vox, uint32_t view) { SetExclusive(vox, view, false); }

void VoxSetPaletteEntries(VoxInstance& vox, uint32_t view, std::span<const PaletteEntry> colors, uint32_t first) {
  for (const VoxControllerRecord& controller : vox.Controllers(vox.views[view].controllers)) {
    // Controllers that are inactive or run at another depth are passed over without an error.
    if (controller.Active() && controller.mode.bitsPerPixel == kPalettedDepth) {
      controller.object->ControllerSetPaletteEntries(controller.data, controller.index, colors, first);
    }
  }
}

uint32_t VoxScanOutOffset(const VoxControllerRecord& controller, const VoxViewRecord& view) {
  return ScanOutOffset(controller, {view.mode, view.displayOffset, view.pitch});
}

uint32_t VoxTiledOffset(uint32_t x, uint32_t y, uint32_t bytesPerPixel, uint32_t pitch, uint32_t tileWidth,
                        uint32_t tileHeight) {
  const uint32_t column = x * bytesPerPixel;
  const uint32_t tileRowStart = y / tileHeight * tileHeight * pitch * bytesPerPixel;
  const uint32_t tileStart = column / tileWidth * tileWidth * tileHeight;
  return tileRowStart + tileStart + y % tileHeight * tileWidth + column % tileWidth;
}

}  // namespace zrv::mini
