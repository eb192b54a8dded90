// The feature-disable words: what the registry, or a failure at start, has switched off for the whole package.
#pragma once

#include <array>
#include <cstdint>

namespace zrv {

struct Feature {
  uint32_t word;
  uint32_t bits;
};

// Each is named after the registry value that sets it.
namespace feature {
inline constexpr Feature DisableEngine{0, 0x40001EFF};
inline constexpr Feature DisableAGP{0, 0x100000};
inline constexpr Feature DisableDMA{0, 0x40000};
inline constexpr Feature DisableGlyphCache{0, 0x1000000};
inline constexpr Feature DisableDrvBitBlt{0, 0x1};
inline constexpr Feature DisableDrvCopyBits{0, 0x2};
inline constexpr Feature DisableDrvFillPath{0, 0x4};
inline constexpr Feature DisableDrvLineTo{0, 0x8};
inline constexpr Feature DisableDrvPaint{0, 0x10};
inline constexpr Feature DisableDrvStretchBlt{0, 0x20};
inline constexpr Feature DisableDrvStrokePath{0, 0x40};
inline constexpr Feature DisableDrvTextOut{0, 0x80};
inline constexpr Feature DisableDrvCircle{0, 0x1000};
inline constexpr Feature DisableDirectDraw{0, 0x2000};
inline constexpr Feature DisableOverlay{0, 0x4000};
inline constexpr Feature DisableCursor{0, 0x8000000};
inline constexpr Feature DisableMMX{0, 0x2000000};
inline constexpr Feature DisableD3D{0, 0x8000};
inline constexpr Feature DisableTiling{0, 0x10000};
inline constexpr Feature DisableDrvTransparentBlt{0, 0x200};
inline constexpr Feature DisableDrvGradientFill{0, 0x400};
inline constexpr Feature DisableDrvAlphaBlend{0, 0x800};
inline constexpr Feature DisableAGPDFB{0, 0x400000};
inline constexpr Feature DisableAGPTexture{0, 0x800000};
inline constexpr Feature DisableBitbltTranslation{0, 0x100};
inline constexpr Feature DisablePortrait{0, 0x10000000};
inline constexpr Feature DisableDMACopy{0, 0x40000000};

inline constexpr Feature DisableUSWC{1, 0x1};
inline constexpr Feature DisableVideoUSWC{1, 0x400};
inline constexpr Feature DisableBlockWrite{1, 0x2};
inline constexpr Feature DisableHDTVModes{1, 0x100000};
inline constexpr Feature Disable565{1, 0x200000};
inline constexpr Feature DisableCRT{1, 0x2000000};
inline constexpr Feature DisableTV{1, 0x400000};
inline constexpr Feature DisableLCD{1, 0x1000000};
inline constexpr Feature DisableDFP{1, 0x800000};
inline constexpr Feature DisableHwDebug{1, 0x10};
inline constexpr Feature DisableUC{1, 0x4};
inline constexpr Feature DisableDrvDeriveSurface{1, 0x1000};
inline constexpr Feature DisableRestrictFlipPending{1, 0x80000};
inline constexpr Feature DisableVPE{1, 0x10000000};
inline constexpr Feature DisableAllocateFromRight{1, 0x4000};
inline constexpr Feature DisableCursorCaching{1, 0x10000};
inline constexpr Feature DisableSolstra{1, 0x20000};
inline constexpr Feature DisableAGPCaps{1, 0x8000};
inline constexpr Feature DisableAGPWrite{1, 0x2000};
inline constexpr Feature DisableDDrawPanning{1, 0x40000};
inline constexpr Feature DisableMicroTiling{1, 0x4000000};
inline constexpr Feature DisableColorCursor{1, 0x40000000};
inline constexpr Feature DisableAlphaCursor{1, 0x80000000};
inline constexpr Feature DisablePellham{1, 0x8000000};

inline constexpr Feature Disable4444{2, 0x1};
inline constexpr Feature DisableTestHarness{2, 0x2};
inline constexpr Feature DisableTestEventLog{2, 0x4};
inline constexpr Feature DisablePrimaryTiling{2, 0x8};
inline constexpr Feature DisableHotPlugDFP{2, 0x10};
inline constexpr Feature DisableMultiMonEnum{2, 0x20};
inline constexpr Feature DisableEnumAllChilds{2, 0x40};
inline constexpr Feature DisableGDIQBXSupport{2, 0x200};
inline constexpr Feature DisableNoForceFlushCB{2, 0x100};
inline constexpr Feature DisableTCL{2, 0x400};
inline constexpr Feature DisableColorControl{2, 0x1000};
inline constexpr Feature DisableOverlayOnPrimaryCrtc{2, 0x2000};
inline constexpr Feature DisableIDCT{2, 0x10000};
inline constexpr Feature DisableOpenGLScrAccelerate{2, 0x20000};
inline constexpr Feature DisableOGLBTiling{2, 0x80000};
inline constexpr Feature DisableZMask{2, 0x100000};
inline constexpr Feature DisableWorkstation{2, 0x800};
inline constexpr Feature DisableSwInterrupt{2, 0x1000000};
inline constexpr Feature Disable2DCPXTSInterrupt{2, 0x2000000};
inline constexpr Feature DisableTabletPCRotation{2, 0x400000};
inline constexpr Feature DisableExclusiveRotation{2, 0x4000000};
inline constexpr Feature DisableAgp8xCalibrationFix{2, 0x8000000};

inline constexpr Feature DisableDacCalibration{3, 0x1};
inline constexpr Feature DisableDacRecalibration{3, 0x2};
inline constexpr Feature DisableUswcAgp{3, 0x10};
inline constexpr Feature DisableSolstraAgpOnPrimary{3, 0x100};
inline constexpr Feature DisableVBlankFlip{3, 0x8};
inline constexpr Feature DisableOpenGL{3, 0x1000};
inline constexpr Feature DisableMMLIB{3, 0x2000};
inline constexpr Feature DisableGrayholdVOXModes{3, 0x4};
inline constexpr Feature DisableVoxValidateChild{3, 0x4000};
inline constexpr Feature DisableDrawPath{3, 0x8000};
inline constexpr Feature DisablePgltRestoreD3Hot{3, 0x20000};
inline constexpr Feature DisableDualView{3, 0x80000};
inline constexpr Feature DisableHWRotation{3, 0x200000};
inline constexpr Feature DisableOvlMarqueeMode{3, 0x800000};
inline constexpr Feature DisableCPXTSInterrupt{3, 0x1000000};
inline constexpr Feature DisableFakeOSDualViewNotify{3, 0x2000000};
inline constexpr Feature DisableHWAAFonts{3, 0x4000000};
inline constexpr Feature DisableAAFonts{3, 0x8000000};
inline constexpr Feature DisableD3DExclusiveModeChange{3, 0x10000000};
inline constexpr Feature DisableOpenGLExclusiveModeChange{3, 0x20000000};

inline constexpr Feature DisableMMSnifferCode{4, 0x1};
inline constexpr Feature DisableMMKernelVPE{4, 0x800};
inline constexpr Feature DisableMMAll{4, 0x80000000};

// Bits that only the miniport sets.
inline constexpr Feature kNoFastWrite{0, 0x80000000};
inline constexpr Feature kAlphaBlendSuspended{2, 0x4000};      // Off only until the bus has been tested.
inline constexpr Feature kTransparentBltSuspended{2, 0x8000};  // Likewise.
inline constexpr Feature kNoMultimediaLibrary{2, 0x10000000};  // In the reply to the display driver only.
}  // namespace feature

struct FeatureDisableWords {
  static constexpr uint32_t kCount = 5;
  static constexpr uint32_t kMultimediaWord = 4;  // Goes to the MM library, not to the display driver.

  std::array<uint32_t, kCount> words{};

  constexpr bool Has(Feature feature) const { return (words[feature.word] & feature.bits) == feature.bits; }
  constexpr bool HasAny(auto... features) const { return (Has(features) || ...); }
  constexpr bool HasAll(auto... features) const { return (Has(features) && ...); }
  constexpr void Set(auto... features) { ((words[features.word] |= features.bits), ...); }
  constexpr void Clear(auto... features) { ((words[features.word] &= ~features.bits), ...); }
  constexpr void Assign(Feature feature, bool disabled) { disabled ? Set(feature) : Clear(feature); }
};

}  // namespace zrv
