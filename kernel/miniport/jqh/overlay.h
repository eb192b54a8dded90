// The video overlay's picture controls, and which controller owns it.
#pragma once

#include <cstdint>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

void JqhReadOverlayDefaults(JqhObjectData& jqh);

template <JqhOverlayControl Control>
void JqhGetOverlayRange(const JqhObjectData& jqh, AdjustmentRange& range) {
  range = jqh.overlay.ranges[static_cast<size_t>(Control)];
}

inline constexpr auto JqhGetOverlayBrightnessRange = JqhGetOverlayRange<JqhOverlayControl::kBrightness>;
inline constexpr auto JqhGetOverlayGammaRange = JqhGetOverlayRange<JqhOverlayControl::kGamma>;
inline constexpr auto JqhGetOverlayContrastRange = JqhGetOverlayRange<JqhOverlayControl::kContrast>;
inline constexpr auto JqhGetOverlaySaturationRange = JqhGetOverlayRange<JqhOverlayControl::kSaturation>;
inline constexpr auto JqhGetOverlayHueRange = JqhGetOverlayRange<JqhOverlayControl::kHue>;
inline constexpr auto JqhGetOverlayAlphaRange = JqhGetOverlayRange<JqhOverlayControl::kAlpha>;

// A value outside its range counts as the nearer end.
void JqhSetOverlayBrightness(JqhObjectData& jqh, int32_t value);
void JqhSetOverlayGamma(JqhObjectData& jqh, int32_t value);
void JqhSetOverlayContrast(JqhObjectData& jqh, int32_t percent);
void JqhSetOverlaySaturation(JqhObjectData& jqh, int32_t percent);
void JqhSetOverlayHue(JqhObjectData& jqh, int32_t tenthsOfDegree);
void JqhSetOverlayAlpha(JqhObjectData& jqh, int32_t value);

void JqhProgramOverlayCoefficients(const JqhObjectData& jqh);
// `value` lies in the range of the gamma control.
void JqhApplyOverlayGammaCurve(const JqhObjectData& jqh, int32_t value);

bool JqhAllocateOverlay(JqhObjectData& jqh, uint32_t controller, uint32_t sourceHeight, uint32_t modeWord);
void JqhFreeOverlay(JqhObjectData& jqh, uint32_t controller);

// On some mobile chips, dynamic clocks starve scan-out under the heaviest loads.
void JqhUpdateOverlayPowerWorkaround(const JqhObjectData& jqh);

}  // namespace zrv::mini
