// The sorted table of every mode that the adapter may offer, and its published form.
#pragma once

#include <ntddvdeo.h>

#include <cstdint>
#include <span>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// The row of the mode's size, depth and refresh, if there is one.
VoxModeEntry* VoxFindMode(const VoxInstance& vox, const VoxModeRecord& mode);

// The index of that row, or else of the first one below where it would be.
uint32_t VoxFindModePosition(const VoxInstance& vox, const VoxModeRecord& mode);

// Proposes a mode for one controller, and returns its row unless it was refused.
VoxModeEntry* VoxAddMode(VoxInstance& vox, const VoxModeRecord& mode, const VoxControllerRecord& controller,
                         const ControllerTiming* timing);

// Proposes a mode that is not built in to every controller; with no depth given, at every depth.
void VoxAddControllerModes(VoxInstance& vox, const VoxModeRecord& mode, const ControllerTiming* timing);

// A zero depth or refresh stands for all.
void VoxSetModeFlag(VoxInstance& vox, const VoxModeRecord& mode, Flags<RowFlag> flags, bool on);

uint64_t VoxModeMemory(const VoxModeRecord& mode);
inline bool VoxModeFitsMemory(const VoxModeRecord& mode, uint64_t memory) { return VoxModeMemory(mode) <= memory; }

// Whether the controller object can run the mode with this timing, which belongs to a display of `type`.
bool VoxControllerAcceptsMode(const VoxControllerRecord& controller, const VoxModeRecord& mode, uint32_t type,
                              const ControllerTiming* timing);

// Each controller's share of a large desktop.
VoxModeRecord VoxHalveMode(const VoxModeRecord& mode);

// A mode's index is the number of its row.
void VoxFillModeInformation(VIDEO_MODE_INFORMATION& information, const VoxModeEntry& row, uint32_t index);

// Lists every row, the smallest first, and returns their number; 0 when they do not all fit.
uint32_t VoxQueryModes(const VoxInstance& vox, std::span<VIDEO_MODE_INFORMATION> modes);
bool VoxQueryViewMode(const VoxInstance& vox, uint32_t view, VIDEO_MODE_INFORMATION& information);

// The first chip of a two-chip board offers its table and its detection results; the second takes them.
void VoxOfferModeTable(VoxInstance& vox);
void VoxUseSharedModeTable(VoxInstance& vox, std::span<VoxModeEntry> rows, uint32_t connectedDisplays);

}  // namespace zrv::mini
