// Setting a view's mode: placing each controller on the desktop, programming it, and switching its displays over.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

inline constexpr char kViewLockValue[] = "ViewLock";
inline constexpr char kRefreshOverrideValue[] = "RefrRate";

// Both return the controllers that now show the view, or 0 with the previous mode still running. The offset is in
// bytes and the pitch in pixels.
uint32_t VoxSetViewMode(VoxInstance& vox, uint32_t view, const VoxModeRecord& mode, uint32_t displayOffset,
                        uint32_t pitch, bool search);
uint32_t VoxSetModeByIndex(VoxInstance& vox, uint32_t view, uint32_t modeIndex, bool search);

// Both give back the bandwidth and the memory of the view's mode; the first also tells the miniport.
void VoxReleaseViewControllers(VoxInstance& vox, uint32_t view);
void VoxReturnViewResources(VoxInstance& vox, VoxViewRecord& view);

// Tells the video BIOS which controller drives what.
void VoxNotifyDisplayRouting(VoxInstance& vox, bool withConnectedTypes, bool notifyBios);

bool VoxGetDefaultMode(const VoxInstance& vox, uint32_t view, VoxModeRecord& mode);
bool VoxGetControllerState(const VoxInstance& vox, VoxModeRecord& mode, VoxRectangle& source, VoxRectangle& destination,
                           uint32_t controller);
bool VoxIsSpanningView(const VoxInstance& vox, uint32_t view);

bool VoxSetDisplayPowerLevel(VoxInstance& vox, uint32_t view, uint32_t level);
void VoxSetExclusiveMode(VoxInstance& vox, uint32_t view);
void VoxClearExclusiveMode(VoxInstance& vox, uint32_t view);
void VoxSetPaletteEntries(VoxInstance& vox, uint32_t view, std::span<const PaletteEntry> colors, uint32_t first);

// Where the controller must start to show its source rectangle of the view.
uint32_t VoxScanOutOffset(const VoxControllerRecord& controller, const VoxViewRecord& view);

// The byte offset of a pixel in memory that is laid out in tiles of `tileWidth` bytes by `tileHeight` lines.
uint32_t VoxTiledOffset(uint32_t x, uint32_t y, uint32_t bytesPerPixel, uint32_t pitch, uint32_t tileWidth,
                        uint32_t tileHeight);

}  // namespace zrv::mini
