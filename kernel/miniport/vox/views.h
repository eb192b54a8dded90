// Enabling and disabling a view, which gives it controllers and displays and takes them back.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

enum class EnableViewStatus : uint32_t {
  kEnabled = 1,
  kNoFreeDisplay = 2,
  kNoFreeController = 3,
  kNoModeFits = 4,
  kBadView = 5,
  kTooFewDisplays = 6,
  kLcdMustBePrimary = 7,
};

// A refusal leaves the other view as it was.
EnableViewStatus VoxEnableView(VoxInstance& vox, uint32_t view);

// Returns the number of views that stay enabled.
uint32_t VoxDisableView(VoxInstance& vox, uint32_t view, bool keepHardware);

// What the first view should be left with when the second could not be enabled. Both return a display vector.
uint32_t VoxPickFallbackDisplays(const VoxInstance& vox);
uint32_t VoxDropOneDisplay(const VoxInstance& vox, uint32_t controller);

// Gives the view the first controller and the best display that are not in use.
bool VoxAssignSpareController(VoxInstance& vox, uint32_t view);

void VoxMarkAwaitingMode(VoxInstance& vox, const VoxViewRecord& view);

// Works out each enabled view's default mode and insists on it for the next mode set.
void VoxComputeDefaultMode(VoxInstance& vox);

}  // namespace zrv::mini
