// The controller object's private data. Clocks are in units of 10 kHz throughout the library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "kernel/miniport/jqh/bios_tables.h"
#include "kernel/miniport/jqh/chip_access.h"
#include "kernel/miniport/jqh/chip_traits.h"
#include "kernel/miniport/jqh/jqh.h"
#include "kernel/miniport/jqh/register_timing.h"
#include "kernel/miniport/jqh/soft_float.h"
#include "kernel/miniport/jqh/tmds_rules.h"
#include "kernel/miniport/support/adapter_info.h"

namespace zrv::mini {

// A list with a fixed capacity, which drops what does not fit.
template <typename T, size_t Capacity>
class ShortList {
 public:
  constexpr ShortList() = default;
  constexpr ShortList(std::initializer_list<T> items) {
    for (const T& item : items) Append(item);
  }

  constexpr void Append(const T& item) {
    if (!full()) items_[size_++] = item;
  }
  constexpr void Truncate(uint32_t size) { size_ = size < size_ ? size : size_; }

  constexpr uint32_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr bool full() const { return size_ == Capacity; }
  constexpr T& operator[](size_t index) { return items_[index]; }
  constexpr const T& operator[](size_t index) const { return items_[index]; }
  constexpr const T& back() const { return items_[size_ - 1]; }
  constexpr const T* begin() const { return items_.data(); }
  constexpr const T* end() const { return items_.data() + size_; }

 private:
  std::array<T, Capacity> items_{};
  uint32_t size_ = 0;
};

struct PanelSize {
  uint32_t width = 0;
  uint32_t height = 0;

  friend constexpr bool operator==(PanelSize, PanelSize) = default;
};

// ---- Pixel clocks ----

struct PixelPllRecord {
  uint32_t referenceDivider = 0;
  uint32_t feedbackDivider = 0;
  uint32_t fraction = 0;  // Tenths
  uint32_t postDivider = 0;
  uint32_t control = 0;
  bool doubled = false;  // The controller gets twice the clock that the dividers give.
};

struct PllControlEntry {
  uint32_t below;  // The entry serves frequencies below this one.
  uint32_t value;
};
using PllControlTable = ShortList<PllControlEntry, 8>;

struct BiosPllInfo {
  uint32_t revision = 0;
  uint32_t memoryClock = 0;
  uint32_t engineClock = 0;
  uint32_t referenceClock = 0;
  uint32_t referenceDivider = 0;
  uint32_t minOutput = 0;
  uint32_t maxOutput = 0;
  uint32_t minClockPllOutput = 0;  // Of the engine and memory PLLs
  uint32_t maxClockPllOutput = 0;
  // For the extended search
  uint32_t extendedReferenceClock = 0;
  uint32_t minInput = 0;
  uint32_t maxInput = 0;
  uint32_t minVco = 0;
  uint32_t maxVco = 0;
};

// ---- Controllers ----

struct CrtcState {
  uint32_t displayVector = 0;
  VoxModeRecord mode{};
  CrtcRegisterTiming timing;  // Of the last mode set
  PixelPllRecord pll;
  uint32_t pixelClock = 0;  // As adjusted since
  int32_t hSyncShift = 0;
  int32_t vSyncShift = 0;
  uint32_t priorityClass = 0;

  bool paletteStale = false;  // Idle since the last palette update, so it takes the next one whoever that is for
  std::array<PaletteEntry, kPaletteSize> colors{};
  GammaRamp16 ramp{};

  uint32_t DisplayTypes() const { return displayVector & kAllDisplayTypes; }
  bool Drives(uint32_t types) const { return (displayVector & types) != 0; }
};

// ---- Engine and memory clocks ----

struct ClockPair {
  uint32_t memory = 0;
  uint32_t engine = 0;

  friend constexpr bool operator==(ClockPair, ClockPair) = default;
};

struct ClockRange {
  uint32_t minimum = 0;
  uint32_t maximum = 0;

  constexpr bool Contains(uint32_t clock) const { return clock >= minimum && clock < maximum; }
};

struct ChipClockState {
  ClockPair defaults;
  ClockRange memoryRange;
  ClockRange engineRange;
  uint32_t sharing = 0;  // clock_sharing bits
  std::optional<ClockPair> pendingDefaults;
  BiosReader biosTable;
  ShortList<uint16_t, 8> fallbackModeSequence;
};

enum class PowerSaveFeature : uint8_t {
  kDynamicClocks = 0x1,
  kDynamicVoltage = 0x2,
  kStopEngine = 0x4,
  kStopIdle = 0x8
};

struct JqhPowerLevel {
  uint32_t flags = 0;
  ClockPair clocks;
  uint32_t refreshCode = 0;
  uint32_t gpioRegister = 0;  // Dword index of the voltage pin's value register
  uint32_t gpioBit = 0;
  Flags<PowerSaveFeature> features;
};

// Levels are numbered from 1; 0 stands for none.
struct PowerLevelState {
  ShortList<JqhPowerLevel, kMaxPowerLevels> levels;
  uint32_t current = 0;
  uint32_t requested = 0;
  bool suspended = false;  // The clocks are those of level 1, whatever `current` says.

  const JqhPowerLevel* Find(uint32_t level) const {
    return level >= 1 && level <= levels.size() ? &levels[level - 1] : nullptr;
  }
};

// ---- Overlay ----

enum class JqhOverlayControl { kBrightness, kGamma, kContrast, kSaturation, kHue, kAlpha, kCount };

struct JqhOverlayState {
  static constexpr size_t kControlCount = static_cast<size_t>(JqhOverlayControl::kCount);

  std::array<AdjustmentRange, kControlCount> ranges{};
  JqhFloat brightness = 0.0;
  JqhFloat gammaGain = 1.0;
  JqhFloat contrast = 1.0;
  JqhFloat saturation = 1.0;
  JqhFloat hueCosine = 1.0;
  JqhFloat hueSine = 0.0;
  std::optional<uint32_t> owner;
  uint32_t ownerModeWord = 0;
  bool highDefinition = false;
};

// Who has asked that the system BIOS leave the displays alone.
enum class HotKeyBlocker : uint8_t { kExclusiveMode = 0x1, kOverlay = 0x2 };

struct SavedGpioRegister {
  ChipRegister reg;
  uint32_t value;
};

struct JqhObjectData : ChipAccess, JqhTraits {
  static constexpr uint32_t kMaxGpioEntries = 29;

  const char* banner = nullptr;
  ControllerObjectInterface* table = nullptr;
  AdapterInfoRecord adapter{};
  uint32_t testEnvironment = 0;
  bool biosControlsOutputs = false;
  bool panelDividersDisabled = false;

  // Per-family constants
  uint32_t maxDisplayClock = 0;
  uint32_t secondDacControl = 0;
  uint32_t offsetMask = 0;
  bool highReferenceDivider = false;
  bool longGammaCurves = false;
  uint32_t fractionVcoLimit = 0;
  uint32_t memoryIndexMask = 0;  // 0 without indexed memory registers

  BiosPllInfo pll;
  uint32_t referenceClock = 0;  // The adapter's crystal
  uint32_t maxTmdsVco = 0;
  PllControlTable pixelPllControl;
  PllControlTable tmdsPllControl;

  BiosPanelInfo panel;
  PanelSize dfpSize;
  PanelSize dfp2Size;
  TmdsLimitRecord internalTmds;
  TmdsLimitRecord externalTmds;
  ShortList<PanelSize, 15> digitalCrtSizes;
  bool reducedBlankingByDefault = false;
  bool coherentByDefault = true;
  bool coherent = true;

  std::array<CrtcState, kMaxControllers> crtcs;
  uint32_t startupRow = 0;
  uint32_t startupDepth = 0;  // An index into the depths that each row is offered at

  JqhFloat memoryEfficiency = 0.8;
  ChipClockState clocks;
  PowerLevelState power;
  JqhOverlayState overlay;
  Flags<HotKeyBlocker> hotKeyBlockers;
  ShortList<SavedGpioRegister, kMaxGpioEntries> savedGpio;

  CrtcState& State(uint32_t controller) { return crtcs[controller == 0 ? 0 : 1]; }
  const CrtcState& State(uint32_t controller) const { return crtcs[controller == 0 ? 0 : 1]; }

  // For a dword index that comes from the BIOS, the registry or user mode: nothing when it lies outside the aperture.
  std::optional<ChipRegister> CheckedRegister(uint32_t index) const {
    if (index >= adapter.RegisterLength / sizeof(uint32_t)) return std::nullopt;
    return DwordRegister(index);
  }

  // An emulated chip has no PLLs.
  bool IsEmulated() const { return testEnvironment == 2 || testEnvironment == 3; }
};
static_assert(sizeof(JqhObjectData) <= kControllerObjectDataSize);

constexpr uint32_t OtherController(uint32_t controller) { return controller == 0 ? 1 : 0; }

}  // namespace zrv::mini
