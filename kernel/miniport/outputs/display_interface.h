// The table through which VOX drives one display output, the records that cross it, and the libraries' create entries.
// Every operation takes the object's private data first; an optional one is announced by a capability bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/miniport/jqh/display_types.h"
#include "kernel/miniport/jqh/jqh.h"

namespace zrv::mini {

struct DisplayObjectInterface;

inline constexpr uint32_t kDisplayInterfaceVersion = 0x731500;

// The private area that the owner provides for each display object, aligned for a pointer.
inline constexpr size_t kDisplayObjectDataSize = 2048;

// DisplayObjectInterface::ObjectFlags
namespace display_object_flag {
inline constexpr uint32_t kIndexedEncoder = 0x1;
inline constexpr uint32_t kBuiltInPanel = 0x2;
inline constexpr uint32_t kSharesHardware = 0x4;  // With the outputs of SharedTypes
inline constexpr uint32_t kOwnDdcLines = 0x8;
}  // namespace display_object_flag

// DisplayObjectInterface::ExtraCaps
namespace display_extra_cap {
inline constexpr uint32_t kHotPlugInterrupt = 0x2;
inline constexpr uint32_t kComponentVideo = 0x8;
}  // namespace display_extra_cap

// DisplayObjectInterface::AdjustCaps. An adjustment kind promises its range query and its setter.
inline constexpr uint32_t VOX_ADJ_BRIGHTNESS = 0x000001;
inline constexpr uint32_t VOX_ADJ_KIND_0002 = 0x000002;
inline constexpr uint32_t VOX_ADJ_SATURATION = 0x000004;
inline constexpr uint32_t VOX_ADJ_CONTRAST = 0x000008;
inline constexpr uint32_t VOX_ADJ_H_POSITION = 0x000010;
inline constexpr uint32_t VOX_ADJ_V_POSITION = 0x000020;
inline constexpr uint32_t VOX_ADJ_H_SIZE = 0x000040;
inline constexpr uint32_t VOX_ADJ_V_SIZE = 0x000080;
inline constexpr uint32_t VOX_ADJ_KIND_0100 = 0x000100;
inline constexpr uint32_t VOX_ADJ_KIND_0200 = 0x000200;
inline constexpr uint32_t VOX_ADJ_KIND_0400 = 0x000400;
inline constexpr uint32_t VOX_ADJ_KIND_0800 = 0x000800;
inline constexpr uint32_t VOX_ADJ_KIND_1000 = 0x001000;
inline constexpr uint32_t VOX_ADJ_KIND_2000 = 0x002000;
inline constexpr uint32_t VOX_ADJ_TV_STANDARD = 0x004000;
inline constexpr uint32_t VOX_ADJ_SIGNAL_FORMAT = 0x008000;
inline constexpr uint32_t VOX_ADJ_KIND_10000 = 0x010000;
inline constexpr uint32_t VOX_ADJ_H_SYNC = 0x040000;
inline constexpr uint32_t VOX_ADJ_V_SYNC = 0x080000;
inline constexpr uint32_t VOX_ADJ_C_SYNC = 0x100000;
inline constexpr uint32_t VOX_ADJ_FRAME_MODULATION = 0x200000;
inline constexpr uint32_t VOX_DISPLAY_CAP_HOT_PLUGGABLE = 0x00400000;
inline constexpr uint32_t VOX_DISPLAY_CAP_INIT_DEVICE = 0x00800000;
inline constexpr uint32_t VOX_DISPLAY_CAP_BLANK = 0x04000000;
inline constexpr uint32_t VOX_DISPLAY_CAP_OWN_EDID = 0x08000000;
inline constexpr uint32_t VOX_DISPLAY_CAP_MONITOR_INFO = 0x10000000;
inline constexpr uint32_t VOX_DISPLAY_CAP_MODE_CHANGE =
    0x20000000;  // DisplayPrepareModeChange, DisplayFinishModeChange
inline constexpr uint32_t VOX_DISPLAY_CAP_DPMS = 0x40000000;
inline constexpr uint32_t VOX_DISPLAY_CAP_SHARES_TV_TIMING = 0x80000000;  // Usable beside a TV on one controller

// DisplayObjectInterface::FeatureCaps
inline constexpr uint32_t VOX_DISPLAY_FEATURE_BEGIN_ADJUSTMENT = 0x000001;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_END_ADJUSTMENT = 0x000002;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_PRIVATE_QUERY = 0x000008;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_CONNECTOR_SELECT = 0x000010;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_DDC_PRE = 0x000020;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_DDC_READ = 0x000040;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_DDC_WRITE = 0x000080;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_DDC_POST = 0x000100;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_SIBLING = 0x000200;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_REFRESH_LIST = 0x000C00;  // Always both bits
inline constexpr uint32_t VOX_DISPLAY_FEATURE_CONNECTOR_INFO = 0x008000;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_PROPERTY = 0x020000;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_ADAPTER_POWER = 0x040000;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_NATIVE_MODES = 0x180000;  // Always both bits
inline constexpr uint32_t VOX_DISPLAY_FEATURE_MODE_CHECK_EX = 0x200000;
inline constexpr uint32_t VOX_DISPLAY_FEATURE_SET_MODE_EX = 0x400000;

namespace dpms_state {
inline constexpr uint32_t kOn = 1;
inline constexpr uint32_t kStandby = 2;
inline constexpr uint32_t kSuspend = 3;
inline constexpr uint32_t kOff = 4;
}  // namespace dpms_state

enum class DdcLine : uint32_t { kData = 0, kClock = 1 };

struct EdidBuffer {
  uint32_t size;     // 256 before a read, then the size of the block
  uint32_t version;  // (major << 8) | minor
  std::array<uint8_t, 256> data;
};
static_assert(sizeof(EdidBuffer) == 264);

enum class SignalClass : uint32_t { kNone = 0, kAnalog = 3, kDigital = 4 };

enum class ConnectorKind : uint32_t {
  kUnknown = 0,
  kVga = 1,
  kDviDigital = 2,
  kDviIntegrated = 3,
  kComponentDongle = 4,
  kComponentCommandDongle = 5,
  kComponentDirect = 6,
};

struct ConnectorRecord {
  SignalClass signalClass;
  uint32_t reserved0;
  ConnectorKind kind;
  std::array<uint32_t, 3> reserved1;
};
static_assert(sizeof(ConnectorRecord) == 24);

struct RefreshRateList {
  uint32_t size;
  uint32_t nativeRefresh;
  uint32_t count;
  std::array<uint32_t, 8> rates;
};
static_assert(sizeof(RefreshRateList) == 44);

// The operations of DisplayAccessProperty, all on the component-video dongle.
enum class DongleProperty : uint32_t {
  kGetModeCommand = 0,
  kGetAddress = 1,
  kSetSwitches = 2,  // The dongle's raw, active-low byte
  kSetAddress = 3,
  kSetFormats = 4,
  kGetFormats = 5,
  kGetFormatMask = 6,
  kTranslateSwitches = 7,
  kSetCentredTiming = 8,
};

// How an output has its controller reprogrammed. The object may keep it until the next mode set.
using TimingAdjustProc = bool (*)(void* context, uint32_t controller, DisplayTimingAdjust& adjust);

using DisplayCreateProc = bool (*)(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                                   DisplayObjectInterface& table);
using DisplaySiblingProc = bool (*)(LibraryServiceContext& service, void* data, void* previousData,
                                    const AdapterInfoRecord& adapter, DisplayObjectInterface& table);

struct DisplayObjectInterface {
  using RangePairProc = void (*)(void* data, AdjustmentRange& horizontal, AdjustmentRange& vertical);
  using QueryProc = bool (*)(void* data);

  uint32_t Size;  // sizeof(DisplayObjectInterface), set by the caller of the builder
  uint32_t Version;
  uint32_t DisplayType;
  bool ActiveAtStart;
  uint32_t ObjectFlags;
  uint32_t SharedTypes;
  uint32_t ExtraCaps;
  uint32_t OutputKind;
  uint32_t AdjustCaps;
  uint32_t FeatureCaps;
  uint32_t HotPlugSources;
  const char* Name;
  uint32_t DefaultRefresh;
  uint32_t DongleAddressRange;  // Lowest address in the low half, first address to try in the high half

  // Life cycle
  ObjectNotifyProc DisplayInitializeHardware;
  DisplayCreateProc DisplayCreateNextObject;
  DisplaySiblingProc DisplayEnableSibling;

  // Power
  void (*DisplayEnableOutput)(void* data, uint32_t controller);
  void (*DisplayDisableOutput)(void* data, uint32_t controller);
  void (*DisplayBlank)(void* data, uint32_t controller, bool blank);
  void (*DisplaySetDpms)(void* data, uint32_t state);
  void (*DisplayNotifyAdapterPower)(void* data, uint32_t state);

  // Detection and identification
  QueryProc DisplayDetect;
  QueryProc DisplayIsHotPluggable;
  QueryProc DisplayIsReady;
  bool (*DisplayReadEdid)(void* data, EdidBuffer& edid);
  void (*DisplayInitializeDevice)(void* data, const EdidBuffer& edid);
  bool (*DisplayGetMonitorInfo)(void* data, void* monitorInfo);
  void (*DisplayGetConnectorInfo)(void* data, ConnectorRecord& connector);
  uint32_t (*DisplayAccessProperty)(void* data, std::span<uint8_t> buffer, DongleProperty operation);
  // Returns an escape status; on success the reply begins with its length.
  uint32_t (*DisplayPrivateQuery)(void* data, std::span<const std::byte> request, std::span<std::byte> reply);

  // DDC lines
  bool (*DisplaySetConnector)(void* data, uint32_t index);  // True while a further index can be tried
  QueryProc DisplayDdcPreQuery;
  bool (*DisplayDdcReadLine)(void* data, DdcLine line);
  void (*DisplayDdcWriteLine)(void* data, bool level, DdcLine line);
  void (*DisplayDdcPostQuery)(void* data, bool success);

  // Modes. A mode set may mark the caller's record as interlaced, and is false when the output cannot show the mode.
  bool (*DisplayIsModeSupported)(void* data, const VoxModeRecord& mode);
  bool (*DisplayIsModeSupportedEx)(void* data, const VoxModeRecord& mode, const ControllerTiming* timing);
  uint32_t (*DisplayGetNativeModes)(void* data, std::span<VoxModeRecord> modes);
  bool (*DisplayGetNativeTiming)(void* data, const VoxModeRecord& mode, ControllerTiming& timing);
  ObjectNotifyProc DisplayPrepareModeChange;
  bool (*DisplaySetMode)(void* data, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust, void* context);
  bool (*DisplaySetModeExtended)(void* data, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust,
                                 void* context, uint32_t displayVector);
  ObjectNotifyProc DisplayFinishModeChange;
  uint32_t (*DisplayGetRefreshRates)(void* data, RefreshRateList& list, uint32_t capacity);  // Up to capacity + 1
  void (*DisplaySetRefreshRate)(void* data, uint32_t refresh);

  // Adjustments
  QueryProc DisplayBeginAdjustment;
  QueryProc DisplayEndAdjustment;
  RangePairProc DisplayGetPositionRange;
  void (*DisplaySetPosition)(void* data, int32_t horizontal, int32_t vertical);
  RangePairProc DisplayGetSizeRange;
  bool (*DisplaySetSize)(void* data, int32_t horizontal, int32_t vertical);
  AdjustmentRangeProc DisplayGetTvStandardRange;
  uint32_t (*DisplaySetTvStandard)(void* data, uint32_t standardMask);
  AdjustmentRangeProc DisplayGetBrightnessRange;
  AdjustmentSetProc DisplaySetBrightness;
  AdjustmentRangeProc DisplayGetSaturationRange;
  AdjustmentSetProc DisplaySetSaturation;
  AdjustmentRangeProc DisplayGetContrastRange;
  AdjustmentSetProc DisplaySetContrast;
  AdjustmentRangeProc DisplayGetSignalFormatRange;
  AdjustmentSetProc DisplaySetSignalFormat;
  AdjustmentRangeProc DisplayGetHSyncRange;
  AdjustmentSetProc DisplaySetHSync;
  AdjustmentRangeProc DisplayGetVSyncRange;
  AdjustmentSetProc DisplaySetVSync;
  AdjustmentRangeProc DisplayGetCSyncRange;
  AdjustmentSetProc DisplaySetCSync;
  AdjustmentRangeProc DisplayGetFrameModulationRange;
  AdjustmentSetProc DisplaySetFrameModulation;
  AdjustmentRangeProc DisplayGetKind0002Range;
  AdjustmentSetProc DisplaySetKind0002;
  AdjustmentRangeProc DisplayGetKind0100Range;
  AdjustmentSetProc DisplaySetKind0100;
  AdjustmentRangeProc DisplayGetKind0200Range;
  AdjustmentSetProc DisplaySetKind0200;
  AdjustmentRangeProc DisplayGetKind0400Range;
  AdjustmentSetProc DisplaySetKind0400;
  AdjustmentRangeProc DisplayGetKind0800Range;
  AdjustmentSetProc DisplaySetKind0800;
  AdjustmentRangeProc DisplayGetKind1000Range;
  AdjustmentSetProc DisplaySetKind1000;
  AdjustmentRangeProc DisplayGetKind2000Range;
  AdjustmentSetProc DisplaySetKind2000;
  AdjustmentRangeProc DisplayGetKind10000Range;
  AdjustmentSetProc DisplaySetKind10000;
};

// Each builds its library's first object in `data` and fills `table`; false when the adapter has no such output.
bool CrtCreateObject(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                     DisplayObjectInterface& table);
bool LcdCreateObject(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                     DisplayObjectInterface& table);
bool TvCreateObject(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                    DisplayObjectInterface& table);
bool DfpCreateObject(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                     DisplayObjectInterface& table);

}  // namespace zrv::mini
