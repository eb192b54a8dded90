// The flat-panel library: digital panels on the chip's own TMDS transmitter or on an external one.
#pragma once

#include <cstdint>

#include "common/flags.h"
#include "kernel/miniport/outputs/builder.h"
#include "kernel/miniport/outputs/ddc_lines.h"

namespace zrv::mini {

enum class DfpTrait : uint32_t {
  kSingleController =
      0x01,              // No source to select; the BIOS has no connector table and wants to know the panel's state.
  kSourceSelect = 0x02,  // Names its source in a field, and powers the link's PLL with the opposite sense.
  kLaterLink = 0x04,     // Holds the link in reset while off, leaves coherent mode alone, and gates the port.
  kCalibratedPll = 0x08,
};

enum class DfpRule : uint32_t { kEmulatedEdid = 0x1, kHotPlug = 0x2 };

struct DfpObjectData : DisplayObjectData {
  Flags<DfpTrait> traits;
  Flags<DfpRule> rules;
  BiosReader biosHeader;
  BiosReader biosEdid;
  BiosReader powerOnRecord;
  BiosReader powerOffRecord;
  uint32_t maxPixelClock = 0;  // 0 for no limit
  uint32_t frameModulation = 0;
  DdcLines ddc;

  bool Has(DfpTrait trait) const { return traits.Has(trait); }
  bool Has(DfpRule rule) const { return rules.Has(rule); }
  bool IsInternal() const { return type == VOX_DISPLAY_DFP; }
  ChipRegister Control() const { return IsInternal() ? transmitter::kInternal : transmitter::kExternal; }
  bool HasOwnEdid() const { return Has(DfpRule::kEmulatedEdid) || biosEdid; }
};

bool DfpCreateNextObject(LibraryServiceContext& service, void* data, void* previousData,
                         const AdapterInfoRecord& adapter, DisplayObjectInterface& table);

// ---- The transmitter ----

void DfpInitializeTransmitter(const DfpObjectData& dfp);
void DfpEnableOutput(const DfpObjectData& dfp, uint32_t controller);
void DfpDisableOutput(const DfpObjectData& dfp, uint32_t controller);
void DfpBlank(const DfpObjectData& dfp, uint32_t controller, bool blank);
bool DfpSetMode(DfpObjectData& dfp, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust, void* context);

// Lets the internal transmitter's sense pin interrupt only while a panel is there. Returns whether it now does.
bool DfpArmHotPlug(const DfpObjectData& dfp);

// ---- The panel ----

// A panel with DDC lines is found by VOX through those.
bool DfpDetect(const DfpObjectData& dfp);
bool DfpIsHotPluggable(const DfpObjectData& dfp);
bool DfpReadEdid(const DfpObjectData& dfp, EdidBuffer& edid);
void DfpInitializeDevice(const DfpObjectData& dfp, const EdidBuffer& edid);
bool DfpIsModeSupported(const DfpObjectData& dfp, const VoxModeRecord& mode);
bool DfpIsModeSupportedEx(const DfpObjectData& dfp, const VoxModeRecord& mode, const ControllerTiming* timing);
void DfpGetFrameModulationRange(const DfpObjectData& dfp, AdjustmentRange& range);
void DfpSetFrameModulation(DfpObjectData& dfp, int32_t value);

bool DfpSetConnector(DfpObjectData& dfp, uint32_t index);
void DfpGetConnectorInfo(const DfpObjectData& dfp, ConnectorRecord& connector);
void DfpDdcPostQuery(const DfpObjectData& dfp, bool success);

}  // namespace zrv::mini
