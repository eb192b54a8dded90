// The choice of displays that VOX makes when a view is enabled, and keeps in the registry for the next start.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

inline constexpr char kLastConnectedValue[] = "VOXLastConnected";
inline constexpr char kLastSelectedValue[] = "VOXLastSelected";
inline constexpr char kObjectDataValue[] = "VOXObjectData";
inline constexpr char kSelectObjectDataValue[] = "VOXSelectObjectData";
inline constexpr char kCurrentSelectionValue[] = "VOXCurrentObjectData";
inline constexpr char kInstallFlagValue[] = "VOXInstallFlag";

void VoxLoadLastDisplays(VoxInstance& vox);
void VoxSavePersistedState(VoxInstance& vox);

// Returns the selection for the displays that are there now; with `apply` the enabled views take it.
const VoxSelectionRecord& VoxSelectForView(VoxInstance& vox, uint32_t view, bool apply);

// Hands out controllers and displays as the record says. A record that cannot be followed changes nothing.
bool VoxApplySelection(VoxInstance& vox, const VoxSelectionRecord& record);
void VoxCaptureSelection(VoxInstance& vox, VoxSelectionRecord& record);

// The view's part of the saved selection, provided that it leaves the other view as it is.
std::optional<ViewSelection> VoxSavedConfigurationForView(VoxInstance& vox, uint32_t view);

// The displays that the record gives to the enabled views.
uint32_t VoxSelectionDisplays(const VoxInstance& vox, const VoxSelectionRecord& record);

// Makes the running configuration the user's choice for these displays.
void VoxRecordDisplaySelection(VoxInstance& vox);

}  // namespace zrv::mini
