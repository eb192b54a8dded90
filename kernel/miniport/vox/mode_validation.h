// Whether a view can show a mode, and which modes its controllers would run for it.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/bandwidth.h"
#include "kernel/miniport/vox/instance.h"
#include "kernel/miniport/vox/mode_search.h"

namespace zrv::mini {

// Returns the controllers that would show the mode, or 0. With `search` they may run it at a lower refresh or show a
// part of it. Fills in the refresh that the mode's flags ask for.
uint32_t VoxValidateViewMode(VoxInstance& vox, uint32_t view, VoxModeRecord& mode, bool search);

// Whether the displays may share a controller, given the size of the panel among them.
bool VoxPanelAllowsDisplays(const VoxInstance& vox, uint32_t displays);

// ---- The steps that a mode set has in common with validation ----

// Settles the refresh, and returns how far the search may stray.
Flags<ValidationFlag> VoxResolveRefresh(const VoxInstance& vox, VoxModeRecord& mode);
bool VoxIsDepthBarred(const VoxInstance& vox, uint32_t view, const VoxModeRecord& mode);

// With `search`, any refresh will do.
const VoxModeEntry* VoxFindRequestedRow(const VoxInstance& vox, const VoxModeRecord& mode, bool search);
VoxModeRequests VoxBuildViewRequests(const VoxInstance& vox, const VoxViewRecord& view, const VoxModeRecord& mode);

// Gives each controller its half; false when the table has no such mode.
bool VoxHalveRequests(const VoxInstance& vox, VoxModeRequests& requests);
bool VoxFindViewModes(VoxInstance& vox, const VoxViewRecord& view, VoxModeRequests& requests, bool search,
                      Flags<ValidationFlag> flags);
bool VoxViewHasMemoryFor(const VoxInstance& vox, const VoxViewRecord& view, const VoxModeRecord& mode);

}  // namespace zrv::mini
