// Whether a view can show a mode, and which modes its controllers would run for it.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

struct VoxControllerRequest {
  VoxModeRecord mode;
  uint32_t displays;  // 0: nothing is asked of this controller.
};
using VoxModeRequests = std::array<VoxControllerRequest, kMaxControllers>;

enum class ValidationFlag : uint32_t {
  kNoFallBack = 0x01,
  kRefreshNotGiven = 0x02,
  kLowResolution = 0x04,  // The search may go down to 320x200.
  kDoNotLower = 0x08,
  kIgnorePruning = 0x10,
};

// Returns the controllers that would show the mode, or 0. With `search` they may run it at a lower refresh or show a
// part of it. Fills in the refresh that the mode's flags ask for.
uint32_t VoxValidateViewMode(VoxInstance& vox, uint32_t view, VoxModeRecord& mode, bool search);

// Both turn the requests of `controllers` into the modes to run, and fill in what the other controllers run now.
bool VoxFindExactModes(VoxInstance& vox, VoxModeRequests& requests, uint32_t controllers);
bool VoxFindBestModes(VoxInstance& vox, VoxModeRequests& requests, uint32_t controllers, Flags<ValidationFlag> flags);

// Whether the displays may share a controller, given the size of the panel among them.
bool VoxPanelAllowsDisplays(const VoxInstance& vox, uint32_t displays);

// ---- The steps that a mode set has in common with validation ----

// Settles the refresh, and returns how far the search may stray.
Flags<ValidationFlag> VoxResolveRefresh(const VoxInstance& vox, VoxModeRecord& mode);
bool VoxMatchesDefaultMode(const VoxViewRecord& view, const VoxModeRecord& mode);
bool VoxIsDepthBarred(const VoxInstance& vox, uint32_t view, const VoxModeRecord& mode);

// With `search`, any refresh will do.
const VoxModeEntry* VoxFindRequestedRow(const VoxInstance& vox, const VoxModeRecord& mode, bool search);
VoxModeRequests VoxBuildViewRequests(const VoxInstance& vox, const VoxViewRecord& view, const VoxModeRecord& mode);

// Gives each controller its half; false when the table has no such mode.
bool VoxHalveRequests(const VoxInstance& vox, VoxModeRequests& requests);
bool VoxViewHasMemoryFor(const VoxInstance& vox, const VoxViewRecord& view, const VoxModeRecord& mode);

}  // namespace zrv::mini
