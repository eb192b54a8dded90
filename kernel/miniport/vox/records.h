// What VOX keeps for each view, controller, display and mode.
// A display vector has bit n for display n and a controller vector bit n for controller n; a type set is a union of
// VOX_DISPLAY_ bits.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "kernel/miniport/jqh/jqh.h"
#include "kernel/miniport/outputs/display_interface.h"

namespace zrv::mini {

inline constexpr uint32_t kMaxViews = 2;
inline constexpr uint32_t kBothControllers = 0x3;
inline constexpr uint32_t kNoController = ~0u;
inline constexpr uint32_t kTypeSetCount = kAllDisplayTypes + 1;

// ---- Modes ----

// The bits of VoxModeRecord::flags that only VOX and its callers use.
namespace mode_flag {
inline constexpr uint32_t kLowResolution = 0x00002;  // Below 640x480, or offered to games only
inline constexpr uint32_t kLargeDesktop = 0x00004;   // Spans both controllers.
inline constexpr uint32_t kOtherAspect = 0x00008;    // Never chosen as the fall-back for another mode
inline constexpr uint32_t kRefresh60 = 0x00010;
inline constexpr uint32_t kOptimumRefresh = 0x00020;
inline constexpr uint32_t kMustFitDisplays = 0x00040;
inline constexpr uint32_t kStandardRefresh = 0x00100;
inline constexpr uint32_t kForceAdjustments = 0x00200;
inline constexpr uint32_t kRefreshGiven = 0x00400;
inline constexpr uint32_t kPlayback = 0x00800;
inline constexpr uint32_t kDoubleScan = 0x04000;
inline constexpr uint32_t kCustomRefresh = 0x10000;  // Not 60 Hz
inline constexpr uint32_t kVirtualDesktop = 0x20000;
}  // namespace mode_flag

inline constexpr uint32_t kVgaWidth = 640;
inline constexpr uint32_t kVgaHeight = 480;
inline constexpr uint32_t kStandardRefresh = 60;
inline constexpr uint32_t kPalettedDepth = 8;
inline constexpr uint32_t kHighColourDepth = 16;
inline constexpr uint32_t kTrueColourDepth = 32;
inline constexpr std::array<uint32_t, 4> kDepths = {8, 16, 24, 32};

constexpr bool SameSize(const VoxModeRecord& a, const VoxModeRecord& b) {
  return a.width == b.width && a.height == b.height;
}
constexpr bool FitsWithin(const VoxModeRecord& mode, const VoxModeRecord& limit) {
  return mode.width <= limit.width && mode.height <= limit.height;
}
constexpr bool IsFourByThree(const VoxModeRecord& mode) { return mode.width * 3 == mode.height * 4; }
constexpr bool IsBelowVga(const VoxModeRecord& mode) { return mode.width < kVgaWidth || mode.height < kVgaHeight; }

constexpr bool IsLargeDesktop(const VoxModeRecord& mode) { return mode.flags & mode_flag::kLargeDesktop; }

// A desktop that no single display shows whole.
constexpr bool IsOversizedDesktop(const VoxModeRecord& mode) {
  return mode.flags & (mode_flag::kLargeDesktop | mode_flag::kVirtualDesktop);
}

constexpr uint32_t BytesPerPixel(const VoxModeRecord& mode) { return mode.bitsPerPixel / 8; }

constexpr VoxModeRecord WithDepth(VoxModeRecord mode, uint32_t bitsPerPixel) {
  mode.bitsPerPixel = bitsPerPixel;
  return mode;
}

// Equal in everything but the flags.
constexpr bool SameMode(const VoxModeRecord& a, const VoxModeRecord& b) {
  return SameSize(a, b) && a.bitsPerPixel == b.bitsPerPixel && a.refresh == b.refresh;
}

constexpr VoxModeRecord VgaMode(uint32_t bitsPerPixel) {
  return {0, kVgaWidth, kVgaHeight, bitsPerPixel, kStandardRefresh};
}

// Whether a controller runs the same raster for both.
constexpr bool SameRaster(const VoxModeRecord& a, const VoxModeRecord& b) {
  return SameSize(a, b) && a.refresh == b.refresh;
}

enum class RowFlag : uint32_t {
  kAnalogTimingSought = 0x1,
  kAnalogTimingFound = 0x2,
  kDigitalTimingSought = 0x4,
  kDigitalTimingFound = 0x8,
  kHidden = 0x40000000,     // Can be set but is not listed.
  kOwnTiming = 0x80000000,  // Not built into the controller, or a large desktop: a display must bring the timing.
};

struct VoxModeEntry {
  VoxModeRecord mode;
  std::array<uint32_t, kMaxControllers> displays;  // Those that accept the mode, by controller
  uint32_t controllers;
  Flags<RowFlag> extraFlags;
};
static_assert(sizeof(VoxModeEntry) == 36);

// A registry list of {width, height, bits per pixel, refresh}, two bytes each, as it was read.
template <size_t Capacity>
struct ModeListBuffer {
  std::array<uint8_t, Capacity> bytes;
  uint32_t length;
  bool bcd;
};
using ModeList = ModeListBuffer<320>;
using DisplayModeList = ModeListBuffer<80>;

struct VoxRectangle {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;

  friend constexpr bool operator==(const VoxRectangle&, const VoxRectangle&) = default;
};

// ---- Selections ----

struct ViewSelection {
  // A controller belongs to the view only while it has displays.
  constexpr void Assign(uint32_t controller, uint32_t vector) {
    displays[controller] = static_cast<uint8_t>(vector);
    SetBits(controllers, static_cast<uint8_t>(1u << controller), vector != 0);
  }
  constexpr uint32_t DisplaysOf(uint32_t controller) const {
    return controllers & (1u << controller) ? displays[controller] : 0;
  }
  constexpr uint32_t AllDisplays() const { return DisplaysOf(0) | DisplaysOf(1); }

  uint8_t controllers;
  std::array<uint8_t, kMaxControllers> displays;

  friend constexpr bool operator==(const ViewSelection&, const ViewSelection&) = default;
};

// Which controller drives which displays for each view. Stored in the registry as it stands.
struct VoxSelectionRecord {
  std::array<ViewSelection, kMaxViews> views;

  friend constexpr bool operator==(const VoxSelectionRecord&, const VoxSelectionRecord&) = default;
};
static_assert(sizeof(VoxSelectionRecord) == 6);

// One selection for each number of enabled views and each set of connected display types.
struct VoxSelectionTable {
  // With no view enabled yet, the selection for one view applies.
  VoxSelectionRecord& At(uint32_t viewCount, uint32_t types) {
    return records[viewCount > 1 ? 1 : 0][types & kAllDisplayTypes];
  }

  std::array<std::array<VoxSelectionRecord, kTypeSetCount>, kMaxViews> records;
};
static_assert(sizeof(VoxSelectionTable) == 1536);

// ---- Views ----

enum class ViewFlag : uint32_t {
  kStoreRedGamma = 0x002,
  kStoreGreenGamma = 0x004,
  kStoreBlueGamma = 0x008,
  kEnabled = 0x010,
  kGameGamma = 0x020,
  kExclusive = 0x040,
  kDepthReductionAsked = 0x080,
  kDepthReduced = 0x100,
  kModeSet = 0x200,
  kPowerLevelSet = 0x400,
};

struct VoxViewRecord {
  bool Enabled() const { return flags.Has(ViewFlag::kEnabled); }
  GammaRamp16& ActiveGamma() { return flags.Has(ViewFlag::kGameGamma) ? gameGamma : gamma; }
  const GammaRamp16& ActiveGamma() const { return flags.Has(ViewFlag::kGameGamma) ? gameGamma : gamma; }

  uint32_t index;
  Flags<ViewFlag> flags;
  uint32_t controllers;
  bool defaultModePending;  // No other mode is accepted until the default one has been set.
  VoxModeRecord defaultMode;
  VoxModeRecord mode;
  VoxModeRecord previousMode;
  uint32_t displayOffset;  // Bytes
  uint32_t pitch;          // Pixels
  uint32_t powerLevel;
  uint32_t chargedMemory;
  GammaRamp16 gamma;
  GammaRamp16 gameGamma;
};

// ---- Controllers ----

enum class ControllerFlag : uint32_t {
  kActive = 0x0001,
  kSizeLimited = 0x0002,  // Shows at most maxWidth x maxHeight of its view.
  kPlaced = 0x0004,       // Shows only the destination rectangle of its view.
  kBlanked = 0x0008,
  kExpansion = 0x0010,
  kAwaitingMode = 0x0080,
  kStoreAdjustments = 0x0100,
  kForceAdjustments = 0x0200,
  kSendModeEvents = 0x0400,
  kPlayback = 0x0800,
  kTvPlayback = 0x1000,
};

enum class OverlayFlag : uint32_t { kAllocated = 0x1, kRgb = 0x2 };

// In the order in which their values are stored. No controller object has operations for the last two.
enum ControllerAdjustKind : uint32_t { kCursorBlinkKind, kExpansionKind, kKind128, kKind256, kControllerAdjustKinds };
using ControllerAdjustValues = std::array<int32_t, kControllerAdjustKinds>;

// One figure for each of ControllerObjectInterface::BandwidthLimit.
using BandwidthPair = std::array<FixedPoint, 2>;

// What a controller showed before it was given a mode for video playback.
struct DesktopPlacement {
  VoxModeRecord mode;
  Flags<ControllerFlag> flags;
  VoxRectangle source;
  VoxRectangle destination;
};

struct VoxControllerRecord {
  uint32_t Bit() const { return 1u << index; }
  bool Active() const { return flags.Has(ControllerFlag::kActive); }
  uint32_t DisplayTypes() const { return featureWord & kAllDisplayTypes; }
  bool HasCapA(uint32_t bits) const { return (object->CapsA & bits) != 0; }
  bool HasCapB(uint32_t bits) const { return (object->CapsB & bits) != 0; }
  bool HasModeCap(uint32_t bits) const { return (object->ModeCaps[index] & bits) != 0; }
  bool OffersExpansion() const {
    return HasCapA(controller_cap_a::kExpansion) && HasModeCap(controller_mode_cap::kExpansion);
  }

  uint32_t index;
  Flags<ControllerFlag> flags;
  void* data;
  ControllerObjectInterface* object;

  VoxModeRecord mode;
  VoxModeRecord previousMode;
  uint32_t displays;
  uint32_t featureWord;  // The display types and display_request bits of the last mode set
  uint32_t displayOffset;
  uint32_t pitch;
  DisplayTimingRecords timings;

  uint32_t viewWidth;
  uint32_t viewHeight;
  uint32_t maxWidth;
  uint32_t maxHeight;
  VoxRectangle source;       // The part of the view that is on the screen
  VoxRectangle destination;  // The part within which it may pan
  DesktopPlacement beforePlayback;

  BandwidthPair bandwidth;  // Taken from the limits for the current mode
  Flags<OverlayFlag> overlayFlags;
  FixedPoint overlayBandwidth;

  std::array<AdjustmentRange, kControllerAdjustKinds> adjustRanges;
  ControllerAdjustValues adjustValues;
};

// ---- Displays ----

enum class DisplayFlag : uint32_t {
  kEnabled = 0x000001,
  kPoweredDown = 0x000004,
  kConnected = 0x000008,
  kBlanked = 0x000010,
  kHasMonitorInfo = 0x000020,
  kEdidValid = 0x000040,
  kStoreAdjustments = 0x000080,
  kStoreModeAdjustments = 0x000100,
  kReadModeAdjustments = 0x000200,
  kAdjustmentsRead = 0x000400,
  kUserLimits = 0x000800,
  kReapplyAdjustments = 0x001000,
  kOsLimitsMatch = 0x002000,
  kStoreLimits = 0x004000,
  kMonitorUnknown = 0x008000,
  kOsSizeUsable = 0x010000,
  kStoreMaxMode = 0x020000,
  VOX_DISPLAY_DDC_CONNECTOR_FOUND = 0x040000,
  kReducedRefresh = 0x080000,
  kReducedRefreshWanted = 0x100000,
  kEdidKept = 0x200000,  // A built-in panel's, which is read only once
  VOX_DISPLAY_CV_DATA_FROM_REGISTRY = 0x400000,
  VOX_DISPLAY_CV_DONGLE_CHANGED = 0x800000,
};

enum class EdidFlag : uint32_t {
  kRangeLimits = 0x1,
  kIgnoreDetailedTimings = 0x2,
  kLargePanel = 0x4,
  kIgnoreMaxPixelClock = 0x8,
};

struct EdidInfo {
  std::array<char, 20> name;
  Flags<EdidFlag> flags;
  uint32_t manufacturer;
  uint32_t product;
  uint32_t version;
  std::array<uint32_t, 4> reserved;
  uint32_t minVertical;  // Hz
  uint32_t maxVertical;
  uint32_t minHorizontal;  // kHz
  uint32_t maxHorizontal;
  uint32_t maxPixelClock;  // 10 kHz
};
static_assert(sizeof(EdidInfo) == 72);

struct ModeLimit {
  uint32_t width;
  uint32_t height;
  uint32_t refresh;

  constexpr bool Complete() const { return width != 0 && height != 0 && refresh != 0; }
  bool operator==(const ModeLimit&) const = default;
};

// What the system, the installer or the user says of a monitor. Stored in the registry as it stands.
struct MonitorLimits {
  struct Entry {
    ModeLimit mode;
    uint32_t flags;
  };

  ModeLimit maximum;
  std::array<uint32_t, 2> reserved0;
  uint32_t enabled;
  uint32_t flags;
  uint32_t reserved1;
  std::array<Entry, 29> entries;
  ModeLimit lastEntry;  // The EDID begins where its flags would be.
  EdidBuffer edid;
};
static_assert(sizeof(MonitorLimits) == 772);

// What is known of the component-video dongle. Stored in the registry as it stands.
struct CvDeviceData {
  static constexpr uint32_t kCentredTiming = 0x1;  // Of CvDongleFlags

  uint32_t CvDongleAddress;
  uint32_t CvDongleId;
  uint32_t CvDongleData;
  uint32_t CvDongleFlags;
};
static_assert(sizeof(CvDeviceData) == 16);

// What the display's monitor key says of the monitor: how the user chose it, and the limits of the model installed.
struct ChosenMonitor {
  enum class Choice : uint32_t { kDetected, kByHand, kLimitsOff };

  Choice choice;
  ModeLimit largest;                    // Of its width and height; 0 where the model does not say
  uint32_t minLineRate, maxLineRate;    // Hz
  uint32_t minFrameRate, maxFrameRate;  // Thousandths of a Hz

  bool operator==(const ChosenMonitor&) const = default;
};

// Indexed by the bit position of a VOX_ADJ_ kind. The stored form has room for 32 kinds.
inline constexpr uint32_t kAdjustmentPositions = 22;
using DisplayAdjustValues = std::array<int32_t, 32>;

struct VoxDisplayRecord {
  uint32_t Bit() const { return 1u << index; }
  uint32_t Type() const { return object->DisplayType; }
  bool IsA(uint32_t types) const { return (Type() & types) != 0; }
  bool Enabled() const { return flags.Has(DisplayFlag::kEnabled); }
  bool IsSlowPanel() const {
    return IsA(VOX_DISPLAY_LCD) && NormalRefreshRate != 0 && NormalRefreshRate < kStandardRefresh;
  }
  bool HasEdid() const { return flags.Any({DisplayFlag::kEdidValid, DisplayFlag::kEdidKept}); }
  bool HasCap(uint32_t bits) const { return HasAllBits(object->AdjustCaps, bits); }
  bool HasFeature(uint32_t bits) const { return HasAllBits(object->FeatureCaps, bits); }
  bool HasObjectFlag(uint32_t bits) const { return HasAllBits(object->ObjectFlags, bits); }

  uint32_t index;
  Flags<DisplayFlag> flags;
  void* data;
  DisplayObjectInterface* object;
  uint32_t controller;  // kNoController while none drives it

  VoxModeRecord MaxMode;  // The largest mode that it supports, which for a panel is its native one
  DisplayModeList restrictedModes;
  EdidBuffer Edid;
  zrv::mini::EdidInfo EdidInfo;
  MonitorLimits OsMonitorInfo;
  MonitorLimits DisplayLimits;
  ChosenMonitor chosenMonitor;
  CvDeviceData dongle;

  uint32_t DpmsState;
  uint32_t NormalRefreshRate;
  uint32_t ReducedRefreshRate;
  uint32_t CurrentRefreshRate;

  std::array<AdjustmentRange, kAdjustmentPositions> AdjustmentRanges;
  DisplayAdjustValues AdjustmentValues;
};

}  // namespace zrv::mini
