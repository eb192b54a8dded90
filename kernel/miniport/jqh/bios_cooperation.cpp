// What the controller object and the video and system BIOSes tell each other, through scratch registers and calls.
#include <algorithm>

#include "kernel/miniport/jqh/shared_helpers.h"
#include "kernel/miniport/jqh/status.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kModeInfoSize = 10;
constexpr uint32_t kOutputInfoSize = 12;

// Sub-functions, in BX
constexpr uint32_t kNotifyActiveDisplays = 0x8000;
constexpr uint32_t kNotifyExpansion = 0x8100;
constexpr uint32_t kQueryDrivenDisplays = 0x0800;
constexpr uint32_t kQueryRequestedDisplays = 0x8800;

using CallStatus = BitField<15, 8>;  // AH, zero on success
using CallAnswer = BitField<7, 0>;   // BL

// The adapter power states that JqhSetGpioState tells apart
constexpr uint32_t kPowerOn = 1;
constexpr uint32_t kPowerStandby = 2;
constexpr uint32_t kPowerSuspend = 4;
constexpr uint32_t kPowerOff = 8;

#pragma pack(push, 1)
struct GpioStep {
  uint16_t offset;
  uint32_t keep;
  uint32_t set;
};
#pragma pack(pop)

bool CopyBiosTable(const JqhObjectData& jqh, uint32_t pointer, uint32_t length, std::span<uint8_t> buffer,
                   uint32_t& size) {
  const BiosReader table = JqhBiosHeader(jqh.adapter).Follow(pointer);
  const bool found = table.Read(0, buffer.first(std::min<size_t>(buffer.size(), length)));
  size = found ? length : 0;
  return found;
}

constexpr uint32_t BitIf(bool condition, uint32_t bit) { return condition ? bit : 0; }

void RecordActiveDisplays(const JqhObjectData& jqh, uint32_t active, uint32_t onSecondController) {
  using namespace bios_routing;
  if (active == 0) return;
  // While it is switching displays itself, the BIOS owns the list of connected ones.
  const bool biosIsSwitching = jqh.AnySet(bios_driver_state::kRegister, bios_driver_state::kSwitchInProgress);
  MpClearRegisterBits(*jqh.service, kRegister, BitIf(biosIsSwitching, Connected::kMask));
  MpSetRegisterBits(*jqh.service, kRegister,
                    Active::Encode(active) | OnSecondController::Encode(onSecondController) |
                        Requested::Encode(active) | BitIf(!biosIsSwitching, Connected::Encode(active)));
}

void RecordConnectedDisplays(const JqhObjectData& jqh, uint32_t types) {
  using namespace bios_connected;
  MpClearRegisterBits(*jqh.service, kRegister, ~kDriverOwned);
  MpSetRegisterBits(*jqh.service, kRegister,
                    BitIf(types & VOX_DISPLAY_CRT, kCrt) | BitIf(types & VOX_DISPLAY_DFP, kDfp) |
                        BitIf(types & VOX_DISPLAY_CRT2, kCrt2) | BitIf(types & VOX_DISPLAY_DFP2, kDfp2));
}

// The active displays in the low byte and the connected ones in the high byte, of the four that the system BIOS knows.
uint32_t SystemBiosDisplayWord(const JqhObjectData& jqh, uint32_t activeTypes) {
  using namespace bios_connected;
  const uint32_t word = jqh.Read(kRegister);
  const uint32_t connected = BitIf(word & kLcd, VOX_DISPLAY_LCD) | BitIf(word & kCrt, VOX_DISPLAY_CRT) |
                             BitIf(word & kTv, VOX_DISPLAY_TV) | BitIf(word & kDfp, VOX_DISPLAY_DFP);
  using Active = BitField<7, 0>;
  using Connected = BitField<15, 8>;
  return Connected::Encode(JqhToBiosDisplays(connected)) |
         Active::Encode(JqhToBiosDisplays(activeTypes & ~(VOX_DISPLAY_CRT2 | VOX_DISPLAY_DFP2)));
}

std::optional<uint32_t> AskForDisplays(const JqhObjectData& jqh, uint32_t bx, uint32_t cx) {
  const auto reply = JqhCallBios(*jqh.service, display_bios_function::kDisplayQuery, bx, cx);
  if (!reply || CallStatus::Get(reply->Eax) != 0) return std::nullopt;
  const uint32_t types = JqhFromBiosDisplays(CallAnswer::Get(reply->Ebx));
  // The system BIOS has one bit for whatever is on the second connector.
  return types | BitIf(types & VOX_DISPLAY_CRT2, VOX_DISPLAY_DFP2);
}

void SavePowerThroughGpio(JqhObjectData& jqh, BiosReader steps, uint32_t count) {
  // Going from one sleep state to a deeper one must not save the sleeping values as those to wake with.
  const bool alreadySaved = !jqh.savedGpio.empty();
  for (uint32_t i = 0; i < count; ++i) {
    const auto step = steps.Get<GpioStep>(i * sizeof(GpioStep));
    const auto reg = step ? jqh.CheckedRegister(step->offset / sizeof(uint32_t)) : std::nullopt;
    if (!reg) continue;
    const uint32_t old = jqh.Read(*reg);
    if (!alreadySaved) jqh.savedGpio.Append({*reg, old});
    jqh.Write(*reg, (old & step->keep) | step->set);
  }
}

// Last first, so that a register which the list names twice gets its first value back.
void RestoreGpio(JqhObjectData& jqh) {
  for (uint32_t i = jqh.savedGpio.size(); i-- > 0;) jqh.Write(jqh.savedGpio[i].reg, jqh.savedGpio[i].value);
  jqh.savedGpio.Truncate(0);
}

}  // namespace

bool JqhGetBiosModeTable(const JqhObjectData& jqh, std::span<uint8_t> buffer, uint32_t& size) {
  return CopyBiosTable(jqh, display_bios_pointer::kModeInfo, kModeInfoSize, buffer, size);
}

bool JqhGetBiosPanelTable(const JqhObjectData& jqh, std::span<uint8_t> buffer, uint32_t& size) {
  return CopyBiosTable(jqh, display_bios_pointer::kOutputInfo, kOutputInfoSize, buffer, size);
}

uint32_t JqhReadBiosOverlayModes(const JqhObjectData& jqh) {
  constexpr uint32_t kFlags = 7;
  constexpr uint8_t kFirstPort = 0x1;
  constexpr uint8_t kThirdPort = 0x8;
  const uint8_t flags = JqhBiosHeader(jqh.adapter).Follow(display_bios_pointer::kModeInfo).Byte(kFlags).value_or(0);
  return BitIf(flags & kFirstPort, controller_mode_cap::kOverlayMode1) |
         BitIf(flags & kThirdPort, controller_mode_cap::kOverlayMode3);
}

void JqhSetDisplayRouting(const JqhObjectData& jqh, std::span<const uint32_t> displayVectors, uint32_t connectedTypes,
                          bool notifyBios) {
  if (!jqh.Has(JqhChipFlag::kTwoControllers)) return;
  const uint32_t first = displayVectors.size() > 0 ? displayVectors[0] : 0;
  const uint32_t second = displayVectors.size() > 1 ? displayVectors[1] : 0;
  RecordActiveDisplays(jqh, JqhToBiosDisplays(first | second), JqhToBiosDisplays(second));
  if (connectedTypes != 0) RecordConnectedDisplays(jqh, connectedTypes);

  if (!jqh.Has(JqhChipFlag::kMobile)) return;
  if (notifyBios) {
    JqhCallBios(*jqh.service, display_bios_function::kNotifyRouting, kNotifyActiveDisplays,
                SystemBiosDisplayWord(jqh, first | second));
  }
  if (((first | second) & kDigitalDisplays) != 0) {
    const bool expanded = (first & kDigitalDisplays) != 0 && (first & display_request::kExpansion) != 0;
    JqhCallBios(*jqh.service, display_bios_function::kNotifyRouting, kNotifyExpansion, expanded ? 1 : 0);
  }
}

bool JqhGetSystemBiosDisplays(const JqhObjectData& jqh, uint32_t displayTypes, uint32_t& drivenTypes) {
  if (!jqh.Has(JqhChipFlag::kMobile)) return false;
  const uint32_t displays = JqhToBiosDisplays(displayTypes);
  const auto driven = AskForDisplays(jqh, displays | kQueryDrivenDisplays, 0);
  const auto requested = AskForDisplays(jqh, displays | kQueryRequestedDisplays, 1);
  if (!driven && !requested) return false;
  drivenTypes = requested ? *requested : *driven;
  return true;
}

uint32_t JqhQueryValue(const JqhObjectData& jqh, uint32_t type, ControllerValueQuery& query) {
  if (type != ControllerValueQuery::kBiosDisplays) return type - 1;
  if (query.size != sizeof query) return 0;
  query.value = JqhFromBiosDisplays(jqh.ReadField<bios_routing::Active>(bios_routing::kRegister));
  return query.value;
}

uint32_t JqhSetGpioState(JqhObjectData& jqh, uint32_t status, uint32_t powerState) {
  constexpr uint32_t kCount = 2;
  constexpr uint32_t kSteps = 3;
  if (status != 0) return status;
  const bool sleeping = powerState == kPowerStandby || powerState == kPowerSuspend || powerState == kPowerOff;
  if (!sleeping && powerState != kPowerOn) return powerState - 1;

  const BiosReader list = JqhFindPowerGpioList(jqh.adapter, kGpioListLink);
  const auto count = list.Byte(kCount);
  if (jqh.Has(JqhRule::kNoGpioPowerSave) || !count || *count > JqhObjectData::kMaxGpioEntries) return 0;
  if (sleeping) {
    SavePowerThroughGpio(jqh, list.At(kSteps), *count);
  } else {
    RestoreGpio(jqh);
  }
  return 1;
}

void JqhBlockHotKeys(JqhObjectData& jqh, HotKeyBlocker blocker, bool block) {
  const JqhRule rule =
      blocker == HotKeyBlocker::kOverlay ? JqhRule::kNoHotKeyWithOverlay : JqhRule::kNoHotKeyInExclusiveMode;
  if (!jqh.Has(rule) || !jqh.Has(JqhChipFlag::kMobile)) return;
  jqh.hotKeyBlockers.Set(blocker, block);
  jqh.AssignBits(bios_driver_state::kRegister, bios_driver_state::kHotKeysOff, !jqh.hotKeyBlockers.Empty());
}

}  // namespace zrv::mini
