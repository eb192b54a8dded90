// Switching a display's output, power state and panel refresh, with its record kept in step.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

void VoxEnableDisplayOutput(VoxDisplayRecord& display);
void VoxDisableDisplayOutput(VoxInstance& vox, VoxDisplayRecord& display);

// False while an enabled display needs hardware that this one would switch off.
bool VoxCanDisableOutput(const VoxInstance& vox, const VoxDisplayRecord& display);

// Leaves the display without a controller.
void VoxDetachDisplay(VoxInstance& vox, VoxDisplayRecord& display, bool switchOff = true);

void VoxBlankDisplay(VoxInstance& vox, VoxDisplayRecord& display, uint32_t controller, bool blank);

// `state` is a dpms_state. The first acts on an enabled display only; the second serves before any mode is set.
void VoxSetDisplayDpms(VoxDisplayRecord& display, uint32_t state);
void VoxSetDisplayPower(VoxInstance& vox, uint32_t state, uint32_t display);

// The types that the video BIOS has selected, on chips that can tell.
std::optional<uint32_t> VoxQueryBiosDisplayTypes(const VoxInstance& vox);

void VoxSwitchPanelRefreshRate(VoxDisplayRecord& display, bool reduced);
bool VoxGetDisplayRefreshRates(const VoxDisplayRecord& display, RefreshRateList& list);
bool VoxIsRefreshRateOffered(const VoxDisplayRecord& display, uint32_t rate);

// A panel may run at its reduced rate only while it has its controller to itself, with no overlay.
bool VoxRefreshNeedsReapply(const VoxControllerRecord& controller, const VoxDisplayRecord& display);

// The TimingAdjustProc of the display objects; its context is the instance.
bool VoxProgramTimingCallback(void* context, uint32_t controller, DisplayTimingAdjust& adjust);

}  // namespace zrv::mini
