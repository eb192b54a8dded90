// Each view's two gamma tables: the normal one, and a brighter one for games.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/instance.h"
#include "kernel/miniport/vox/registry.h"

namespace zrv::mini {

// `colour` is "Red", "Green" or "Blue".
ValueName VoxGammaValueName(uint32_t view, const char* colour);

// Fills the normal table from the registry, or with the identity.
void VoxLoadGamma(VoxInstance& vox, uint32_t view);

// These replace the active table and load it into the view's controllers.
void VoxLoadGammaTable(VoxInstance& vox, uint32_t view, const GammaRamp16& table);
void VoxLoadGammaRamp8(VoxInstance& vox, uint32_t view, const GammaRamp8& ramp);

void VoxGetGammaTable16(const VoxInstance& vox, uint32_t view, GammaRamp16& table);
void VoxGetGammaRamp8(const VoxInstance& vox, uint32_t view, GammaRamp8& ramp);  // Leaves the fourth bytes alone.

void VoxSetGameGamma(VoxInstance& vox, uint32_t view, bool on);

// Loads one controller, at the precision that it takes.
void VoxLoadControllerGamma(const VoxControllerRecord& controller, const GammaRamp16& table);

}  // namespace zrv::mini
