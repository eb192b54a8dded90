/*
 * Keeps a table of memory and engine clocks, each pair with its voltage pin, power-save features
 * and perhaps a lower refresh rate, and moves the chip between them. Level 1 is what the chip was
 * running when the table was built; the rest come from the BIOS or, failing that, the registry.
 * JqhSetPowerLevel applies a level at once only if the engine clock alone moves; otherwise the
 * request waits in jqh.power.requested for JqhApplyPendingClocks at a mode set. While suspended,
 * jqh.power.current names the level to return to, not the one running.
 */
#include "kernel/miniport/jqh/power_levels.h"

#include <algorithm>
#include <array>
#include <utility>

#include "kernel/miniport/jqh/bandwidth.h"
#include "kernel/miniport/jqh/memory_programs.h"
#include "kernel/miniport/jqh/registers.h"
#include "kernel/miniport/jqh/status.h"
#include "kernel/miniport/jqh/timing_source.h"

namespace zrv::mini {
namespace {

namespace level_flag {
// Uses the clock_sharing bits themselves, so a level's flags can be masked and handed to
// JqhProgramClocks without translation.
constexpr uint32_t kSharing = clock_sharing::kMemoryFromEngine | clock_sharing::kEngineFromMemory;
constexpr uint32_t kVoltagePin = 0x0004;
constexpr uint32_t kVoltagePinHigh = 0x0008;
constexpr uint32_t kReducedRefresh = 0x0010;
constexpr uint32_t kWithheldFromUser = 0x0080;  // Before the user flag, any other level was the user's to choose.
constexpr uint32_t kDynamicClocks = 0x0100;
constexpr uint32_t kPowerSave = 0x0200;
constexpr uint32_t kOverdrive = 0x0400;
constexpr uint32_t kFullPower = 0x0800;
constexpr uint32_t kBatteryDefault = 0x1000;
constexpr uint32_t kLowBatteryDefault = 0x2000;
constexpr uint32_t kUserSelectable = 0x4000;
constexpr uint32_t kThermalDefault = 0x8000;
}  // namespace level_flag

#pragma pack(push, 1)
// A level as the BIOS and the registry store it.
struct LevelImage {
  uint16_t flags;
  uint32_t memoryClock;
  uint32_t engineClock;
  uint8_t refresh;
  uint16_t gpioRegister;
  uint8_t gpioBit;
  uint8_t reserved[2];
};
static_assert(sizeof(LevelImage) == 16);

// Packed to five bytes, so level i of the BIOS table starts at 5 + 16 * i; the third is at 37.
struct PowerTableHeader {
  uint8_t revision;
  uint8_t reserved;
  uint8_t levelCount;
  uint16_t modeSequencePointer;
};
#pragma pack(pop)

using RefreshCode = BitField<4, 0>;

// Level numbers start at 1, while the array starts at 0: level 1 is levels[0].
constexpr uint32_t kFullPowerLevel = 1;
constexpr uint8_t kFirstMultiLevelRevision = 3;
constexpr uint8_t kFirstRevisionWithUserFlag = 4;
constexpr uint32_t kModeSequenceLength = 80;

// ---- Building the table ----

JqhPowerLevel RunningLevel(const JqhObjectData& jqh) {
  // The sharing bits go into the flags because JqhSetPowerLevel compares the sharing of both
  // levels before it allows a change without a mode set.
  JqhPowerLevel level{.flags = level_flag::kFullPower | jqh.clocks.sharing, .clocks = JqhReadRunningClocks(jqh)};
  if (jqh.Has(JqhChipFlag::kDynamicClocks)) {
    level.features.Set(PowerSaveFeature::kDynamicClocks,
                       jqh.AnySet(power_save::kClockControl, power_save::kDynamicStop));
    // The register bit has the opposite sense: the engine may stop when it is not forced on.
    level.features.Set(PowerSaveFeature::kStopEngine, !jqh.AnySet(engine_clock::kRegister, engine_clock::kForceOn));
  }
  return level;
}

void AppendLevel(JqhObjectData& jqh, const LevelImage& image) {
  auto& levels = jqh.power.levels;
  const auto producible = [&jqh](uint32_t clock, uint32_t otherwise) {
    // A clock of 0 means "as at full power", so levels[0] must exist before anything is appended.
    return clock != 0 ? JqhNearestChipClock(jqh, clock) : otherwise;
  };
  JqhPowerLevel level{
      .flags = image.flags,
      .clocks = {producible(image.memoryClock, levels[0].clocks.memory),
                 producible(image.engineClock, levels[0].clocks.engine)},
      .refreshCode = RefreshCode::Get(image.refresh),
      .gpioRegister = image.gpioRegister,
      .gpioBit = image.gpioBit,
  };
  // One flag in the image switches two features together, here and for kPowerSave below.
  level.features.Set({PowerSaveFeature::kDynamicClocks, PowerSaveFeature::kDynamicVoltage},
                     (level.flags & level_flag::kDynamicClocks) != 0);
  level.features.Set({PowerSaveFeature::kStopEngine, PowerSaveFeature::kStopIdle},
                     (level.flags & level_flag::kPowerSave) != 0);
  levels.Append(level);

  // Going back to full power must release the voltage pin.
  if (level.gpioRegister != 0) {
    // Full power borrows the pin's location but not its flags, so SetVoltagePin sees the pin as
    // unused and clears its bits. If several levels name a pin, the last one counts.
    levels[0].gpioRegister = level.gpioRegister;
    levels[0].gpioBit = level.gpioBit;
  }
}

bool CanRetuneMemoryForEveryLevel(const JqhObjectData& jqh) {
  const auto& levels = jqh.power.levels;
  for (uint32_t i = 1; i < levels.size(); ++i) {
    const uint32_t clock = levels[i].clocks.memory;
    // A level with the same memory clock as the one before it needs no band. With memory clocks
    // 20000, 20000 and 10000, only 10000 must be found in the BIOS table.
    if (clock != levels[i - 1].clocks.memory && !MemoryClockBand::Holding(jqh.clocks.biosTable, clock)) return false;
  }
  return true;
}

// False when the BIOS has no usable table.
bool AppendBiosLevels(JqhObjectData& jqh) {
  const BiosReader table = JqhFindPowerGpioList(jqh.adapter, kPowerLevelLink);
  const auto header = table.Get<PowerTableHeader>(0);
  // Returning false here and on the next line sends JqhBuildPowerLevels to the registry.
  if (!header || header->levelCount == 0) return false;
  if (header->levelCount > 1 && header->revision < kFirstMultiLevelRevision) return false;

  // The sequence is kept even if the levels themselves are dropped further down.
  for (uint16_t command : JqhReadModeSequence(table.Table(header->modeSequencePointer), kModeSequenceLength)) {
    jqh.clocks.fallbackModeSequence.Append(command);
  }
  for (uint32_t i = 0; i < header->levelCount && !jqh.power.levels.full(); ++i) {
    auto image = table.Get<LevelImage>(sizeof(PowerTableHeader) + i * sizeof(LevelImage));
    // An unreadable level, or one with neither clock, is skipped without leaving a gap, so later
    // levels get lower numbers than their place in the BIOS.
    if (!image || (image->memoryClock == 0 && image->engineClock == 0)) continue;
    // Gives old tables the flag that newer ones store, so that the rest of the code needs to test
    // only kUserSelectable.
    if (header->revision < kFirstRevisionWithUserFlag && (image->flags & level_flag::kWithheldFromUser) == 0) {
      image->flags |= level_flag::kUserSelectable;
    }
    AppendLevel(jqh, *image);
  }
  // If the memory cannot be retuned for even one level, only full power remains. The result is
  // still true, so the registry's levels do not take their place.
  if (header->levelCount > 1 && !CanRetuneMemoryForEveryLevel(jqh)) jqh.power.levels.Truncate(kFullPowerLevel);
  return true;
}

void AppendRegistryLevels(JqhObjectData& jqh) {
  for (const char* name : {"JQHOPTION_PowerLevel1", "JQHOPTION_PowerLevel2"}) {
    LevelImage image;
    uint32_t length = sizeof image;
    // A value of another length is ignored, as it would leave part of the image unset.
    if (MpReadRegistryValue(*jqh.service, name, &image, length) && length == sizeof image) AppendLevel(jqh, image);
  }
}

// ---- Applying a level ----

// The pin's select and drive registers are the neighbours of its value register.
void SetVoltagePin(const JqhObjectData& jqh, const JqhPowerLevel& level) {
  // Register 0 means that the level has no pin, and a bit of 32 or more would make the shift
  // undefined. The register after the value register is the highest of the three touched, so it is
  // the one checked.
  if (level.gpioRegister == 0 || level.gpioBit >= 32 || !jqh.CheckedRegister(level.gpioRegister + 1)) return;
  const uint32_t pin = 1u << level.gpioBit;
  const bool used = (level.flags & level_flag::kVoltagePin) != 0;
  // The value is written before the pin is selected and driven, so the pin does not start out
  // driving an old value. An unused pin has its bit cleared in all three registers.
  jqh.AssignBits(DwordRegister(level.gpioRegister), pin, used && (level.flags & level_flag::kVoltagePinHigh) != 0);
  jqh.AssignBits(DwordRegister(level.gpioRegister + 1), pin, used);
  jqh.AssignBits(DwordRegister(level.gpioRegister - 1), pin, used);
}

bool EnterLevel(JqhObjectData& jqh, const JqhPowerLevel& level, ClockChange how) {
  // Must be read before the clocks change, since JqhUpdateBandwidthLimits needs the old memory
  // clock.
  const uint32_t previousMemoryClock = JqhClocksInForce(jqh).memory;
  // Comes first because it can fail; nothing else of the level has been touched by then.
  if (!JqhProgramClocks(jqh, level.clocks, level.flags & level_flag::kSharing, how)) return false;
  SetVoltagePin(jqh, level);
  JqhSetPowerSaveFeatures(jqh, level.features);
  JqhUpdateBandwidthLimits(jqh, previousMemoryClock);
  JqhProgramDisplayFifo(jqh);
  return true;
}

// The video BIOS expects its own clocks when the system wakes.
void SuspendAtFullPower(JqhObjectData& jqh) {
  const uint32_t current = jqh.power.current;
  if (!JqhApplyPowerLevel(jqh, kFullPowerLevel, ClockChange::kSynchronized)) return;
  // JqhApplyPowerLevel has just set current to 1 and cleared suspended. Coming from level 3,
  // current goes back to 3 and suspended becomes true, so the next request for level 3 really
  // programs the clocks instead of returning early.
  jqh.power.current = current;
  jqh.power.suspended = current != kFullPowerLevel;
}

uint32_t LevelRefresh(const JqhPowerLevel& level) {
  // 0 means that the level leaves the refresh rate alone.
  return (level.flags & level_flag::kReducedRefresh) != 0 ? JqhRefreshFromCode(level.refreshCode) : 0;
}

uint32_t ReportedCaps(uint32_t flags) {
  // Full power reports itself as selectable here because RunningLevel does not set
  // kUserSelectable. A flag without an entry, such as kDynamicClocks, is not reported.
  constexpr std::pair<uint32_t, uint32_t> kCapOfFlag[] = {
      {level_flag::kWithheldFromUser, power_level_cap::kWithheldFromUser},
      {level_flag::kOverdrive, power_level_cap::kOverdrive},
      {level_flag::kFullPower, power_level_cap::kAcceptsEveryMode | power_level_cap::kUserSelectable},
      {level_flag::kBatteryDefault, power_level_cap::kBatteryDefault},
      {level_flag::kLowBatteryDefault, power_level_cap::kLowBatteryDefault},
      {level_flag::kUserSelectable, power_level_cap::kUserSelectable},
      {level_flag::kThermalDefault, power_level_cap::kThermalDefault},
  };
  uint32_t caps = 0;
  for (const auto& [flag, cap] : kCapOfFlag) {
    if ((flags & flag) != 0) caps |= cap;
  }
  return caps;
}

void SetPriorityClass(JqhObjectData& jqh, uint32_t controller, uint32_t priorityClass) {
  using namespace crtc_offset_control;
  constexpr std::array<uint32_t, 4> kTilingOfClass{0, kTiled, kMacroTiled, kTiled | kMacroTiled};
  if (priorityClass >= kTilingOfClass.size()) return;
  // The class is remembered even on a chip without the deep FIFO, where no register is written.
  const uint32_t previous = std::exchange(jqh.State(controller).priorityClass, priorityClass);
  if (!jqh.Has(JqhOutputCap::kDeepFifo)) return;
  jqh.Modify(Crtc(controller).offsetControl, kTiled | kMacroTiled, kTilingOfClass[priorityClass]);
  // The FIFO is reprogrammed only when the change crosses between demanding and undemanding
  // classes.
  if (IsDemandingPriorityClass(previous) != IsDemandingPriorityClass(priorityClass)) JqhProgramDisplayFifo(jqh);
}

}  // namespace

void JqhBuildPowerLevels(JqhObjectData& jqh) {
  // The running level has to be in place first: AppendLevel takes missing clocks from it and
  // writes the pin's location into it.
  jqh.power = {.levels = {RunningLevel(jqh)}, .current = kFullPowerLevel, .requested = kFullPowerLevel};
  if (!AppendBiosLevels(jqh)) AppendRegistryLevels(jqh);
}

void JqhBuildSinglePowerLevel(JqhObjectData& jqh) {
  JqhPowerLevel level;
  // Only the present state of the dynamic clocks is recorded. Having a level 1 at all lets
  // JqhApplyDefaultClocks find the features to put back.
  level.features.Set(
      PowerSaveFeature::kDynamicClocks,
      jqh.Has(JqhChipFlag::kDynamicClocks) && jqh.AnySet(power_save::kEngineControl, power_save::kDynamicClocks));
  jqh.power = {.levels = {level}, .current = kFullPowerLevel, .requested = kFullPowerLevel};
}

bool JqhApplyPowerLevel(JqhObjectData& jqh, uint32_t level, ClockChange how) {
  PowerLevelState& power = jqh.power;
  const JqhPowerLevel* target = power.Find(level);
  if (target == nullptr || !jqh.Has(JqhChipFlag::kPowerLevels)) return false;
  // After a suspend, current already names this level although the chip runs at full power, so the
  // suspended flag must defeat this shortcut.
  if (level == power.current && !power.suspended) return true;
  if (!EnterLevel(jqh, *target, how)) return false;
  power.current = level;
  power.suspended = false;
  return true;
}

void JqhApplyDefaultClocks(JqhObjectData& jqh) {
  // pendingDefaults must hold a value; JqhApplyPendingClocks checks that. It is emptied before the
  // attempt, so clocks that fail to program are not tried again at each mode set.
  const ClockPair wanted = *std::exchange(jqh.clocks.pendingDefaults, std::nullopt);
  const uint32_t previousMemoryClock = JqhClocksInForce(jqh).memory;
  if (!JqhProgramClocks(jqh, wanted, jqh.clocks.sharing, ClockChange::kSynchronized)) return;
  jqh.clocks.defaults = wanted;
  if (const JqhPowerLevel* level = jqh.power.Find(jqh.power.current)) JqhSetPowerSaveFeatures(jqh, level->features);
  JqhUpdateBandwidthLimits(jqh, previousMemoryClock);
}

void JqhApplyPendingClocks(JqhObjectData& jqh) {
  // Pending default clocks go first, and a requested level then waits for a later call. With
  // nothing new requested, JqhApplyPowerLevel returns early.
  if (jqh.clocks.pendingDefaults) {
    JqhApplyDefaultClocks(jqh);
  } else {
    JqhApplyPowerLevel(jqh, jqh.power.requested, ClockChange::kSynchronized);
  }
}

bool JqhScaleToLevelRefresh(const JqhObjectData& jqh, uint32_t level, uint32_t refresh, CrtcRegisterTiming& timing) {
  const JqhPowerLevel* entry = jqh.power.Find(level);
  const uint32_t reduced = entry != nullptr ? LevelRefresh(*entry) : 0;
  // Also keeps out a refresh of 0, which would otherwise be the divisor below.
  if (reduced == 0 || reduced >= refresh) return false;
  // Only the pixel clock drops; the totals stay, so the refresh rate falls in proportion. A clock
  // of 6500 at 60 Hz becomes 6500 * 50 / 60 = 5416 for a level of 50 Hz.
  timing.pixelClock = timing.pixelClock * reduced / refresh;
  return true;
}

bool JqhGetPowerLevels(const JqhObjectData& jqh, uint32_t& current, uint32_t& count,
                       std::span<PowerLevelRecord> levels) {
  const PowerLevelState& power = jqh.power;
  // The running clocks take precedence over the recorded level, so a chip suspended from level 3
  // reports level 1.
  current = JqhReadRunningClocks(jqh) == power.levels[0].clocks ? kFullPowerLevel : power.current;
  // A span shorter than the table gets only the first levels, and count says how many were filled
  // in.
  count = std::min(power.levels.size(), static_cast<uint32_t>(levels.size()));
  for (uint32_t i = 0; i < count; ++i) {
    const JqhPowerLevel& level = power.levels[i];
    levels[i] = {ReportedCaps(level.flags), level.clocks.memory, level.clocks.engine, LevelRefresh(level)};
  }
  return true;
}

PowerLevelResult JqhSetPowerLevel(JqhObjectData& jqh, uint32_t level) {
  PowerLevelState& power = jqh.power;
  const JqhPowerLevel* from = power.Find(power.current);
  const JqhPowerLevel* to = power.Find(level);
  // Asking for the current level is refused too, and leaves an earlier request standing.
  if (from == nullptr || to == nullptr || to == from) return PowerLevelResult::kBadLevel;
  // Recorded before any attempt to apply it, so a level that cannot be entered now is tried again
  // at the next mode set.
  power.requested = level;

  // A change of memory clock, or a clock derived from the other at either level, has to wait for a
  // mode set, as does any change while suspended.
  const bool onlyEngineMoves = from->clocks.memory == to->clocks.memory &&
                               ((from->flags | to->flags) & level_flag::kSharing) == 0 && !power.suspended;
  const bool applied = onlyEngineMoves && jqh.Has(JqhRule::kPowerLevelWithoutModeSet) &&
                       JqhApplyPowerLevel(jqh, level, ClockChange::kGradual);
  return applied ? PowerLevelResult::kApplied : PowerLevelResult::kAccepted;
}

PowerLevelResult JqhPreparePowerLevel(const JqhObjectData& jqh, uint32_t level, uint32_t displayVector,
                                      ControllerTiming* timing, const VoxModeRecord* mode) {
  const JqhPowerLevel* from = jqh.power.Find(jqh.power.current);
  const JqhPowerLevel* to = jqh.power.Find(level);
  if (from == nullptr || to == nullptr) return PowerLevelResult::kBadLevel;

  if ((displayVector & VOX_DISPLAY_LCD) != 0 && timing != nullptr && mode != nullptr) {
    // The panel's timing is replaced by the BIOS's, slowed if the level asks for it. This has to
    // precede the bandwidth check, which uses the timing that will really be displayed.
    if (auto panel = JqhGetBiosModeTiming(jqh, *mode, displayVector)) {
      JqhScaleToLevelRefresh(jqh, level, mode->refresh, panel->timing);
      *timing = ToControllerTiming(panel->timing);
    }
  }
  const bool fits =
      to->clocks.memory == from->clocks.memory || JqhCheckPowerLevelBandwidth(jqh, to->clocks.memory, mode, timing);
  return fits ? PowerLevelResult::kAccepted : PowerLevelResult::kBandwidthExceeded;
}

bool JqhSetEvent(JqhObjectData& jqh, uint32_t controller, ControllerEvent event, uint32_t value) {
  using namespace bios_driver_state;
  // True means that the event is known, not that it took effect: a suspend that could not reach
  // full power and a priority class out of range also return true.
  switch (event) {
    case ControllerEvent::kEnterExclusiveMode: JqhBlockHotKeys(jqh, HotKeyBlocker::kExclusiveMode, true); return true;
    case ControllerEvent::kLeaveExclusiveMode: JqhBlockHotKeys(jqh, HotKeyBlocker::kExclusiveMode, false); return true;
    case ControllerEvent::kBothControllersInUse:
      MpSetRegisterBits(*jqh.service, kRegister, kBothControllersInUse);
      return true;
    case ControllerEvent::kOneControllerInUse:
      MpClearRegisterBits(*jqh.service, kRegister, ~kBothControllersInUse);
      return true;
    case ControllerEvent::kSuspend: SuspendAtFullPower(jqh); return true;
    case ControllerEvent::kPriorityClass: SetPriorityClass(jqh, controller, value); return true;
    default: return false;
  }
}

}  // namespace zrv::mini
