// Switches a TMDS transmitter, in step with the power pins of a panel that is built into the system.
#include "kernel/miniport/outputs/dfp/dfp_object.h"

namespace zrv::mini {
namespace {

#pragma pack(push, 1)
struct PowerStep {
  uint32_t keep;
  uint32_t set;
  uint16_t delayMs;
};

struct PowerRecord {
  uint8_t reserved;
  PowerStep steps[3];
};
static_assert(sizeof(PowerRecord) == 31);
#pragma pack(pop)

// Owns a record's pins from construction to Release. Without a record it does nothing.
class PowerSequence {
 public:
  PowerSequence(const ChipAccess& chip, BiosReader record) : chip_(chip), record_(record.Get<PowerRecord>(0)) {
    if (record_) chip_.SetBits(kPadGpio.select, Pins());
  }

  void Drive(size_t index) const {
    if (!record_) return;
    const PowerStep step = record_->steps[index];
    chip_.Modify(kPadGpio.value, ~step.keep, step.set);
    chip_.SetBits(kPadGpio.drive, ~step.keep);
  }

  void Wait(size_t index) const {
    if (record_) StallMilliseconds(record_->steps[index].delayMs);
  }

  void DriveAndWait(size_t index) const {
    Drive(index);
    Wait(index);
  }

  void Release() const {
    if (record_) chip_.ClearBits(kPadGpio.select, Pins());
  }

 private:
  uint32_t Pins() const { return ~(record_->steps[0].keep & record_->steps[1].keep & record_->steps[2].keep); }

  const ChipAccess& chip_;
  std::optional<PowerRecord> record_;
};

// The link PLL of the chips that calibrate it.
// Of the later link: the resets and test modes that must be off, and what must be on, for it to send.
constexpr uint32_t kLaterLinkHolds = 7u << 1 | 1u << 7 | 1u << 13 | 3u << 30;
constexpr uint32_t kLaterLinkRun = 1u << 6;

uint32_t SourceBits(const DfpObjectData& dfp) {
  if (dfp.Has(DfpTrait::kSingleController)) return 0;
  return dfp.Has(DfpTrait::kSourceSelect) ? transmitter::Source::kMask : transmitter::kFromSecondCrtc;
}

uint32_t OnBits(const DfpObjectData& dfp) {
  using namespace transmitter;
  if (dfp.IsInternal()) return kEnable | (dfp.Has(DfpTrait::kSingleController) ? 0 : kPanelOn);
  return kEnable | (dfp.Has(DfpTrait::kLaterLink) ? kPortEnable : 0);
}

void ConnectSource(const DfpObjectData& dfp, uint32_t controller) {
  using namespace transmitter;
  const uint32_t old = dfp.Read(dfp.Control());
  // The mode set may have put the scaler between the first controller and the panel.
  const bool scaled = controller == 0 && Source::Get(old) >= kSourceScaler;
  const uint32_t source = scaled ? old & Source::kMask : controller == 1 ? Source::Encode(1) | kFromSecondCrtc : 0;
  dfp.Write(dfp.Control(), (old & ~(kBlank | SourceBits(dfp))) | OnBits(dfp) | (source & SourceBits(dfp)));
}

// The transmitter falls into step with its source only when that starts.
void RestartControllers(const DfpObjectData& dfp) {
  const ScopedBits first(dfp, kFirstCrtc.control, crtc_control::kEnable);
  const ScopedBits second(dfp, kSecondCrtc.control, crtc_control::kEnable);
}

void SetLinkPllPower(const DfpObjectData& dfp, bool on) {
  const bool setMeansOff = dfp.traits.Any({DfpTrait::kSingleController, DfpTrait::kSourceSelect});
  dfp.AssignBits(tmds_link::kRegister, tmds_link::kPllPower, on != setMeansOff);
}

void CalibrateLinkPll(const DfpObjectData& dfp) {
  dfp.Modify(tmds_pll_control::kRegister, link_pll::kDriversOff | link_pll::kSleep, link_pll::kBiasOn);
  dfp.ClearBits(tmds_link::kRegister, tmds_link::kPhaseReset);
  StallMilliseconds(1);
  dfp.SetBits(tmds_pll_control::kRegister, link_pll::kCalibrate);
  dfp.SetBits(tmds_link::kRegister, tmds_link::kPhaseReset);
  dfp.ClearBits(tmds_link::kRegister, tmds_link::kPhaseReset);
}

void StartLink(const DfpObjectData& dfp) {
  dfp.ClearBits(output_select::kRegister, output_select::kTmdsTransform);
  if (dfp.Has(DfpTrait::kSingleController)) {
    MpSetRegisterBits(*dfp.service, bios_output_state::kRegister, bios_output_state::kDfpOn);
    SetLinkPllPower(dfp, true);
  } else {
    dfp.SetBits(tmds_link::kRegister, tmds_link::kPllReset);
    SetLinkPllPower(dfp, true);
    RestartControllers(dfp);
  }
  if (dfp.Has(DfpTrait::kLaterLink)) {
    dfp.Modify(tmds_link::kRegister, kLaterLinkHolds, kLaterLinkRun);
  } else {
    dfp.ClearBits(tmds_link::kRegister, tmds_link::kPllReset);
  }
  if (dfp.Has(DfpTrait::kCalibratedPll)) CalibrateLinkPll(dfp);
}

void StopLink(const DfpObjectData& dfp) {
  dfp.SetBits(tmds_link::kRegister, tmds_link::kPllReset);
  SetLinkPllPower(dfp, false);
  if (!dfp.Has(DfpTrait::kLaterLink)) dfp.ClearBits(tmds_link::kRegister, tmds_link::kPllReset);
  if (dfp.Has(DfpTrait::kSingleController)) {
    MpClearRegisterBits(*dfp.service, bios_output_state::kRegister, ~bios_output_state::kDfpOn);
  }
  if (dfp.Has(DfpTrait::kCalibratedPll)) {
    dfp.Modify(tmds_pll_control::kRegister, link_pll::kCalibrate | link_pll::kBiasOn, link_pll::kSleep);
  }
}

}  // namespace

void DfpInitializeTransmitter(const DfpObjectData& dfp) {
  using namespace link_pll;
  if (!dfp.IsInternal()) return;
  DfpArmHotPlug(dfp);
  if (!dfp.Has(DfpTrait::kCalibratedPll)) return;
  dfp.Modify(tmds_pll_control::kRegister, kTestModes | kCalibrate | kBiasOn, kDriversOff | kSleep);
  dfp.Modify(tmds_link::kRegister, tmds_link::kPhaseReset | tmds_link::kPllPower, tmds_link::kPllReset);
}

// The supply and the logic come up before the signal, the backlight after it.
void DfpEnableOutput(const DfpObjectData& dfp, uint32_t controller) {
  const PowerSequence power(dfp, dfp.powerOnRecord);
  power.DriveAndWait(0);
  power.DriveAndWait(1);
  ConnectSource(dfp, controller);
  if (dfp.IsInternal()) {
    StartLink(dfp);
  } else {
    RestartControllers(dfp);
  }
  power.Wait(2);
  power.Drive(2);
  power.Release();
}

void DfpDisableOutput(const DfpObjectData& dfp, uint32_t) {
  const PowerSequence power(dfp, dfp.powerOffRecord);
  power.DriveAndWait(0);
  dfp.Modify(dfp.Control(), OnBits(dfp) | SourceBits(dfp), transmitter::kBlank);
  if (dfp.IsInternal()) StopLink(dfp);
  power.DriveAndWait(1);
  power.Drive(2);
  power.Release();
  power.Wait(2);
}

void DfpBlank(const DfpObjectData& dfp, uint32_t, bool blank) {
  dfp.AssignBits(dfp.Control(), transmitter::kBlank, blank);
}

bool DfpSetMode(DfpObjectData& dfp, VoxModeRecord&, uint32_t, TimingAdjustProc, void*) {
  if (dfp.IsInternal() && !dfp.Has(DfpTrait::kLaterLink)) dfp.SetBits(tmds_link::kRegister, tmds_link::kCoherentMode);
  dfp.frameModulation = dfp.ReadField<transmitter::FrameModulation>(dfp.Control());
  return true;
}

bool DfpArmHotPlug(const DfpObjectData& dfp) {
  using namespace transmitter;
  const bool armed = dfp.Has(DfpRule::kHotPlug) && dfp.AnySet(kInternal, kPanelSensed);
  dfp.AssignBits(kInternal, kHotPlugArmed, armed);
  return armed;
}

}  // namespace zrv::mini
