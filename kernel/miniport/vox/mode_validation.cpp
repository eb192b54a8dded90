/*
 * Decides whether a view can show a mode by narrowing in steps: the view's own conditions, a row
 * in the mode table, a use for each of its controllers, enough memory, and last the mode that each
 * controller would run. The mode's refresh is settled early because the table lookup and the
 * requests both read it. Flags set along the way bound the final search. A view without
 * controllers borrows a spare one for the length of the check and gives it back before the answer
 * is returned.
 */
#include "kernel/miniport/vox/mode_validation.h"

#include <algorithm>
#include <limits>

#include "kernel/miniport/vox/mode_table.h"
#include "kernel/miniport/vox/views.h"

namespace zrv::mini {
namespace {

// The mode is held against the largest mode of each display of the view; a view without displays
// passes.
bool FitsEveryDisplay(const VoxInstance& vox, const VoxViewRecord& view, const VoxModeRecord& mode) {
  for (const VoxDisplayRecord& display : vox.Displays(VoxGetViewDisplays(vox, view.index))) {
    if (!FitsWithin(mode, display.MaxMode)) return false;
  }
  return true;
}

// Returns how far the search may stray, or nothing when the view will not have the mode.
std::optional<Flags<ValidationFlag>> AdmitMode(const VoxInstance& vox, const VoxViewRecord& view, VoxModeRecord& mode) {
  // While the default mode is pending, no other mode is admitted. This path skips
  // VoxResolveRefresh, so the mode keeps its refresh and the search gets no flags.
  if (view.defaultModePending && !vox.rules[VOXRULE_NOFORCEBOOT]) {
    if (!SameMode(mode, view.defaultMode)) return std::nullopt;
    return Flags<ValidationFlag>{};
  }
  if (VoxIsDepthBarred(vox, view.index, mode)) {
    // The mode is the caller's own record, so a caller refused a paletted mode finds the view's
    // default size at high colour in its place.
    mode = WithDepth(view.defaultMode, kHighColourDepth);
    return std::nullopt;
  }
  Flags<ValidationFlag> flags = VoxResolveRefresh(vox, mode);
  if (mode.flags & mode_flag::kMustFitDisplays) {
    if (!FitsEveryDisplay(vox, view, mode)) return std::nullopt;
    flags.Set(ValidationFlag::kNoFallBack);
  }
  return flags;
}

// Every controller needs a display, and for a display's own mode that display must be there.
bool EveryControllerHasUse(const VoxInstance& vox, const VoxViewRecord& view, const VoxModeEntry& row) {
  for (const VoxControllerRecord& controller : vox.Controllers(view.controllers)) {
    // The row keeps a set of displays for each controller, so the display must be connected and
    // listed for this very controller.
    const bool ownerMissing =
        (row.mode.flags & mode_flag::kNativeTiming) && !(row.displays[controller.index] & vox.connectedDisplays);
    if (controller.displays == 0 || ownerMissing) return false;
  }
  return true;
}

bool CanShowMode(VoxInstance& vox, const VoxViewRecord& view, VoxModeRecord& mode, bool search) {
  const std::optional<Flags<ValidationFlag>> flags = AdmitMode(vox, view, mode);
  const VoxModeEntry* row = flags ? VoxFindRequestedRow(vox, mode, search) : nullptr;
  // The row is tested first because the next check dereferences it.
  if (!row || !EveryControllerHasUse(vox, view, *row) || !VoxViewHasMemoryFor(vox, view, mode)) return false;

  VoxModeRequests requests = VoxBuildViewRequests(vox, view, mode);
  // A large desktop is split only when searching, and only if the view has both controllers. From
  // here on the requests hold the halves, while `mode` stays whole.
  if (search && IsLargeDesktop(row->mode) &&
      (view.controllers != kBothControllers || !VoxHalveRequests(vox, requests))) {
    return false;
  }
  // A row was found only if the flags were there, so reading them is valid here.
  return VoxFindViewModes(vox, view, requests, search, *flags);
}

bool HasCrtWithoutEdid(const VoxInstance& vox, uint32_t displays) {
  for (const VoxDisplayRecord& display : vox.Displays(displays)) {
    if (display.IsA(kAnalogDisplays) && !display.HasEdid()) return true;
  }
  return false;
}

}  // namespace

uint32_t VoxValidateViewMode(VoxInstance& vox, uint32_t index, VoxModeRecord& mode, bool search) {
  VoxViewRecord& view = vox.views[index];
  const bool borrow = view.controllers == 0;
  if (!view.Enabled() || (borrow && !VoxAssignSpareController(vox, index))) return 0;

  // The mask is copied out now, because a borrowed one is cleared below.
  const uint32_t result = CanShowMode(vox, view, mode, search) ? view.controllers : 0;
  if (borrow) {
    // The displays go first: the loop picks its controllers by the mask that the next statement
    // clears.
    for (VoxControllerRecord& controller : vox.Controllers(view.controllers)) controller.displays = 0;
    view.controllers = 0;
  }
  return result;
}

bool VoxPanelAllowsDisplays(const VoxInstance& vox, uint32_t displays) {
  constexpr VoxModeRecord k1400x1050 = {.width = 1400, .height = 1050};
  constexpr VoxModeRecord k1280x1024 = {.width = 1280, .height = 1024};

  // This rule also turns the check on by itself, without the general one.
  const bool exactSize = vox.rules[VOXRULE_DONOTVALIDATESVGAMODEWITH1400PANEL];
  if (!vox.rules[VOXRULE_RESTRICTDISPLAYSBASEDONPANELRES] && !exactSize) return true;
  const VoxDisplayRecord* panel = vox.Displays(displays & VoxDisplaysOfTypes(vox, kDigitalDisplays)).First();
  if (!panel) return true;

  // Without the exact rule, a 1400x1050 panel counts as 1280x1024. A 1280x1024 monitor may then
  // share with it, but would be refused against the true size, as it is smaller both ways.
  const VoxModeRecord& size = !exactSize && SameSize(panel->MaxMode, k1400x1050) ? k1280x1024 : panel->MaxMode;
  for (const VoxDisplayRecord& other : vox.Displays(displays & ~panel->Bit())) {
    if (other.MaxMode.width < size.width && other.MaxMode.height < size.height) return false;
  }
  return true;
}

Flags<ValidationFlag> VoxResolveRefresh(const VoxInstance& vox, VoxModeRecord& mode) {
  const bool given = mode.flags & mode_flag::kRefreshGiven;
  if (mode.flags & mode_flag::kRefresh60) mode.refresh = kStandardRefresh;
  // This comes after the fixed 60 Hz and so wins when both are asked for. A refresh given as 0
  // also becomes the optimum.
  if ((mode.flags & mode_flag::kOptimumRefresh) || (given && mode.refresh == 0)) mode.refresh = vox.optimumRefresh;

  Flags<ValidationFlag> flags;
  // This follows the flag, not the number: a refresh filled in above still counts as not given.
  flags.Set(ValidationFlag::kRefreshNotGiven, !given);
  flags.Set(ValidationFlag::kLowResolution, IsBelowVga(mode));
  return flags;
}

bool VoxIsDepthBarred(const VoxInstance& vox, uint32_t view, const VoxModeRecord& mode) {
  return view != 0 && mode.bitsPerPixel == kPalettedDepth && vox.rules[VOXRULE_RESTRICT8BPPON2NDDRV];
}

const VoxModeEntry* VoxFindRequestedRow(const VoxInstance& vox, const VoxModeRecord& mode, bool search) {
  const VoxModeEntry* exact = VoxFindMode(vox, mode);
  if (exact || !search) return exact;

  VoxModeRecord fastest = mode;
  // No row is this fast, so the position found is that of the fastest row of the size and depth.
  // With rows at 85, 75 and 60 Hz it is the one at 85.
  fastest.refresh = std::numeric_limits<uint32_t>::max();
  const uint32_t index = VoxFindModePosition(vox, fastest);
  if (index == vox.modeCount) return nullptr;
  const VoxModeEntry& row = vox.modeTable[index];
  // If the size and depth have no rows, the position is that of some other mode, which must not
  // pass for a match.
  return SameSize(row.mode, mode) && row.mode.bitsPerPixel == mode.bitsPerPixel ? &row : nullptr;
}

VoxModeRequests VoxBuildViewRequests(const VoxInstance& vox, const VoxViewRecord& view, const VoxModeRecord& mode) {
  const bool cautious =
      (mode.flags & mode_flag::kOptimumRefresh) && vox.rules[VOXRULE_MATCHEDIDSBEFOREUSINGOSMONITORINFO];
  VoxModeRequests requests{};
  for (const VoxControllerRecord& controller : vox.Controllers(view.controllers)) {
    VoxControllerRequest& request = requests[controller.index];
    request = {mode, controller.displays};
    // Only the controller that drives such a monitor is held to the standard refresh; the other
    // keeps the mode's own.
    if (cautious && HasCrtWithoutEdid(vox, controller.displays)) request.mode.refresh = kStandardRefresh;
  }
  return requests;
}

bool VoxHalveRequests(const VoxInstance& vox, VoxModeRequests& requests) {
  // Every request is halved and looked up, so both controllers must be in use. It stops at the
  // first failure, leaving the requests partly halved and fit only to be dropped.
  return std::ranges::all_of(requests, [&](VoxControllerRequest& request) {
    request.mode = VoxHalveMode(request.mode);
    return VoxFindRequestedRow(vox, request.mode, /*search=*/true) != nullptr;
  });
}

bool VoxFindViewModes(VoxInstance& vox, const VoxViewRecord& view, VoxModeRequests& requests, bool search,
                      Flags<ValidationFlag> flags) {
  if (!search) return VoxFindExactModes(vox, requests, view.controllers);
  if (vox.rules[VOXRULE_DONOTLOWERVIEW]) flags.Set(ValidationFlag::kDoNotLower);
  return VoxFindBestModes(vox, requests, view.controllers, flags);
}

bool VoxViewHasMemoryFor(const VoxInstance& vox, const VoxViewRecord& view, const VoxModeRecord& mode) {
  // What the view is charged for now counts as free, since the new mode would take its place: 100
  // free and 50 charged allow 150. The sum is made in 64 bits so that it cannot wrap.
  return VoxModeFitsMemory(mode, uint64_t{vox.freeMemory} + view.chargedMemory);
}

}  // namespace zrv::mini
