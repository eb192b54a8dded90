// The power state of the displays, and the choice of an Ebbtide state that can carry the mode being set.
#pragma once

#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// `state` is a dpms_state.
void VoxSetAdapterPowerState(VoxInstance& vox, uint32_t state);
void VoxSetAllDisplaysPower(VoxInstance& vox, uint32_t state);
void VoxSetActiveDisplayPower(VoxInstance& vox, uint32_t view, uint32_t state, uint32_t display);

inline constexpr char kEbbtideOptionsValue[] = "VOXEbbtideOptions";
inline constexpr const char* kPowerEventValues[] = {"VOXEventPowerModeInfoAC", "VOXEventPowerModeInfoDC",
                                                    "VOXEventPowerModeInfoDCLow"};
inline constexpr uint32_t kDefaultLowBatteryPercent = 25;

// EbbtideData::featureMask: the events that may be configured.
namespace power_feature {
inline constexpr uint32_t kMains = 0x01;
inline constexpr uint32_t kBattery = 0x02;
inline constexpr uint32_t kLowBattery = 0x04;
inline constexpr uint32_t kLimitOn = 0x40;
inline constexpr uint32_t kLimitOff = 0x80;
}  // namespace power_feature

void VoxSetupEbbtide(VoxInstance& vox);
void VoxSetupPowerEvents(VoxInstance& vox);

// Asks the controller object again for the states and the current one.
bool VoxReadPowerLevels(VoxInstance& vox);

enum class PowerDecision : uint32_t {
  kAllowed = 1,
  kSecondController = 2,
  kSeveralDisplays = 3,
  kNoPanel = 4,
  kFeatureOff = 5,
  kUnchanged = 6,
  kBandwidthExceeded = 7,
  kBadState = 8,
  kNeedsDepthReduction = 9,
};

struct PowerChoiceRequest {
  uint32_t featureWord;
  VoxModeRecord mode;
  bool secondController;
  bool severalDisplays;
  bool query;  // Asked by user mode, outside a mode set
};

// Moves to the lowest-powered state that is wanted and possible. Sets `needsModeSet` when that takes a mode set.
PowerDecision VoxChooseModePowerState(VoxInstance& vox, const PowerChoiceRequest& request, bool& needsModeSet);

void VoxUpdateColourDepthReduction(VoxInstance& vox, uint32_t view, const VoxModeRecord& mode);

// These bracket a mode set, so that user mode hears when it cost the state that was asked for.
void VoxRememberPowerStates(VoxInstance& vox);
void VoxReportPowerStateChange(VoxInstance& vox, uint32_t view);

}  // namespace zrv::mini
