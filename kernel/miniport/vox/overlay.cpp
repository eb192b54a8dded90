#include "kernel/miniport/vox/overlay.h"

#include <utility>

#include "kernel/miniport/vox/bandwidth.h"
#include "kernel/miniport/vox/outputs.h"
#include "kernel/miniport/vox/overlay_adjust.h"

namespace zrv::mini {
namespace {

struct OverlayFormat {
  uint32_t bitsPerPixel = 16;
  bool rgb = false;
};

// By format number, from 1: two packed YUV formats, three planar ones and three of RGB.
constexpr OverlayFormat kFormats[] = {{16}, {16}, {12}, {9}, {9}, {16, true}, {16, true}, {32, true}};

OverlayFormat FindFormat(uint32_t format) {
  return format - 1 < std::size(kFormats) ? kFormats[format - 1] : OverlayFormat{};
}

bool CanTakeOverlay(const VoxControllerRecord& controller) {
  return controller.HasModeCap(controller_mode_cap::kPrimary | controller_mode_cap::kSharedOverlay) &&
         !controller.overlayFlags.Has(OverlayFlag::kAllocated);
}

FixedPoint OverlayBandwidth(const VoxControllerRecord& controller, const VoxModeRecord& source) {
  FixedPoint need;
  if (controller.HasCapA(controller_cap_a::kBandwidth)) {
    controller.object->ControllerGetBandwidthUsage(controller.data, source, need);
  }
  return need;
}

// The controllers that the overlay can be switched between, this one included.
uint32_t SharingControllers(const VoxInstance& vox, const VoxControllerRecord& controller) {
  uint32_t sharing = controller.Bit();
  if (!controller.HasModeCap(controller_mode_cap::kSharedOverlay)) return sharing;
  for (const VoxControllerRecord& other : vox.Controllers()) {
    if (other.HasModeCap(controller_mode_cap::kSharedOverlay)) sharing |= other.Bit();
  }
  return sharing;
}

void EnableSharedOverlay(VoxInstance& vox, const VoxControllerRecord& controller) {
  if (!controller.HasModeCap(controller_mode_cap::kSharedOverlay) ||
      !controller.HasCapA(controller_cap_a::kEnableOverlay)) {
    return;
  }
  controller.object->ControllerEnableOverlay(controller.data, controller.index);
  for (VoxControllerRecord& other : vox.Controllers(SharingControllers(vox, controller))) {
    other.overlayFlags.Set(OverlayFlag::kAllocated);
  }
}

}  // namespace

bool VoxAllocateOverlay(VoxInstance& vox, uint32_t index, uint32_t width, uint32_t height, uint32_t formatNumber) {
  if (index >= vox.controllerCount || !CanTakeOverlay(vox.controllers[index])) return false;
  VoxControllerRecord& controller = vox.controllers[index];
  const OverlayFormat format = FindFormat(formatNumber);
  const auto pixels = static_cast<uint32_t>(uint64_t{width} * 8 / format.bitsPerPixel);
  const VoxModeRecord source = {0, pixels, height, format.bitsPerPixel, controller.mode.refresh};

  const FixedPoint need = OverlayBandwidth(controller, source);
  FixedPoint& free = controller.object->BandwidthLimit[0];
  if (vox.checkBandwidth && need > free) return false;
  if (controller.HasCapB(controller_cap_b::kOverlayAllocation) &&
      !controller.object->ControllerAllocateOverlay(controller.data, index, height, formatNumber)) {
    return false;
  }

  // Video needs the panel's full rate.
  for (VoxDisplayRecord& display : vox.Displays(controller.displays)) {
    if (display.flags.Has(DisplayFlag::kReducedRefresh)) VoxSwitchPanelRefreshRate(display, /*reduced=*/false);
  }
  controller.overlayBandwidth = VoxTakeBandwidth(free, need);
  controller.overlayFlags = OverlayFlag::kAllocated;
  controller.overlayFlags.Set(OverlayFlag::kRgb, format.rgb);
  vox.overlay = {source, formatNumber};
  vox.state.Set(VoxState::kOverlayInUse);
  EnableSharedOverlay(vox, controller);
  VoxResetOverlayAdjustments(vox);
  VoxApplyOverlayAdjustments(vox, controller);
  return true;
}

void VoxFreeOverlay(VoxInstance& vox, uint32_t index) {
  vox.state.Clear(VoxState::kOverlayInUse);
  if (index >= vox.controllerCount || !VoxIsOverlayAllocated(vox, index)) return;
  const VoxControllerRecord& controller = vox.controllers[index];

  for (VoxControllerRecord& each : vox.Controllers(SharingControllers(vox, controller))) {
    each.overlayFlags = {};
    each.object->BandwidthLimit[0] += std::exchange(each.overlayBandwidth, {});
  }
  if (controller.HasCapB(controller_cap_b::kOverlayAllocation)) {
    controller.object->ControllerFreeOverlay(controller.data, index);
  }
  for (VoxDisplayRecord& display : vox.Displays(controller.displays)) {
    if (VoxRefreshNeedsReapply(controller, display)) VoxSwitchPanelRefreshRate(display, /*reduced=*/true);
  }
}

}  // namespace zrv::mini
