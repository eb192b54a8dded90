/*
 * Works out the bandwidth that modes need and keeps the account of it. Charging moves a share from
 * the object's BandwidthLimit into the controller's record and refunding moves it back, while the
 * checks change neither. The charge reads the mode from the controller's record, so the new mode
 * must be stored there first.
 */
#include "kernel/miniport/vox/bandwidth.h"

#include <algorithm>

#include "kernel/miniport/vox/timing_lookup.h"

namespace zrv::mini {
namespace {

bool CountsBandwidth(const VoxControllerRecord& controller) { return controller.HasCapA(controller_cap_a::kBandwidth); }

// Gives two figures, which are tested and charged separately. Only the calls behind the limit
// capabilities take the timing, and a second figure that no capability supplies stays zero.
BandwidthPair ModeBandwidth(const VoxControllerRecord& controller, const VoxModeRecord& mode,
                            const ControllerTiming* timing) {
  const ControllerObjectInterface& object = *controller.object;
  BandwidthPair need{};
  if (controller.HasCapB(controller_cap_b::kBandwidthLimit)) {
    object.ControllerGetBandwidthLimit(controller.data, mode, timing, need[0]);
  } else {
    object.ControllerGetModeBandwidth(controller.data, mode, need[0]);
  }
  if (controller.HasCapB(controller_cap_b::kBandwidthLimit2)) {
    object.ControllerGetBandwidthLimit2(controller.data, mode, timing, need[1]);
  } else if (controller.HasCapA(controller_cap_a::kSecondModeBandwidth)) {
    object.ControllerGetModeBandwidth2(controller.data, mode, need[1]);
  }
  return need;
}

void Add(BandwidthPair& sum, const BandwidthPair& term) { sum = {sum[0] + term[0], sum[1] + term[1]}; }

bool Fits(const BandwidthPair& need, const BandwidthPair& free) { return need[0] <= free[0] && need[1] <= free[1]; }

}  // namespace

void VoxKeepOtherControllers(const VoxInstance& vox, VoxModeRequests& requests, uint32_t controllers) {
  for (const VoxControllerRecord& other : vox.Controllers(~controllers)) {
    // An idle controller gets an empty request, whose zero displays make VoxCheckBandwidth skip
    // it.
    requests[other.index] = other.Active() ? VoxControllerRequest{other.mode, other.displays} : VoxControllerRequest{};
  }
}

bool VoxControllerModeFits(const VoxControllerRecord& controller, const VoxModeRecord& mode,
                           const ControllerTiming* timing) {
  return IsOversizedDesktop(mode) || !controller.HasModeCap(controller_mode_cap::kCheckBandwidth) ||
         !CountsBandwidth(controller) ||
         Fits(ModeBandwidth(controller, mode, timing), controller.object->BandwidthLimit);
}

bool VoxCheckBandwidth(VoxInstance& vox, const VoxModeRequests& requests) {
  // One controller that does not count bandwidth is enough to let every combination pass.
  if (!vox.checkBandwidth || !std::ranges::all_of(vox.Controllers(), CountsBandwidth)) return true;

  BandwidthPair free = vox.controllers[0].object->BandwidthLimit;
  BandwidthPair need{};
  for (const VoxControllerRecord& controller : vox.Controllers()) {
    // The running modes are to be replaced, so their shares count as free: with 300 left and
    // shares of 200 and 100 held, the new modes are tested against 600.
    Add(free, controller.bandwidth);
    const auto& [mode, displays] = requests[controller.index];
    if (displays == 0) continue;
    const std::optional<ControllerTiming> timing = VoxFindDisplayTiming(vox, VoxTypesOfDisplays(vox, displays), mode);
    Add(need, ModeBandwidth(controller, mode, TimingOrNull(timing)));
  }
  return Fits(need, free);
}

bool VoxCheckModeWithOtherView(VoxInstance& vox, uint32_t view, const VoxModeRecord& mode, uint32_t displays) {
  const VoxControllerRequest request{mode, displays};
  // Only the first controller's entry is filled here; the rest stay zeroed and need nothing.
  if (!vox.views[view].Enabled()) return VoxCheckBandwidth(vox, {request});
  VoxModeRequests requests{request, request};
  VoxKeepOtherControllers(vox, requests, vox.views[view].controllers);
  return VoxCheckBandwidth(vox, requests);
}

void VoxChargeBandwidth(VoxControllerRecord& controller) {
  // The old share goes back first, or the new mode would be limited by bandwidth that this same
  // controller holds.
  VoxRefundBandwidth(controller);
  if (!CountsBandwidth(controller)) return;

  ControllerTiming running;
  const bool known =
      controller.HasCapB(controller_cap_b::kBandwidthLimit) &&
      controller.object->ControllerGetBandwidthTiming(controller.data, controller.index, nullptr, running);
  const BandwidthPair need = ModeBandwidth(controller, controller.mode, known ? &running : nullptr);
  BandwidthPair& free = controller.object->BandwidthLimit;
  // Records what was taken, not what was needed: with 50 free and a need of 80 it holds 50, so a
  // later refund returns just that.
  controller.bandwidth = {VoxTakeBandwidth(free[0], need[0]), VoxTakeBandwidth(free[1], need[1])};
}

void VoxRefundBandwidth(VoxControllerRecord& controller) {
  Add(controller.object->BandwidthLimit, controller.bandwidth);
  // With the share cleared, a second refund adds nothing.
  controller.bandwidth = {};
}

FixedPoint VoxTakeBandwidth(FixedPoint& free, FixedPoint need) {
  const FixedPoint taken = std::min(free, need);
  free -= taken;
  return taken;
}

}  // namespace zrv::mini
