// The modes of a view, as the miniport lists and sets them.
#pragma once

#include <winddi.h>

#include <optional>

#include "common/miniport_requests.h"
#include "kernel/display/miniport.h"

namespace zrv::disp {

ULONG DrvGetModes(HANDLE miniport, ULONG size, DEVMODEW* modes);

// A size, depth or refresh rate that the request leaves open is the default mode's.
std::optional<VoxModeRecord> DdSelectMode(Miniport miniport, const DEVMODEW& request);

// Answers the controllers that show the mode, or 0 when the miniport refuses it.
uint32_t DdSetMode(Miniport miniport, const SetModeRequest& request);

// Loads entries of the form 0x00BBGGRR into the palette of an 8-bit mode.
bool DdLoadPalette(Miniport miniport, uint32_t first, std::span<const uint32_t> colours);
bool DdLoadDefaultPalette(Miniport miniport);

}  // namespace zrv::disp
