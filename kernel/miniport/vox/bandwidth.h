// The memory bandwidth that scan-out needs. The controller object's table holds what is still free; every active
// controller has its share taken from there, and remembers how much.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

struct VoxControllerRequest {
  VoxModeRecord mode;
  uint32_t displays;  // 0: the controller is not used.
};
using VoxModeRequests = std::array<VoxControllerRequest, kMaxControllers>;

// Replaces the requests of all but `controllers` with what they run now.
void VoxKeepOtherControllers(const VoxInstance& vox, VoxModeRequests& requests, uint32_t controllers);

// Whether the mode fits what is free. Without a timing the object uses its built-in one.
bool VoxControllerModeFits(const VoxControllerRecord& controller, const VoxModeRecord& mode,
                           const ControllerTiming* timing);

// Whether these modes would fit together in place of the running ones.
bool VoxCheckBandwidth(VoxInstance& vox, const VoxModeRequests& requests);
bool VoxCheckModeWithOtherView(VoxInstance& vox, uint32_t view, const VoxModeRecord& mode, uint32_t displays);

// Takes the share of the mode that the controller has just been given, in place of any that it held.
void VoxChargeBandwidth(VoxControllerRecord& controller);
void VoxRefundBandwidth(VoxControllerRecord& controller);

// Takes `need` from `free`, or all that is left, and returns what it took.
FixedPoint VoxTakeBandwidth(FixedPoint& free, FixedPoint need);

}  // namespace zrv::mini
