// Finding the modes that the controllers can run for a request, within their displays' means and the bandwidth.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/bandwidth.h"
#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

enum class ValidationFlag : uint32_t {
  kNoFallBack = 0x01,
  kRefreshNotGiven = 0x02,
  kLowResolution = 0x04,  // The search may go down to 320x200.
  kDoNotLower = 0x08,
  kIgnorePruning = 0x10,
};

// Both turn the requests of `controllers` into the modes to run, and fill in what the other controllers run now.
// The second falls back to a lower refresh and then to a smaller size.
bool VoxFindExactModes(VoxInstance& vox, VoxModeRequests& requests, uint32_t controllers);
bool VoxFindBestModes(VoxInstance& vox, VoxModeRequests& requests, uint32_t controllers, Flags<ValidationFlag> flags);

}  // namespace zrv::mini
