// JQH, the display-controller library: timings, mode programming, clocks, bandwidth, overlay and gamma.
// This is the table through which VOX drives a chip's display controllers, and the records that cross it.
// Every operation takes the object's private data first; an empty slot is an operation that the object does not offer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kernel/miniport/jqh/display_types.h"
#include "kernel/miniport/jqh/fixed_point.h"

namespace zrv::mini {

struct AdapterInfoRecord;
struct ControllerObjectInterface;
struct LibraryServiceContext;

inline constexpr uint32_t kControllerInterfaceVersion = 0x731501;

// The private area that the owner provides for each controller object, aligned for a pointer.
inline constexpr size_t kControllerObjectDataSize = 9216;

// ControllerObjectInterface::ModeCaps
namespace controller_mode_cap {
inline constexpr uint32_t kExpansion = 0x00001;
inline constexpr uint32_t kPrimary = 0x00002;
inline constexpr uint32_t kSharedOverlay = 0x00100;
inline constexpr uint32_t kCheckBandwidth = 0x00400;  // Modes enter the mode table only if the memory can feed them.
inline constexpr uint32_t kOverlayMode1 = 0x01000;
inline constexpr uint32_t kOverlayMode2 = 0x02000;
inline constexpr uint32_t kOverlayMode3 = 0x04000;
inline constexpr uint32_t kCrt2ExcludesTv = 0x10000;
inline constexpr uint32_t kComponentVideoAlone = 0x20000;
}  // namespace controller_mode_cap

// ControllerObjectInterface::CapsA
namespace controller_cap_a {
inline constexpr uint32_t kCursorBlink = 0x00000001;
inline constexpr uint32_t kOverlayBrightness = 0x00000002;
inline constexpr uint32_t kExpansion = 0x00000004;
inline constexpr uint32_t kOverlayGamma = 0x00000008;
inline constexpr uint32_t kOverlayContrast = 0x00000010;
inline constexpr uint32_t kOverlaySaturation = 0x00000020;
inline constexpr uint32_t kOverlayHue = 0x00000040;
inline constexpr uint32_t kCrc = 0x00000200;
inline constexpr uint32_t kAccessRegister = 0x00000400;
inline constexpr uint32_t kModeTiming = 0x00000800;
inline constexpr uint32_t kSecondModeBandwidth = 0x00001000;
inline constexpr uint32_t kSetModeExtended = 0x00002000;
inline constexpr uint32_t kDeviceMapping = 0x00004000;
inline constexpr uint32_t kDisplayRouting = 0x00008000;
inline constexpr uint32_t kGamma16 = 0x00010000;
inline constexpr uint32_t kOutputEnabled = 0x00020000;
inline constexpr uint32_t kCrtcTimings = 0x00040000;
inline constexpr uint32_t kLcdExtraBandwidth = 0x00100000;
inline constexpr uint32_t kEnableOverlay = 0x00400000;
inline constexpr uint32_t kDfpSize = 0x00800000;
inline constexpr uint32_t kDisplayOffset = 0x02000000;
inline constexpr uint32_t kBiosTable = 0x04000000;
inline constexpr uint32_t kBiosTable2 = 0x08000000;
inline constexpr uint32_t kBandwidth = 0x10000000;
inline constexpr uint32_t kOverlayTiming = 0x20000000;
inline constexpr uint32_t kGamma8 = 0x40000000;
inline constexpr uint32_t kModeChangeHooks = 0x80000000;
}  // namespace controller_cap_a

// ControllerObjectInterface::CapsB
namespace controller_cap_b {
inline constexpr uint32_t kValidateMode = 0x00001;
inline constexpr uint32_t kOverlayAllocation = 0x00002;
inline constexpr uint32_t kSystemBiosInfo = 0x00008;
inline constexpr uint32_t kOverlayAlpha = 0x00010;
inline constexpr uint32_t kPowerLevels = 0x00020;
inline constexpr uint32_t kGpio = 0x00040;
inline constexpr uint32_t kClockInfo = 0x00080;
inline constexpr uint32_t kSetClocks = 0x00100;
inline constexpr uint32_t kBandwidthLimit2 = 0x00200;
inline constexpr uint32_t kBandwidthLimit = 0x00400;
inline constexpr uint32_t kSetEvent = 0x00800;
inline constexpr uint32_t kQueryValue = 0x01000;
inline constexpr uint32_t kGetOffsetRegisters = 0x02000;
inline constexpr uint32_t kSetOffsetRegisters = 0x04000;
inline constexpr uint32_t kOffsetControlBits = 0x08000;
inline constexpr uint32_t kGetReducedBlanking = 0x10000;
inline constexpr uint32_t kSetReducedBlanking = 0x20000;
inline constexpr uint32_t kGetCoherentMode = 0x40000;
inline constexpr uint32_t kSetCoherentMode = 0x80000;
}  // namespace controller_cap_b

struct ControllerStartupMode {
  uint32_t flags;
  uint32_t width;
  uint32_t height;
  uint32_t refresh;
  uint32_t bitsPerPixel;
};

// The running raster as the registers hold it: characters - 1 and lines - 1.
struct ControllerCrtcState {
  uint32_t hTotal;
  uint32_t vTotal;
  uint32_t hDisplay;
  uint32_t vDisplay;
  uint32_t pixelClock;  // 10 kHz
};

struct ControllerDisplayStart {
  static constexpr uint32_t kTiled = 0x1;

  uint32_t offset;
  uint32_t lineProduct;  // Horizontal total in characters times the refresh rate
  std::array<uint32_t, 3> reserved;
  uint32_t flags;
  uint32_t tileWidth;   // Bytes
  uint32_t tileHeight;  // Lines
  uint32_t tileControl;
};

inline constexpr size_t kPaletteSize = 256;

template <typename Channel>
struct ColorEntry {
  Channel red;
  Channel green;
  Channel blue;
  Channel reserved;

  friend constexpr bool operator==(const ColorEntry&, const ColorEntry&) = default;
};
using PaletteEntry = ColorEntry<uint8_t>;
using GammaRamp8 = std::array<ColorEntry<uint8_t>, kPaletteSize>;
using GammaRamp16 = std::array<ColorEntry<uint16_t>, kPaletteSize>;

namespace crc_flag {
inline constexpr uint32_t kStart = 0x1;
inline constexpr uint32_t kRead = 0x2;
}  // namespace crc_flag

struct RegisterAccess {
  static constexpr uint32_t kWrite = 0x2;  // A flag of ControllerAccessRegister

  uint32_t index;  // Dword index
  uint32_t mask;
  uint32_t value;
  uint32_t shift;
  uint32_t readBackIndex;
};

struct ControllerValueQuery {
  static constexpr uint32_t kBiosDisplays = 1;  // The one query type

  uint32_t size;
  uint32_t value;
};

inline constexpr size_t kMaxPowerLevels = 6;

namespace power_level_cap {
inline constexpr uint32_t kAcceptsEveryMode = 0x010;
inline constexpr uint32_t kOverdrive = 0x020;
inline constexpr uint32_t kWithheldFromUser = 0x040;
inline constexpr uint32_t kBatteryDefault = 0x080;
inline constexpr uint32_t kLowBatteryDefault = 0x100;
inline constexpr uint32_t kUserSelectable = 0x200;
inline constexpr uint32_t kThermalDefault = 0x400;
}  // namespace power_level_cap

struct PowerLevelRecord {
  uint32_t caps;
  uint32_t memoryClock;  // 10 kHz
  uint32_t engineClock;
  uint32_t refresh;  // Of the built-in panel, when the level lowers it
  std::array<uint32_t, 4> reserved;
};

enum class PowerLevelResult : uint32_t { kAccepted = 1, kBandwidthExceeded = 7, kBadLevel = 8, kApplied = 10 };

namespace clock_sharing {
inline constexpr uint32_t kMemoryFromEngine = 0x1;
inline constexpr uint32_t kEngineFromMemory = 0x2;
}  // namespace clock_sharing

// One clock's figures, in 10 kHz.
struct ClockFigures {
  uint32_t bios;
  uint32_t running;
  uint32_t maximum;
  uint32_t minimum;
  std::array<uint32_t, 4> reserved;
};

struct ControllerClockInfo {
  uint32_t size;  // Set by the caller
  uint32_t sharing;
  ClockFigures memory;
  ClockFigures engine;
  std::array<uint32_t, 2> reserved;
};
static_assert(sizeof(ControllerClockInfo) == 80);

struct ControllerClockRequest {
  uint32_t size;
  uint32_t sharing;
  uint32_t memoryClock;  // 10 kHz; 0 keeps the default
  uint32_t engineClock;
};

enum class SetClocksResult : uint32_t {
  kPending = 1,
  kUnchanged = 2,
  kUnsupported = 3,
  kOutOfRange = 4,
  kBandwidthExceeded = 5,
  kSharingMismatch = 6,
};

enum class ControllerEvent : uint32_t {
  kEnterExclusiveMode = 1,
  kLeaveExclusiveMode = 2,
  kBothControllersInUse = 3,
  kOneControllerInUse = 4,
  kSuspend = 5,
  kPriorityClass = 6,
  kResume = 7,
};

using ControllerCreateProc = bool (*)(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                                      ControllerObjectInterface& table);
using ObjectNotifyProc = void (*)(void* data);
using AdjustmentRangeProc = void (*)(void* data, AdjustmentRange& range);
using AdjustmentSetProc = void (*)(void* data, int32_t value);

struct ControllerObjectInterface {
  using ModeBandwidthProc = void (*)(void* data, const VoxModeRecord& mode, FixedPoint& need);
  using BandwidthLimitProc = void (*)(void* data, const VoxModeRecord& mode, const ControllerTiming* timing,
                                      FixedPoint& need);
  // Copies as much of the table as fits; `size` receives its whole length.
  using BiosTableProc = bool (*)(void* data, std::span<uint8_t> buffer, uint32_t& size);

  uint32_t Size;  // sizeof(ControllerObjectInterface), set by the caller of the builder
  uint32_t Version;
  uint32_t ControllerCount;
  bool ActiveAtStart;  // Reported by single-controller chips only
  bool DualControllerChip;
  std::array<uint32_t, kMaxControllers> ModeCaps;
  uint32_t CapsA;
  uint32_t CapsB;
  const char* Name;
  std::array<FixedPoint, kMaxControllers> BandwidthLimit;  // MB/s. VOX charges and refunds the modes in use.

  // Life cycle
  ObjectNotifyProc ControllerInitializeHardware;
  ControllerCreateProc ControllerCreateNextObject;

  // Modes and timings. A display vector without display types shuts the controller down and needs no mode.
  bool (*ControllerGetStartupMode)(void* data, ControllerStartupMode& mode, bool restart);
  bool (*ControllerIsModeSupported)(void* data, const VoxModeRecord& mode);
  bool (*ControllerValidateMode)(void* data, const VoxModeRecord& mode, const DisplayTimingRecords* displays);
  bool (*ControllerGetModeTiming)(void* data, const VoxModeRecord& mode, ControllerTiming& timing);
  bool (*ControllerSetModeBasic)(void* data, const VoxModeRecord* mode, uint32_t controller, uint32_t offset,
                                 uint32_t pitch, uint32_t displayVector);
  bool (*ControllerSetMode)(void* data, const VoxModeRecord* mode, uint32_t controller, uint32_t offset, uint32_t pitch,
                            uint32_t displayVector, const DisplayTimingRecords* displays);
  bool (*ControllerProgramTiming)(void* data, uint32_t controller, DisplayTimingAdjust& adjust);
  void (*ControllerGetCrtcTimings)(void* data, uint32_t controller, ControllerCrtcState& state);
  void (*ControllerSetDfpSize)(void* data, uint32_t width, uint32_t height, uint32_t displayType);
  ObjectNotifyProc ControllerHook40;  // Before a mode set
  ObjectNotifyProc ControllerHook41;  // After a mode set
  bool (*ControllerIsDeviceMappingSupported)(void* data, uint32_t controller, uint32_t displayTypes);
  AdjustmentRangeProc ControllerGetReducedBlankingRange;
  AdjustmentSetProc ControllerSetReducedBlanking;
  AdjustmentRangeProc ControllerGetCoherentModeRange;
  AdjustmentSetProc ControllerSetCoherentMode;

  // Scan-out position
  void (*ControllerGetDisplayStart)(void* data, uint32_t controller, ControllerDisplayStart& start);
  void (*ControllerSetDisplayOffset)(void* data, uint32_t controller, uint32_t offset);
  void (*ControllerGetOffsetRegisters)(void* data, uint32_t controller, uint32_t& x, uint32_t& y);
  void (*ControllerSetOffsetRegisters)(void* data, uint32_t controller, uint32_t x, uint32_t y);
  void (*ControllerSetOffsetControlBits)(void* data, uint32_t controller, uint32_t value);

  // Bandwidth
  void (*ControllerGetBandwidthUsage)(void* data, const VoxModeRecord& mode, FixedPoint& usage);
  ModeBandwidthProc ControllerGetModeBandwidth;
  ModeBandwidthProc ControllerGetModeBandwidth2;
  BandwidthLimitProc ControllerGetBandwidthLimit;
  BandwidthLimitProc ControllerGetBandwidthLimit2;
  bool (*ControllerGetBandwidthTiming)(void* data, uint32_t controller, const VoxModeRecord* mode,
                                       ControllerTiming& timing);

  // Gamma and palette
  void (*ControllerGetDefaultGamma)(void* data, GammaRamp8& ramp);
  void (*ControllerGetDefaultGamma16)(void* data, GammaRamp16& ramp);
  void (*ControllerSetGamma)(void* data, uint32_t controller, const GammaRamp8& ramp);
  void (*ControllerSetGamma16)(void* data, uint32_t controller, const GammaRamp16& ramp);
  bool (*ControllerSetPaletteEntries)(void* data, uint32_t controller, std::span<const PaletteEntry> colors,
                                      uint32_t first);

  // Overlay
  bool (*ControllerAllocateOverlay)(void* data, uint32_t controller, uint32_t sourceHeight, uint32_t modeWord);
  void (*ControllerFreeOverlay)(void* data, uint32_t controller);
  void (*ControllerEnableOverlay)(void* data, uint32_t controller);
  AdjustmentRangeProc ControllerGetOverlayBrightnessRange;
  AdjustmentSetProc ControllerSetOverlayBrightness;
  AdjustmentRangeProc ControllerGetOverlayGammaRange;
  AdjustmentSetProc ControllerSetOverlayGamma;
  AdjustmentRangeProc ControllerGetOverlayContrastRange;
  AdjustmentSetProc ControllerSetOverlayContrast;
  AdjustmentRangeProc ControllerGetOverlaySaturationRange;
  AdjustmentSetProc ControllerSetOverlaySaturation;
  AdjustmentRangeProc ControllerGetOverlayHueRange;
  AdjustmentSetProc ControllerSetOverlayHue;
  AdjustmentRangeProc ControllerGetOverlayAlphaRange;
  AdjustmentSetProc ControllerSetOverlayAlpha;

  // Clocks and power. Levels are numbered from 1.
  bool (*ControllerGetPowerLevels)(void* data, uint32_t& current, uint32_t& count, std::span<PowerLevelRecord> levels);
  PowerLevelResult (*ControllerSetPowerLevel)(void* data, uint32_t level);
  // Asks whether `level` can carry `mode`. With the built-in panel in the vector, `timing` receives the panel's timing.
  PowerLevelResult (*ControllerSwitchPowerState)(void* data, uint32_t level, uint32_t displayVector,
                                                 ControllerTiming* timing, const VoxModeRecord* mode);
  uint32_t (*ControllerSetGpioState)(void* data, uint32_t status, uint32_t powerState);
  void (*ControllerGetClockInfo)(void* data, ControllerClockInfo& info);
  SetClocksResult (*ControllerSetClocks)(void* data, const ControllerClockRequest& request);
  bool (*ControllerSetEvent)(void* data, uint32_t controller, ControllerEvent event, uint32_t value);

  // Status and the video BIOS
  void (*ControllerGetCrtcLine)(void* data, uint32_t controller, uint32_t& line);
  uint32_t (*ControllerGetCrc)(void* data, uint32_t controller, uint32_t flags);
  AdjustmentRangeProc ControllerGetCursorBlinkRange;
  AdjustmentSetProc ControllerSetCursorBlink;
  bool (*ControllerIsOutputEnabled)(void* data, uint32_t controller, uint32_t output);
  // Nothing for a register outside the aperture or a shift above 31.
  std::optional<uint32_t> (*ControllerAccessRegister)(void* data, uint32_t flags, const RegisterAccess& access);
  BiosTableProc ControllerGetBiosTable;
  BiosTableProc ControllerGetBiosTable2;
  void (*ControllerSetDisplayRouting)(void* data, std::span<const uint32_t> displayVectors, uint32_t connectedTypes,
                                      bool notifyBios);
  bool (*ControllerGetSystemBiosInfo)(void* data, uint32_t displayTypes, uint32_t& drivenTypes);
  uint32_t (*ControllerQueryValue)(void* data, uint32_t type, ControllerValueQuery& query);
};

// Builds the object in `data` and fills `table`, which must outlive it and stay in place. Refuses an unknown chip.
bool JqhCreateControllerObject(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                               ControllerObjectInterface& table);

}  // namespace zrv::mini
