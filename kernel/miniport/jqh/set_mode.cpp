// A mode set. The raster and the dividers are settled first, so that a mode that cannot be shown changes nothing.
#include "kernel/miniport/jqh/bandwidth.h"
#include "kernel/miniport/jqh/mode_operations.h"
#include "kernel/miniport/jqh/output_routing.h"
#include "kernel/miniport/jqh/overlay.h"
#include "kernel/miniport/jqh/pixel_clock.h"
#include "kernel/miniport/jqh/power_levels.h"
#include "kernel/miniport/jqh/shared_helpers.h"
#include "kernel/miniport/jqh/timing_source.h"
#include "kernel/miniport/jqh/timing_tables.h"

namespace zrv::mini {
namespace {

// The first controller cannot be stopped, so without displays it runs the least demanding mode.
constexpr VoxModeRecord kIdleMode{.width = 320, .height = 240, .bitsPerPixel = 8, .refresh = 60};
constexpr uint32_t kIdlePitch = 512;

constexpr uint32_t kHighResolutionDfpLines = 1600;
constexpr PanelSize kSmallestIncoherentMode{1600, 1200};
constexpr uint32_t kBiosModeSetDone = 0x8300;

struct ModePlan {
  uint32_t controller;
  VoxModeRecord mode;
  uint32_t offset;
  uint32_t pitch;
  uint32_t displayVector;
  CrtcRegisterTiming timing;
  uint32_t pixelClock = 0;
  PixelPllRecord pll;

  bool Drives(uint32_t types) const { return (displayVector & types) != 0; }
  bool Expands() const { return (displayVector & display_request::kExpansion) != 0; }
};

// ---- Planning ----

bool UsesPanelDividers(const JqhObjectData& jqh, const ModePlan& plan) {
  return plan.Drives(VOX_DISPLAY_LCD) && jqh.panel.HasOwnDividers() && !jqh.panelDividersDisabled;
}

bool PlanPixelClock(const JqhObjectData& jqh, ModePlan& plan) {
  const bool slowedDown = plan.Drives(VOX_DISPLAY_LCD) && plan.controller == 0 &&
                          JqhScaleToLevelRefresh(jqh, jqh.power.requested, plan.mode.refresh, plan.timing);
  const bool doubleRate = plan.Drives(VOX_DISPLAY_DFP2) && jqh.Has(JqhOutputCap::kDoubleExternalClock);
  plan.pixelClock = plan.timing.pixelClock * (doubleRate ? 2 : 1);

  if (UsesPanelDividers(jqh, plan) && !slowedDown) {
    plan.pll = JqhBuiltInPanelPll(jqh);
    return true;
  }
  const auto pll = JqhComputePixelPll(
      jqh, {plan.controller, plan.pixelClock, plan.displayVector, plan.mode.height > kHighResolutionDfpLines});
  if (pll) plan.pll = *pll;
  return pll.has_value();
}

bool PlanTiming(const JqhObjectData& jqh, ModePlan& plan, const DisplayTimingRecords* displays) {
  const auto chosen = JqhChooseTiming(jqh, plan.mode, plan.displayVector, displays);
  if (!chosen) return false;
  plan.timing = chosen->timing;
  plan.displayVector = chosen->displayVector;
  return true;
}

bool PlanIdleMode(JqhObjectData& jqh, ModePlan& plan) {
  const ControllerTimingRow* row = JqhFindBuiltInTiming(kIdleMode);
  if (row == nullptr) return false;
  plan.mode = kIdleMode;
  plan.mode.flags = row->modeFlags;
  plan.timing = ToRegisterTiming(row->timing);
  plan.pitch = kIdlePitch;
  plan.offset = jqh.Read(kFirstCrtc.offset) & jqh.offsetMask;
  jqh.State(0).paletteStale = true;
  jqh.ClearBits(kFirstCrtc.offsetControl, crtc_offset_control::kTiled);
  return true;
}

// ---- Programming ----

void ShutDownSecondController(JqhObjectData& jqh) {
  CrtcState& state = jqh.State(1);
  state.displayVector = 0;
  state.mode = {};
  state.timing = {};
  state.pixelClock = 0;
  state.paletteStale = true;
  jqh.ClearBits(kSecondCrtc.offsetControl, crtc_offset_control::kTiled);
  jqh.Modify(kSecondCrtc.control, crtc_control::PixelFormat::kMask | crtc_control::kEnable,
             crtc_control::kNoMemoryRequests);
  jqh.WriteField<pixel_clock_source::Select>(kSecondCrtc.clockSource, pixel_clock_source::kReferenceClock);
  jqh.SetBits(kSecondCrtc.pllControl, pixel_pll_control::kSleep);
  JqhRestoreOtherPll(jqh, 1);
}

void AnnounceModeSet(const JqhObjectData& jqh, const ModePlan& plan, bool expansionRequested) {
  if (const auto code = JqhRefreshToCode(plan.mode.refresh); code && plan.Drives(VOX_DISPLAY_LCD)) {
    jqh.WriteField<bios_panel_state::RefreshCode>(bios_panel_state::kRegister, *code);
  }
  if (!jqh.Has(JqhChipFlag::kTwoControllers)) return;
  if (plan.controller == 0 && plan.Drives(kDigitalDisplays)) {
    jqh.AssignBits(bios_driver_state::kRegister, bios_driver_state::kExpansion, expansionRequested);
  }
  MpSetRegisterBits(*jqh.service, bios_driver_state::kRegister, bios_driver_state::kModeSetInProgress);
}

void AnnounceModeSetDone(const JqhObjectData& jqh) {
  if (!jqh.Has(JqhChipFlag::kTwoControllers)) return;
  MpClearRegisterBits(*jqh.service, bios_driver_state::kRegister, ~bios_driver_state::kModeSetInProgress);
  JqhCallBios(*jqh.service, display_bios_function::kDisplayQuery, kBiosModeSetDone);
}

// The panel width that the scaler is told of. Only chips that work the ratio out need to know a flat panel's.
uint32_t ScalerPanelWidth(const JqhObjectData& jqh, const ModePlan& plan, bool on) {
  if (plan.Drives(VOX_DISPLAY_LCD)) return jqh.panel.width;
  if (!on || !jqh.Has(JqhFeature::kScalerAutoWidth)) return 0;
  return plan.Drives(VOX_DISPLAY_DFP) ? jqh.dfpSize.width : jqh.dfp2Size.width;
}

void StartBlanked(const JqhObjectData& jqh, const ModePlan& plan) {
  if (plan.controller == 0) {
    JqhSetPanelScaler(jqh, false, plan.timing, ScalerPanelWidth(jqh, plan, false));
    jqh.SetBits(crtc_ext_control::kRegister, crtc_ext_control::kDisplayOff);
    jqh.SetBits(kFirstCrtc.control, crtc_control::kExtendedDisplay | crtc_control::kEnable);
  } else {
    jqh.ClearBits(kSecondCrtc.pllControl, pixel_pll_control::kSleep);
    jqh.SetBits(kSecondCrtc.control, crtc_control::kSecondDisplayOff | crtc_control::kEnable);
    jqh.SetBits(kFirstCrtc.control, crtc_control::kExtendedDisplay);
  }
}

void RecordMode(JqhObjectData& jqh, const ModePlan& plan) {
  CrtcState& state = jqh.State(plan.controller);
  state.displayVector = plan.displayVector;
  state.mode = plan.mode;
  state.timing = plan.timing;
  state.pixelClock = plan.pixelClock;
  state.hSyncShift = 0;
  state.vSyncShift = 0;
}

struct RasterRegisters {
  ChipRegister hTotalDisplay;
  ChipRegister vTotalDisplay;
  ChipRegister hSync;
  ChipRegister vSync;
};

void WriteRaster(const JqhObjectData& jqh, const RasterRegisters& to, const CrtcRegisterTiming& t) {
  const auto polarity = [&t](uint16_t flag) { return (t.flags & flag) != 0 ? kCrtcSyncNegative : 0; };
  jqh.Write(to.hTotalDisplay, crtc_horizontal::Total::Encode(t.hTotal) | crtc_horizontal::Display::Encode(t.hDisplay));
  jqh.Write(to.hSync, crtc_hsync::Start::Encode(t.HSyncStartInPixels()) | crtc_hsync::Width::Encode(t.hSyncWidth) |
                          polarity(timing_flag::kHSyncNegative));
  jqh.Write(to.vTotalDisplay, crtc_vertical::Total::Encode(t.vTotal) | crtc_vertical::Display::Encode(t.vDisplay));
  jqh.Write(to.vSync, crtc_vsync::Start::Encode(t.vSyncStart) | crtc_vsync::Width::Encode(t.vSyncWidth) |
                          polarity(timing_flag::kVSyncNegative));
}

void WriteTiming(const JqhObjectData& jqh, const ModePlan& plan) {
  const CrtcRegisters& crtc = Crtc(plan.controller);
  const CrtcRegisterTiming& t = plan.timing;
  const bool interlaced = jqh.Has(JqhChipFlag::kInterlacedOutput) && (t.flags & timing_flag::kInterlace) != 0 &&
                          !plan.Drives(kDigitalDisplays);
  jqh.AssignBits(crtc.control, crtc_control::kInterlace, interlaced);
  if (!plan.Drives(VOX_DISPLAY_TV) && jqh.Has(JqhChipFlag::kClockSlip)) {
    jqh.WriteField<pixel_clock_control::Slip>(crtc.clockControl, 0);
  }
  WriteRaster(jqh, {crtc.hTotalDisplay, crtc.vTotalDisplay, crtc.hSync, crtc.vSync}, t);
  jqh.Write(crtc.overscanColor, 0);
  jqh.Write(crtc.hOverscan,
            crtc_h_overscan::BorderA::Encode(t.hBorderA) | crtc_h_overscan::BorderB::Encode(t.hBorderB));
  jqh.Write(crtc.vOverscan,
            crtc_v_overscan::BorderA::Encode(t.vBorderA) | crtc_v_overscan::BorderB::Encode(t.vBorderB));
}

// The digital outputs follow a second copy of the raster. The second controller has one for the syncs only.
void WriteShadowTiming(const JqhObjectData& jqh, const ModePlan& plan) {
  const bool onDigitalPort =
      plan.Drives(kDigitalDisplays) || (plan.Drives(VOX_DISPLAY_CRT2) && jqh.Has(JqhChipFlag::kExternalSecondDac));
  if (!onDigitalPort) {
    if (plan.controller == 0) jqh.ClearBits(transmitter::kInternal, transmitter::kShadowTiming);
    return;
  }
  constexpr RasterRegisters kFirstShadow{crtc_shadow::kHTotalDisplay, crtc_shadow::kVTotalDisplay,
                                         kFirstCrtc.shadowHSync, kFirstCrtc.shadowVSync};
  constexpr RasterRegisters kSecondShadow{kSecondCrtc.hTotalDisplay, kSecondCrtc.vTotalDisplay, kSecondCrtc.shadowHSync,
                                          kSecondCrtc.shadowVSync};
  WriteRaster(jqh, plan.controller == 0 ? kFirstShadow : kSecondShadow, plan.timing);

  const uint32_t external =
      plan.Drives(VOX_DISPLAY_DFP2) ? transmitter::kShadowForExternal | transmitter::kOwnBlanking : 0;
  jqh.Modify(transmitter::kInternal, transmitter::kOwnBlanking,
             transmitter::kShadowTiming | transmitter::kShadowSync | external);
}

void ProgramPixelClock(JqhObjectData& jqh, const ModePlan& plan) {
  if (jqh.IsEmulated()) return;
  if (!UsesPanelDividers(jqh, plan)) {
    JqhProgramPixelPll(jqh, plan.controller, plan.pll);
  } else if (JqhIsPllChangeNeeded(jqh, plan.controller, plan.pll)) {
    JqhSequencePanelPll(jqh, plan.controller, jqh.panel, jqh.biosControlsOutputs);
    JqhProgramPixelPll(jqh, plan.controller, plan.pll);
  }
  jqh.AssignBits(kFirstCrtc.clockSource, pixel_clock_source::kHalveOverlayClock, plan.pixelClock > jqh.maxDisplayClock);
}

uint32_t PixelFormatCode(uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 4: return 1;
    case 8: return 2;
    case 15: return 3;
    case 16: return 4;
    case 24: return 5;
    case 32: return 6;
    default: return 0;
  }
}

void StartScanOut(const JqhObjectData& jqh, const ModePlan& plan) {
  using namespace crtc_control;
  const CrtcRegisters& crtc = Crtc(plan.controller);
  if ((plan.mode.flags & mode_flag::kKeepDisplayOffset) == 0) {
    jqh.Modify(crtc.offset, jqh.offsetMask, plan.offset & jqh.offsetMask);
  }
  jqh.WriteField<crtc_pitch::Characters>(crtc.pitch, plan.pitch / kCharacterPixels);

  jqh.SetBits(primary_dac::kRegister, primary_dac::kEightBit);
  jqh.Modify(crtc.control,
             PixelFormat::kMask | kDoubleScan | kNoMemoryRequests | (plan.controller == 0 ? 0 : kSecondDisplayOff),
             PixelFormat::Encode(PixelFormatCode(plan.mode.bitsPerPixel)) |
                 (IsDoubleScanned(plan.mode.width) ? kDoubleScan : 0));
  if (plan.controller == 0) jqh.ClearBits(crtc_ext_control::kRegister, crtc_ext_control::kDisplayOff);
}

void SetUpPanelPath(const JqhObjectData& jqh, const ModePlan& plan) {
  JqhSetTmdsPllControl(jqh, plan.displayVector, plan.pixelClock);
  if (plan.Drives(VOX_DISPLAY_DFP) && plan.mode.width >= kSmallestIncoherentMode.width &&
      plan.mode.height >= kSmallestIncoherentMode.height) {
    jqh.ClearBits(tmds_link::kRegister, tmds_link::kCoherentMode);
  }
  if (plan.controller == 0 && plan.Expands() && plan.Drives(kDigitalDisplays)) {
    JqhSetPanelScaler(jqh, true, plan.timing, ScalerPanelWidth(jqh, plan, true));
  }
}

void ProgramController(JqhObjectData& jqh, const ModePlan& plan, const DisplayTimingRecords* displays) {
  const ScopedBits ungated(jqh, Crtc(plan.controller).clockSource, pixel_clock_source::kGating);
  JqhClearBiosRouting(jqh);
  JqhApplyPendingClocks(jqh);
  StartBlanked(jqh, plan);
  RecordMode(jqh, plan);
  WriteTiming(jqh, plan);
  WriteShadowTiming(jqh, plan);
  ProgramPixelClock(jqh, plan);
  JqhRouteOutputs(jqh, plan.controller, displays);
  StartScanOut(jqh, plan);
  SetUpPanelPath(jqh, plan);
  JqhProgramDisplayFifo(jqh);
  JqhSetHalfClockBit(jqh, plan.controller, plan.timing.hDisplay + 1, plan.timing.hSyncStart);
}

}  // namespace

bool JqhSetMode(JqhObjectData& jqh, const VoxModeRecord* mode, uint32_t controller, uint32_t offset, uint32_t pitch,
                uint32_t displayVector, const DisplayTimingRecords* displays) {
  if (controller >= kMaxControllers) return false;
  if (jqh.Has(JqhChipFlag::kTwoControllers)) {
    jqh.SetBits(bios_driver_state::kRegister, bios_driver_state::kDriverRunning);
  }
  const bool idle = (displayVector & kAllDisplayTypes) == 0;
  if (idle && controller != 0) {
    ShutDownSecondController(jqh);
    return true;
  }

  ModePlan plan{controller, mode != nullptr ? *mode : VoxModeRecord{}, offset, pitch, displayVector};
  const bool hasTiming = idle ? PlanIdleMode(jqh, plan) : mode != nullptr && PlanTiming(jqh, plan, displays);
  if (!hasTiming || !PlanPixelClock(jqh, plan)) return false;

  AnnounceModeSet(jqh, plan, (displayVector & display_request::kExpansion) != 0);
  ProgramController(jqh, plan, displays);
  if (controller == 0 && jqh.Has(JqhChipFlag::kPanelTypeTwo))
    jqh.SetBits(kFirstCrtc.origin, crtc_origin::kPanelTypeTwo);
  JqhRestoreOtherPll(jqh, controller);
  AnnounceModeSetDone(jqh);
  JqhUpdateOverlayPowerWorkaround(jqh);
  return true;
}

bool JqhSetModeBasic(JqhObjectData& jqh, const VoxModeRecord* mode, uint32_t controller, uint32_t offset,
                     uint32_t pitch, uint32_t displayVector) {
  return JqhSetMode(jqh, mode, controller, offset, pitch, displayVector, nullptr);
}

}  // namespace zrv::mini
