#include "kernel/miniport/core/settings.h"

#include <algorithm>
#include <array>
#include <memory>

#include "kernel/miniport/core/bus_caps.h"
#include "kernel/miniport/core/pool.h"
#include "kernel/miniport/core/registry.h"
#include "kernel/miniport/support/switches.h"

namespace zrv::mini {
namespace {

using namespace feature;

struct FeatureSwitch {
  const char16_t* name;
  Feature feature;
  bool setWhenAbsent = false;
};

constexpr FeatureSwitch kFeatureSwitches[] = {
    {u"DisableEngine", DisableEngine},
    {u"DisableAGP", DisableAGP},
    {u"DisableDMA", DisableDMA},
    {u"DisableGlyphCache", DisableGlyphCache},
    {u"DisableDrvBitBlt", DisableDrvBitBlt},
    {u"DisableDrvCopyBits", DisableDrvCopyBits},
    {u"DisableDrvFillPath", DisableDrvFillPath},
    {u"DisableDrvLineTo", DisableDrvLineTo},
    {u"DisableDrvPaint", DisableDrvPaint},
    {u"DisableDrvStretchBlt", DisableDrvStretchBlt, true},
    {u"DisableDrvStrokePath", DisableDrvStrokePath},
    {u"DisableDrvTextOut", DisableDrvTextOut},
    {u"DisableDrvCircle", DisableDrvCircle},
    {u"DisableDirectDraw", DisableDirectDraw},
    {u"DisableOverlay", DisableOverlay},
    {u"DisableCursor", DisableCursor},
    {u"DisableMMX", DisableMMX},
    {u"DisableD3D", DisableD3D},
    {u"DisableTiling", DisableTiling},
    {u"DisableDrvTransparentBlt", DisableDrvTransparentBlt},
    {u"DisableDrvGradientFill", DisableDrvGradientFill},
    {u"DisableDrvAlphaBlend", DisableDrvAlphaBlend},
    {u"DisableAGPDFB", DisableAGPDFB, true},
    {u"DisableAGPTexture", DisableAGPTexture},
    {u"DisableBitbltTranslation", DisableBitbltTranslation},
    {u"DisablePortrait", DisablePortrait},
    {u"DisableDMACopy", DisableDMACopy},

    {u"DisableUSWC", DisableUSWC, true},
    {u"DisableVideoUSWC", DisableVideoUSWC},
    {u"DisableBlockWrite", DisableBlockWrite},
    {u"DisableHDTVModes", DisableHDTVModes},
    {u"Disable565", Disable565},
    {u"DisableCRT", DisableCRT},
    {u"DisableTV", DisableTV},
    {u"DisableLCD", DisableLCD},
    {u"DisableDFP", DisableDFP},
    {u"DisableHwDebug", DisableHwDebug},
    {u"DisableUC", DisableUC, true},
    {u"DisableDrvDeriveSurface", DisableDrvDeriveSurface},
    {u"DisableRestrictFlipPending", DisableRestrictFlipPending},
    {u"DisableVPE", DisableVPE},
    {u"DisableAllocateFromRight", DisableAllocateFromRight},
    {u"DisableCursorCaching", DisableCursorCaching},
    {u"DisableSolstra", DisableSolstra},
    {u"DisableAGPCaps", DisableAGPCaps},
    {u"DisableAGPWrite", DisableAGPWrite},
    {u"DisableDDrawPanning", DisableDDrawPanning},
    {u"DisableMicroTiling", DisableMicroTiling},
    {u"DisableColorCursor", DisableColorCursor},
    {u"DisableAlphaCursor", DisableAlphaCursor},
    {u"DisablePellham", DisablePellham, true},

    {u"Disable4444", Disable4444, true},
    {u"DisableTestHarness", DisableTestHarness, true},
    {u"DisableTestEventLog", DisableTestEventLog, true},
    {u"DisablePrimaryTiling", DisablePrimaryTiling},
    {u"DisableHotPlugDFP", DisableHotPlugDFP, true},
    {u"DisableMultiMonEnum", DisableMultiMonEnum},
    {u"DisableEnumAllChilds", DisableEnumAllChilds},
    {u"DisableGDIQBXSupport", DisableGDIQBXSupport, true},
    {u"DisableNoForceFlushCB", DisableNoForceFlushCB, true},
    {u"DisableTCL", DisableTCL},
    {u"DisableColorControl", DisableColorControl},
    {u"DisableOverlayOnPrimaryCrtc", DisableOverlayOnPrimaryCrtc},
    {u"DisableIDCT", DisableIDCT},
    {u"DisableOpenGLScrAccelerate", DisableOpenGLScrAccelerate},
    {u"DisableOGLBTiling", DisableOGLBTiling},
    {u"DisableZMask", DisableZMask},
    {u"DisableWorkstation", DisableWorkstation},
    {u"DisableSwInterrupt", DisableSwInterrupt, true},
    {u"Disable2DCPXTSInterrupt", Disable2DCPXTSInterrupt},
    {u"DisableTabletPCRotation", DisableTabletPCRotation, true},
    {u"DisableExclusiveRotation", DisableExclusiveRotation, true},
    {u"DisableAgp8xCalibrationFix", DisableAgp8xCalibrationFix},

    {u"DisableDacCalibration", DisableDacCalibration},
    {u"DisableDacRecalibration", DisableDacRecalibration, true},
    {u"DisableUswcAgp", DisableUswcAgp},
    {u"DisableSolstraAgpOnPrimary", DisableSolstraAgpOnPrimary},
    {u"DisableVBlankFlip", DisableVBlankFlip},
    {u"DisableOpenGL", DisableOpenGL},
    {u"DisableMMLIB", DisableMMLIB},
    {u"DisableGrayholdVOXModes", DisableGrayholdVOXModes},
    {u"DisableVoxValidateChild", DisableVoxValidateChild},
    {u"DisableDrawPath", DisableDrawPath},
    {u"DisablePgltRestoreD3Hot", DisablePgltRestoreD3Hot},
    {u"DisableDualView", DisableDualView},
    {u"DisableHWRotation", DisableHWRotation},
    {u"DisableOvlMarqueeMode", DisableOvlMarqueeMode},
    {u"DisableCPXTSInterrupt", DisableCPXTSInterrupt},
    {u"DisableFakeOSDualViewNotify", DisableFakeOSDualViewNotify, true},
    {u"DisableHWAAFonts", DisableHWAAFonts},
    {u"DisableAAFonts", DisableAAFonts},
    {u"DisableD3DExclusiveModeChange", DisableD3DExclusiveModeChange, true},
    {u"DisableOpenGLExclusiveModeChange", DisableOpenGLExclusiveModeChange, true},

    {u"DisableMMSnifferCode", DisableMMSnifferCode},
    {u"DisableMMKernelVPE", DisableMMKernelVPE},
    {u"DisableMMAll", DisableMMAll},
};

// The table opens with the switches of the drawing engine.
constexpr auto kEngineSwitches = std::span(kFeatureSwitches).first<13>();
constexpr FeatureSwitch kBusDependentSwitches[] = {
    {u"DisableDirectDraw", DisableDirectDraw}, {u"DisableD3D", DisableD3D},
    {u"DisableOpenGL", DisableOpenGL},         {u"DisablePortrait", DisablePortrait},
    {u"DisableTiling", DisableTiling},         {u"DisableHWAAFonts", DisableHWAAFonts},
};

// The position of the system's acceleration slider from which OpenGL is off.
constexpr uint32_t kAccelerationLevelWithoutOpenGl = 3;
constexpr Feature kEverything[] = {{0, ~0u}, {1, ~0u}};

template <typename Record>
struct StartupValue {
  const char16_t* name;
  uint32_t Record::*field;
  uint32_t defaultValue;
};

constexpr StartupValue<MiniportDeviceExtension> MpStartupTable[] = {
    {u"AgpLevel", &MiniportDeviceExtension::AgpLevel, 8},
    {u"DeviceBitmap", &MiniportDeviceExtension::DeviceBitmap, 1},
    {u"CBBlockSize", &MiniportDeviceExtension::CBBlockSize, 0x1000},
    {u"TestEnv", &MiniportDeviceExtension::TestEnv, 0},
    {u"MemChannels", &MiniportDeviceExtension::MemChannels, 0},
    {u"RotationAngle", &MiniportDeviceExtension::RotationAngle, 0},
    {u"TrackRotation", &MiniportDeviceExtension::TrackRotation, 0},
};

constexpr StartupValue<SubmissionParameters> MpSubmissionTable[] = {
    {u"WmMaxFlipPendingAllowed", &SubmissionParameters::WmMaxFlipPendingAllowed, 2},
    {u"WmCBSubmitLevel", &SubmissionParameters::WmCBSubmitLevel, 0x400},
    {u"WmDmaCopyBufferSize", &SubmissionParameters::WmDmaCopyBufferSize, 0x80000},
    {u"WmDynamicMode", &SubmissionParameters::WmDynamicMode, 1},
    {u"WmAlignCPXSubmitMask", &SubmissionParameters::WmAlignCPXSubmitMask, 0},
    {u"WmVidMemSize", &SubmissionParameters::WmVidMemSize, 0},
};
constexpr int32_t kHighestDynamicMode = 5;

struct ParameterRow {
  const char16_t* name;
  Parameter slot;
  uint32_t defaultValue;
  ParameterType type = ParameterType::kNumber;
};

constexpr ParameterRow MpParameterTable[] = {
    {u"QBXringBufferSizeBytes", Parameter::QBXringBufferSizeBytes, 0},
    {u"QBXindirectBufferSizeBytes", Parameter::QBXindirectBufferSizeBytes, 0},
    {u"WmAgpCPXBufferSize", Parameter::WmAgpCPXBufferSize, 0},
    {u"AgpSize", Parameter::AgpSize, 0},
    {u"MHPinitialPageablePoolSize", Parameter::MHPinitialPageablePoolSize, 0x40000},
    {u"MHPinitialPCIGartPoolSize", Parameter::MHPinitialPCIGartPoolSize, 0},
    {u"MHPcommitMultiplier", Parameter::MHPcommitMultiplier, 0x100},
    {u"MSFagpPoolSizeBytes", Parameter::MSFagpPoolSizeBytes, 0},
    {u"MSFpageablePoolSizeBytes", Parameter::MSFpageablePoolSizeBytes, 0x4000},
    {u"MSFPCIGartPoolSizeBytes", Parameter::MSFPCIGartPoolSizeBytes, 0x100000},
    {u"DisableQBXAll", Parameter::DisableQBXAll, 0},
    {u"DisableQBXListsLocal", Parameter::DisableQBXListsLocal, 0},
    {u"DisableQBXListsNonlocal", Parameter::DisableQBXListsNonlocal, 0},
    {u"DisableQBXContext", Parameter::DisableQBXContext, 1},
    {u"DisableQBXMultiTimestamp", Parameter::DisableQBXMultiTimestamp, 0},
    {u"DisableQBXFreeUnusedMem", Parameter::DisableQBXFreeUnusedMem, 0},
    {u"DisableQBXSolstra", Parameter::DisableQBXSolstra, 0},
    {u"DisableQBXIndirectSubmit", Parameter::DisableQBXIndirectSubmit, 0},
    {u"DisableQBXEntirely", Parameter::DisableQBXEntirely, 0},
    {u"DisableQBXMCRedefine", Parameter::DisableQBXMCRedefine, 0},
    {u"DisableQBXMultiClip", Parameter::DisableQBXMultiClip, 0},
    {u"DisableQBXSubtractiveClipping", Parameter::DisableQBXSubtractiveClipping, 0},
    {u"DisableQBXLockMemory", Parameter::DisableQBXLockMemory, 0},
    {u"WmRptrWriteBackSize", Parameter::WmRptrWriteBackSize, 7},
    {u"DisableRptrWriteBack", Parameter::DisableRptrWriteBack, 0},
    {u"DisableTimeStampWriteBack", Parameter::DisableTimeStampWriteBack, 0},
    {u"DisableBitBltThrottleWriteBack", Parameter::DisableBitBltThrottleWriteBack, 0},
    {u"DisablePixelCachePurgeWriteBack", Parameter::DisablePixelCachePurgeWriteBack, 0},
    {u"Disable3DScratch0WriteBack", Parameter::Disable3DScratch0WriteBack, 0},
    {u"Disable3DScratch1WriteBack", Parameter::Disable3DScratch1WriteBack, 0},
    {u"DisableGetScratchRegisters", Parameter::DisableGetScratchRegisters, 0},
    {u"QBXringBufferLocation", Parameter::QBXringBufferLocation, 0},
    {u"QBXindirectBufferLocation", Parameter::QBXindirectBufferLocation, 0},
    {u"DisableAGPCPX", Parameter::DisableAGPCPX, 0},
    {u"WmWptrDelayClocks", Parameter::WmWptrDelayClocks, 0},
    {u"CPMaxFetchReadRequest", Parameter::CPMaxFetchReadRequest, 2},
    {u"DisableNoWaitSubmit", Parameter::DisableNoWaitSubmit, 0},
    {u"DisableContiguousCpx", Parameter::DisableContiguousCpx, 0},
    {u"DbgRingDumpLocation", Parameter::DbgRingDumpLocation, 0, ParameterType::kString},
    {u"DbgRingDumpDRVfileName", Parameter::DbgRingDumpDRVfileName, 0, ParameterType::kString},
    {u"DbgRingDumpFileSize", Parameter::DbgRingDumpFileSize, 0x200000},
    {u"EmuChipFamily", Parameter::EmuChipFamily, 0, ParameterType::kString},
    {u"DisableCpResync", Parameter::DisableCpResync, 0},
    {u"DisableCPXTSInterrupt", Parameter::DisableCPXTSInterrupt, 0},
    {u"QBXCPXTSTimeout", Parameter::QBXCPXTSTimeout, 70000000},
    {u"QBXCPXTSPollingCount", Parameter::QBXCPXTSPollingCount, 0},
    {u"QBXCPXTSWaitRetryCount", Parameter::QBXCPXTSWaitRetryCount, 3},
    {u"QBXCPXTSPollAheadCount", Parameter::QBXCPXTSPollAheadCount, 2},
    {u"QBXCPXTSPriorityBoost", Parameter::QBXCPXTSPriorityBoost, 1},
    {u"DRM_nbufs", Parameter::DRM_nbufs, 0xFFFFFFFF},
    {u"DRM_bufsize", Parameter::DRM_bufsize, 0},
    {u"DRM_timeout", Parameter::DRM_timeout, 4000},
    {u"Capabilities", Parameter::Capabilities, 1},
};

struct DriverParameter {
  const char16_t* name;
  uint32_t defaultValue;
};
constexpr std::array<DriverParameter, 0> kDriverParameters{};

bool IsSet(MiniportDeviceExtension& ext, const char16_t* name, bool whenAbsent = false) {
  return IsSwitchOn(MpReadDeviceDword(ext, name), SwitchPolicy::kNonZero, whenAbsent);
}

void AddSwitches(MiniportDeviceExtension& ext, std::span<const FeatureSwitch> rows, FeatureDisableWords& disabled) {
  for (const FeatureSwitch& row : rows) {
    if (IsSet(ext, row.name, row.setWhenAbsent)) disabled.Set(row.feature);
  }
}

void MpRereadSwitch(MiniportDeviceExtension& ext, const FeatureSwitch& row) {
  ext.FeatureDisable.Assign(row.feature, IsSet(ext, row.name, row.setWhenAbsent));
}

void AddConsequences(const MiniportDeviceExtension& ext, FeatureDisableWords& disabled) {
  disabled.Set(DisableUSWC);
  if (ext.Has(MP_FLAG_SOLSTRA_BOARD) || ext.ChipCaps.Has(ChipCap::kNoDmaCopy)) disabled.Set(DisableDMACopy);
  if (ext.ChipCaps.Has(ChipCap::kNoBlockWrite)) disabled.Set(DisableBlockWrite);
  if (disabled.Has(DisableTiling)) disabled.Set(DisablePrimaryTiling);
}

template <typename Record, size_t kRows>
void ReadTable(MiniportDeviceExtension& ext, const StartupValue<Record> (&table)[kRows], Record& record) {
  for (const auto& row : table) record.*row.field = MpReadDeviceDword(ext, row.name).value_or(row.defaultValue);
}

ParameterSlot ReadParameter(MiniportDeviceExtension& ext, const ParameterRow& row) {
  ParameterSlot slot{.type = row.type};
  if (row.type == ParameterType::kString) {
    slot.found = MpReadDeviceValue(ext, row.name, slot.text.data(), sizeof slot.text).has_value();
  } else if (const std::optional<uint32_t> value = MpReadDeviceDword(ext, row.name)) {
    slot.found = true;
    slot.value = *value;
  }
  return slot;
}

}  // namespace

bool MpReadStartupValues(MiniportDeviceExtension& ext) {
  ReadTable(ext, MpStartupTable, ext);
  ext.FeatureDisable = MpReadAccelerationSwitches(ext);
  ReadTable(ext, MpSubmissionTable, ext.Submission);
  uint32_t& dynamicMode = ext.Submission.WmDynamicMode;
  dynamicMode = std::clamp(static_cast<int32_t>(dynamicMode), 0, kHighestDynamicMode);
  ext.HwDebug = MpReadDeviceDword(ext, u"HwDebug").value_or(ext.HwDebug);
  MpReadBusCaps(ext);
  return MpReadParameterTable(ext);
}

FeatureDisableWords MpReadAccelerationSwitches(MiniportDeviceExtension& ext) {
  FeatureDisableWords disabled;
  AddSwitches(ext, kFeatureSwitches, disabled);
  if (MpReadDeviceDword(ext, u"Acceleration.Level") >= kAccelerationLevelWithoutOpenGl) disabled.Set(DisableOpenGL);
  if (IsSet(ext, u"DisableAll")) {
    for (Feature word : kEverything) disabled.Set(word);
  }
  AddConsequences(ext, disabled);
  return disabled;
}

void MpRereadFeatureSwitches(MiniportDeviceExtension& ext, Flags<BusCap> caps) {
  ext.FeatureDisable.Clear(DisableEngine);
  AddSwitches(ext, IsSet(ext, u"DisableEngine") ? kEngineSwitches.first(1) : kEngineSwitches, ext.FeatureDisable);
  for (const FeatureSwitch& row : kBusDependentSwitches) MpRereadSwitch(ext, row);
  MpRestrictFeaturesToBusCaps(ext, caps);
}

bool MpReadParameterTable(MiniportDeviceExtension& ext) {
  ext.ParameterValues =
      static_cast<ParameterSlot*>(MpAllocatePagedPool(ext, kParameterSlotCount * sizeof(ParameterSlot)));
  if (!ext.ParameterValues) return false;
  std::uninitialized_value_construct_n(ext.ParameterValues, kParameterSlotCount);
  for (const ParameterRow& row : MpParameterTable)
    ext.ParameterValues[ToUnderlying(row.slot)] = ReadParameter(ext, row);
  return true;
}

uint32_t MpGetParameterValue(const MiniportDeviceExtension& ext, Parameter parameter) {
  if (ext.ParameterValues) {
    const ParameterSlot& slot = ext.ParameterValues[ToUnderlying(parameter)];
    if (slot.found) return slot.value;
  }
  return std::ranges::find(MpParameterTable, parameter, &ParameterRow::slot)->defaultValue;
}

void MpReadDriverParameters(MiniportDeviceExtension& ext, std::span<uint32_t> values) {
  std::ranges::fill(values, 0);
  auto value = values.begin();
  for (const DriverParameter& row : kDriverParameters) {
    if (value != values.end()) *value++ = MpReadDeviceDword(ext, row.name).value_or(row.defaultValue);
  }
}

}  // namespace zrv::mini
