// The CRT library: the analogue outputs on the primary and the second DAC, and component video on one of the two.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/flags.h"
#include "kernel/miniport/outputs/builder.h"
#include "kernel/miniport/outputs/ddc_lines.h"

namespace zrv::mini {

// The family table also holds bits that describe the chips but that nothing here acts on; those have no names.
enum class CrtCap : uint32_t {
  kMirrorStateForBios = 0x0001,
  kConnectorTable = 0x0002,
  kDacOnBit = 0x0004,
  kComponentVideo = 0x0008,
  kExternalEncoderMatrix = 0x0200,
  kDacChannelPower = 0x0800,
  kInternalEncoderMatrix = 0x1000,  // Such a chip also senses the component cable on a pin.
  kFixedTvDacSource = 0x2000,
  kNoPresencePin = 0x4000,
};

enum class CrtRule : uint32_t {
  kDdc1Support = 0x01,
  kHighDongleAddresses = 0x02,
  kBiosDpms = 0x04,
  kAlways480Interlaced = 0x08,
  kAlways480Progressive = 0x10,
  kNoSecondDacDetection = 0x20,
};

// A pin that puts the second DAC through to the monitor connector instead of the TV connector.
enum class DacSwitchPin { kNone, kOnPadBank, kOnMediaBank };

// The register values that the last mode set left.
struct CrtRaster {
  int32_t hTotal = 0;
  int32_t hDisplay = 0;
  int32_t hSyncWidth = 0;
  int32_t vTotal = 0;
  int32_t vDisplay = 0;
  int32_t vSyncWidth = 0;
  bool hSyncNegative = false;
  bool vSyncNegative = false;
  bool compositeSync = false;
};

struct CrtAdjustment {
  int32_t horizontal = 0;
  int32_t vertical = 0;

  friend constexpr bool operator==(CrtAdjustment, CrtAdjustment) = default;
};

struct ComponentVideoState {
  static constexpr AdjustmentRange kBrightnessRange{0, 0, 100, 1};
  static constexpr AdjustmentRange kSaturationRange{100, 0, 200, 1};
  static constexpr AdjustmentRange kContrastRange{90, 0, 200, 1};

  uint32_t signalFormat = 0;
  int32_t brightness = kBrightnessRange.defaultValue;
  int32_t saturation = kSaturationRange.defaultValue;
  int32_t contrast = kContrastRange.defaultValue;
  uint8_t dongleAddress = 0;  // 0 without a dongle
  uint8_t formats = 0;
  bool centredTiming = false;
  VoxModeRecord mode{};
};

// What a DDC transaction changed to give the monitor sync.
struct DdcSyncBackup {
  struct Controller {
    uint32_t index;
    std::array<uint32_t, 5> registers;
    uint32_t clockIndex;
    uint32_t pllDividers;
    uint32_t clockSource;
  };

  std::optional<std::array<uint32_t, 4>> routing;
  std::optional<Controller> controller;
};

struct CrtObjectData : DisplayObjectData {
  Flags<CrtCap> caps;
  Flags<CrtRule> rules;
  BiosReader biosHeader;
  uint32_t sharedTypes = 0;
  uint32_t testEnvironment = 0;
  bool biosControlsOutputs = false;

  bool twoControllers = true;
  bool externalSecondDac = false;  // A DAC chip on the digital port
  bool componentOnSecondDac = false;
  bool componentPinWired = false;
  DacSwitchPin dacSwitchPin = DacSwitchPin::kNone;
  uint32_t detectionLevel = 0;
  uint32_t secondDacControl = 0;
  uint32_t secondDacClockLimit = 0;

  uint32_t controller = 0;
  bool secondDacOn = false;
  CrtRaster raster;
  CrtAdjustment position;
  CrtAdjustment size;
  TimingAdjustProc adjust = nullptr;
  void* adjustContext = nullptr;

  DdcLines ddc;
  DdcSyncBackup ddcBackup;
  ComponentVideoState component;

  bool Has(CrtCap cap) const { return caps.Has(cap); }
  bool Has(CrtRule rule) const { return rules.Has(rule); }
  bool IsOnExternalDac() const { return type == VOX_DISPLAY_CRT2 && externalSecondDac; }
};

bool CrtCreateNextObject(LibraryServiceContext& service, void* data, void* previousData,
                         const AdapterInfoRecord& adapter, DisplayObjectInterface& table);

// ---- Power ----

void CrtSetPrimaryDacPower(const CrtObjectData& crt, uint32_t controller, bool on);
void CrtSetSecondDacPower(const CrtObjectData& crt, bool on);
void CrtSwitchDacToMonitor(const CrtObjectData& crt);

void CrtEnableOutput(CrtObjectData& crt, uint32_t controller);
void CrtDisableOutput(CrtObjectData& crt, uint32_t controller);
void CrtSetPowerState(CrtObjectData& crt, uint32_t state);
void CrtBlank(const CrtObjectData& crt, uint32_t controller, bool blank);

// ---- Detection. Both put every register back. ----

bool CrtDetect(const CrtObjectData& crt);
// For the second DAC of the chips on which it doubles as the TV's.
bool CrtDetectTvDacLoad(const CrtObjectData& crt);

// ---- Modes and adjustments ----

bool CrtIsModeSupported(const CrtObjectData& crt, const VoxModeRecord& mode);
bool CrtSetMode(CrtObjectData& crt, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust, void* context);

void CrtGetPositionRange(const CrtObjectData& crt, AdjustmentRange& horizontal, AdjustmentRange& vertical);
void CrtSetPosition(CrtObjectData& crt, int32_t horizontal, int32_t vertical);
void CrtGetSizeRange(const CrtObjectData& crt, AdjustmentRange& horizontal, AdjustmentRange& vertical);
bool CrtSetSize(CrtObjectData& crt, int32_t horizontal, int32_t vertical);

template <bool CrtRaster::*Setting>
void CrtGetSyncRange(const CrtObjectData& crt, AdjustmentRange& range) {
  range = OnOffRange(crt.raster.*Setting);
}
void CrtSetCompositeSync(const CrtObjectData& crt, int32_t on);
void CrtSetHSync(const CrtObjectData& crt, int32_t negative);
void CrtSetVSync(const CrtObjectData& crt, int32_t negative);

// ---- The connector and its DDC lines ----

bool CrtSetConnector(CrtObjectData& crt, uint32_t index);
void CrtGetConnectorInfo(const CrtObjectData& crt, ConnectorRecord& connector);
bool CrtDdcPreQuery(CrtObjectData& crt);
void CrtDdcPostQuery(CrtObjectData& crt, bool success);

}  // namespace zrv::mini
