// A controller's palette: the colour table at 8 bits per pixel, the gamma ramp at every depth.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

// Gives both controllers the identity ramp, without touching the chip.
void JqhResetPalettes(JqhObjectData& jqh);

void JqhGetDefaultGamma(const JqhObjectData& jqh, GammaRamp8& ramp);
// The entries are the palette's own 10-bit values.
void JqhGetDefaultGamma16(const JqhObjectData& jqh, GammaRamp16& ramp);

void JqhLoadPalette8(JqhObjectData& jqh, uint32_t controller, const GammaRamp8& ramp);
void JqhLoadPalette16(JqhObjectData& jqh, uint32_t controller, const GammaRamp16& ramp);

// False when the colours pass the end of the palette.
bool JqhSetPaletteEntries(JqhObjectData& jqh, uint32_t controller, std::span<const PaletteEntry> colors,
                          uint32_t first);

}  // namespace zrv::mini
