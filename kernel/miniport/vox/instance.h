// VOX, the display abstraction: one instance for each chip decides which displays are lit, by which controller, in
// which mode. It reaches the hardware only through the controller and display objects, which it owns.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "common/flags.h"
#include "kernel/miniport/support/library_services.h"
#include "kernel/miniport/vox/records.h"
#include "kernel/miniport/vox/rules.h"

namespace zrv::mini {

inline constexpr uint32_t kMaxModes = 640;

// The private areas of the objects: the controllers' first, then the displays'. The miniport fills the addresses.
struct VoxObjectMemoryList {
  struct Entry {
    uint32_t size;
    void* address;
  };

  uint32_t size;
  uint32_t count;
  std::array<Entry, kMaxControllers + kMaxDisplays> entries;
};

// A kStore flag marks a value that has changed and has yet to reach the registry.
enum class VoxState : uint32_t {
  kStoreLastConnected = 0x0000001,
  kStoreObjectData = 0x0000002,
  kStoreLastSelected = 0x0000004,
  kStoreSelectObjectData = 0x0000008,
  kStoreCurrentSelection = 0x0000010,
  kSharedModeTable = 0x0000020,  // The mode table is the other chip's.
  kStoreViewLock = 0x0000040,
  kNoModeSetYet = 0x0000080,
  kDisplaysChanged = 0x0000100,
  kStoreRestrictRule = 0x0000200,
  kStoreRestrictLowestRule = 0x0000400,
  kStoreLargeDesktopRule = 0x0000800,
  kStoreRefreshOverride = 0x0001000,
  kStoreEbbtideOptions = 0x0002000,
  kKeepDisplayOffset = 0x0004000,  // The mode is being set again under a running desktop.
  kResumeDetected = 0x0008000,
  kPseudoLargeDesktop = 0x0010000,
  kOverlayInUse = 0x0020000,
  kPowerLevelChanged = 0x0040000,
  kDetecting = 0x0080000,  // Mode sets are temporary and leave the power level alone.
  kPowerStateRefused = 0x0100000,
  kStoreMainsEvent = 0x0200000,
  kStoreBatteryEvent = 0x0400000,
  kStoreLowBatteryEvent = 0x0800000,
  kPowerSaving = 0x1000000,
};

enum class TvPlaybackMode : uint32_t { kUnset = 0, kGraphics = 1, kPlayback = 2 };

struct MonitorQuirk {
  uint32_t manufacturer;
  uint32_t product;
  Flags<EdidFlag> flags;
};

// A setting of the internal TMDS transmitter.
struct DigitalOutputOption {
  enum class Flag : uint32_t { kPresent = 0x1, kStore = 0x2, kNeedsModeSet = 0x4, kApplyAtStart = 0x8 };
  enum class Id : uint32_t { kReducedBlanking = 1, kCoherentMode = 2 };

  Flags<Flag> flags;
  Id id;
  AdjustmentRange range;
  int32_t value;
  const char* name;
  AdjustmentRangeProc rangeOp;
  AdjustmentSetProc setOp;
};

enum class PowerEvent : uint32_t { kMains = 1, kBattery = 2, kLowBattery = 3, kLimitOn = 4, kLimitOff = 5 };

// Stored in the registry as it stands.
struct PowerEventRecord {
  PowerEvent event;
  uint32_t flags;
  uint32_t parameter;  // For kLowBattery, the charge in per cent
  uint32_t state;
  uint32_t defaultState;
  uint32_t allowedStates;  // Bit n for state n + 1
};
static_assert(sizeof(PowerEventRecord) == 24);

// Ebbtide lowers the clocks of a mobile board. States are numbered from 1, which is full power.
struct EbbtideData {
  static constexpr uint32_t kFullPower = 1;
  enum class Option : uint32_t { kEnabled = 0x1, kReduceColourDepth = 0x10000 };

  bool present;
  uint32_t version;
  uint32_t stateCount;
  std::array<PowerLevelRecord, kMaxPowerLevels> states;
  uint32_t currentState;
  uint32_t requestedState;
  uint32_t limitState;  // Holds while VoxState::kPowerSaving is set.
  uint32_t rememberedCurrentState;
  uint32_t rememberedRequestedState;
  Flags<Option> options;
  uint32_t featureMask;
  PowerEvent lastEvent;
  std::array<PowerEventRecord, 5> events;
};

enum class OverlayAdjustKind : uint32_t {
  kBrightness = 1,
  kGamma = 2,
  kContrast = 3,
  kSaturation = 4,
  kHue = 5,
  kAlpha = 6,
};

struct OverlayAdjustment {
  enum class Flag : uint32_t { kPresent = 0x1, kPerTypeSet = 0x2, kResetOnEnable = 0x4, kStore = 0x8 };

  Flags<Flag> flags;
  OverlayAdjustKind kind;
  AdjustmentRange range;
  std::array<int32_t, kMaxDisplays> typeDefaults;  // By the bit position of a display type
  std::array<int32_t, kTypeSetCount> values;       // Only the first is used without kPerTypeSet.
  const char* name;
  AdjustmentRangeProc rangeOp;
  AdjustmentSetProc setOp;
};

// The overlay that was allocated last.
struct OverlayRecord {
  VoxModeRecord source;
  uint32_t format;
};

// Display bandwidth set aside for a video stream.
struct BandwidthReservation {
  bool inUse;
  std::array<uint32_t, 5> request;
  BandwidthPair bandwidth;
};

struct CachedTiming {
  uint32_t displayType;  // VOX_DISPLAY_CRT or VOX_DISPLAY_DFP; 0 while unused
  VoxModeRecord mode;
  ControllerTiming timing;
};

// Where an escape that walks the mode table one answer at a time has got to.
struct ModeCursor {
  uint32_t answers;
  uint32_t displays;
  uint32_t controller;
  uint32_t view;
  uint32_t position;
};

// The records that a display or controller vector names, lowest first.
template <typename Record>
class RecordSet {
 public:
  RecordSet(std::span<Record> records, uint32_t vector)
      : records_(records.data()), vector_(vector & ((1u << records.size()) - 1)) {}

  RecordSet begin() const { return *this; }
  std::default_sentinel_t end() const { return {}; }
  bool operator==(std::default_sentinel_t) const { return vector_ == 0; }
  Record& operator*() const { return records_[std::countr_zero(vector_)]; }
  void operator++() { vector_ &= vector_ - 1; }

  Record* First() const { return vector_ != 0 ? &**this : nullptr; }

 private:
  Record* records_;
  uint32_t vector_;
};

struct VoxInstance {
  std::span<VoxControllerRecord> Controllers() { return {controllers.data(), controllerCount}; }
  std::span<const VoxControllerRecord> Controllers() const { return {controllers.data(), controllerCount}; }
  RecordSet<VoxControllerRecord> Controllers(uint32_t vector) { return {Controllers(), vector}; }
  RecordSet<const VoxControllerRecord> Controllers(uint32_t vector) const { return {Controllers(), vector}; }
  std::span<VoxDisplayRecord> Displays() { return {displays.data(), displayCount}; }
  std::span<const VoxDisplayRecord> Displays() const { return {displays.data(), displayCount}; }
  RecordSet<VoxDisplayRecord> Displays(uint32_t vector) { return {Displays(), vector}; }
  RecordSet<const VoxDisplayRecord> Displays(uint32_t vector) const { return {Displays(), vector}; }
  std::span<VoxModeEntry> Modes() const { return {modeTable, modeCount}; }

  uint32_t size;
  LibraryServiceContext* service;
  const char* banner;
  Flags<VoxState> state;
  AdapterInfoRecord adapter;
  uint32_t memorySize;
  uint32_t freeMemory;  // Not yet charged to a view
  uint32_t powerState;  // Of the displays: a dpms_state
  TvPlaybackMode tvPlaybackMode;

  // From the registry
  VoxRules rules;
  uint32_t optimumRefresh;
  uint32_t ddcWriteRetries;
  std::array<uint32_t, kMaxDisplays> displayPriority;  // Display types, the most wanted first
  std::array<MonitorQuirk, 10> manufacturerFixes;
  std::array<DigitalOutputOption, 2> digitalOutputOptions;

  uint32_t enabledViewCount;
  std::array<VoxViewRecord, kMaxViews> views;
  uint32_t controllerCount;
  std::array<VoxControllerRecord, kMaxControllers> controllers;
  uint32_t displayCount;
  std::array<VoxDisplayRecord, kMaxDisplays> displays;
  uint32_t displayTypes;  // Of all the display objects

  // Display vectors
  uint32_t connectedDisplays;
  uint32_t hotPlugDisplays;
  uint32_t startDisplays;  // Lit by the BIOS
  uint32_t lastSelectedDisplays;
  uint32_t selectedDisplays;

  VoxSelectionTable objectData;        // By the connected types
  VoxSelectionTable selectObjectData;  // By the types that were asked for
  VoxSelectionRecord currentSelection;
  const VoxSelectionRecord* appliedSelection;
  std::array<uint32_t, 2> nextPartToStore;  // Of each table, while it is being handed out for storing

  // Of the mode that was set last, by controller
  std::array<VoxRectangle, kMaxControllers> viewLock;
  std::array<uint32_t, kMaxControllers> refreshOverride;

  bool checkBandwidth;
  bool checkHorizontalTime;
  EbbtideData ebbtide;

  VoxModeEntry* modeTable;  // Descending by width, height, depth and refresh
  uint32_t modeCount;
  std::array<VoxModeEntry, kMaxModes> ownModeTable;
  ModeCursor findCursor;
  ModeCursor enumCursor;
  ModeList restrictedModes;
  ModeList dxModes;
  ModeList nonStandardModes;
  std::array<CachedTiming, 16> timingCache;
  uint32_t nextCachedTiming;

  OverlayRecord overlay;
  uint32_t overlayOwners;  // What video playback software has acquired
  std::array<OverlayAdjustment, 6> overlayAdjustments;
  std::array<BandwidthReservation, 2> reservations;

  VoxObjectMemoryList objectMemory;
  std::array<ControllerObjectInterface, kMaxControllers> controllerTables;
  std::array<DisplayObjectInterface, kMaxDisplays> displayTables;
};

bool VoxInitializeLibrary();

// Fills in the sizes, and returns the sum of them all.
uint32_t VoxGetInstanceSize(uint32_t& instanceSize, VoxObjectMemoryList& objectMemory);

// Builds an instance, whatever `vox` held: objects, mode table and a first detection. No view is enabled yet.
bool VoxInitialize(VoxInstance& vox, LibraryServiceContext& service, uint32_t viewCount,
                   const VoxObjectMemoryList& objectMemory);

inline uint32_t VoxGetEnabledViewCount(const VoxInstance& vox) { return vox.enabledViewCount; }
inline uint32_t VoxGetPowerState(const VoxInstance& vox) { return vox.powerState; }
inline uint32_t VoxGetModeCount(const VoxInstance& vox) { return vox.modeCount; }
inline bool VoxGetGameGammaActive(const VoxInstance& vox, uint32_t view) {
  return vox.views[view].flags.Has(ViewFlag::kGameGamma);
}
inline bool VoxIsOverlayAllocated(const VoxInstance& vox, uint32_t controller) {
  return vox.controllers[controller].overlayFlags.Has(OverlayFlag::kAllocated);
}

uint32_t VoxGetViewDisplays(const VoxInstance& vox, uint32_t view);
uint32_t VoxAssignedDisplays(const VoxInstance& vox, uint32_t controllers = kBothControllers);

// With `expansion`, a set that has a digital panel also asks that the mode be scaled to it.
uint32_t VoxTypesOfDisplays(const VoxInstance& vox, uint32_t displays, bool expansion = false);
uint32_t VoxDisplaysOfTypes(const VoxInstance& vox, uint32_t types);

// The enabled view that the controller belongs to, if any.
VoxViewRecord* VoxFindControllerView(VoxInstance& vox, const VoxControllerRecord& controller);

// Does nothing unless the controller's object takes events.
void VoxSendControllerEvent(const VoxControllerRecord& controller, ControllerEvent event, uint32_t value = 0);

// Holds a state flag for a scope, and then gives it back the value that it had.
class [[nodiscard]] ScopedVoxState {
 public:
  ScopedVoxState(VoxInstance& vox, VoxState flag) : vox_(vox), flag_(flag), wasSet_(vox.state.Has(flag)) {
    vox.state.Set(flag);
  }
  ScopedVoxState(const ScopedVoxState&) = delete;
  ScopedVoxState& operator=(const ScopedVoxState&) = delete;
  ~ScopedVoxState() { vox_.state.Set(flag_, wasSet_); }

 private:
  VoxInstance& vox_;
  VoxState flag_;
  bool wasSet_;
};

}  // namespace zrv::mini
