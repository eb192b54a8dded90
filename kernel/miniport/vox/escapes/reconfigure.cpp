#include "kernel/miniport/vox/escapes/reconfigure.h"

#include "kernel/miniport/vox/controller_mode.h"
#include "kernel/miniport/vox/set_mode.h"

namespace zrv::mini {

bool VoxShowOnController(VoxInstance& vox, VoxControllerRecord& controller, const VoxModeRecord& mode,
                         uint32_t displays) {
  const VoxViewRecord* view = VoxFindControllerView(vox, controller);
  if (!view) return false;
  controller.flags.Set(ControllerFlag::kSendModeEvents);
  const bool done =
      VoxSetControllerMode(vox, mode, controller, displays, VoxScanOutOffset(controller, *view), view->pitch);
  controller.flags.Clear(ControllerFlag::kSendModeEvents);
  return done;
}

bool VoxRestartController(VoxInstance& vox, VoxControllerRecord& controller) {
  return controller.Active() && VoxShowOnController(vox, controller, controller.mode, controller.displays);
}

void VoxRestartViews(VoxInstance& vox, uint32_t views) {
  const ScopedVoxState keepPanning(vox, VoxState::kKeepDisplayOffset);
  for (const VoxViewRecord& view : vox.views) {
    if (!view.Enabled() || !view.flags.Has(ViewFlag::kModeSet)) views &= ~(1u << view.index);
  }
  // All are released first, so that each finds the bandwidth as it would at a fresh start.
  const RecordSet<VoxViewRecord> running(vox.views, views);
  for (const VoxViewRecord& view : running) VoxReleaseViewControllers(vox, view.index);
  for (const VoxViewRecord& view : running) {
    VoxSetViewMode(vox, view.index, VoxModeRecord(view.mode), view.displayOffset, view.pitch, /*search=*/true);
  }
}

}  // namespace zrv::mini
