// Builds the flat-panel library's objects.
#include <algorithm>

#include "kernel/miniport/outputs/connector_table.h"
#include "kernel/miniport/outputs/dfp/dfp_object.h"
#include "kernel/miniport/support/switches.h"

namespace zrv::mini {
namespace {

constexpr char kBanner[] = "[ZRV LIB=KestrelDFP.LIB,73.15.0]";
constexpr uint32_t kTypes[] = {VOX_DISPLAY_DFP, VOX_DISPLAY_DFP2};

constexpr uint32_t kInternalHotPlugSources = 0x10000000;
constexpr uint32_t kExternalHotPlugSources = 0x20020000;

enum class Hook : uint32_t {
  kBlank = 0x001,
  kInitializeDevice = 0x004,
  kHotPluggable = 0x008,
  kDdcPreQuery = 0x010,
  kDdcReadLine = 0x020,
  kDdcWriteLine = 0x040,
  kDdcPostQuery = 0x080,
  kSibling = 0x100,
  kSetConnector = 0x200,
  kFrameModulation = 0x400,
  kModeCheckEx = 0x800,
};

constexpr SwitchRow kHooks[] = {
    OnByDefault("DFPHOOK_BLANK", Hook::kBlank),
    OnByDefault("DFPHOOK_DDC_I2C_PreDDCQuery", Hook::kDdcPreQuery),
    OnByDefault("DFPHOOK_DDC_I2C_ReadLine", Hook::kDdcReadLine),
    OnByDefault("DFPHOOK_DDC_I2C_WriteLine", Hook::kDdcWriteLine),
    OnByDefault("DFPHOOK_DDC_I2C_PostDDCQuery", Hook::kDdcPostQuery),
    OnByDefault("DFPHOOK_InitializeDevice", Hook::kInitializeDevice),
    OnByDefault("DFPHOOK_DeviceHotPluggable", Hook::kHotPluggable),
    OnByDefault("DFPHOOK_EnableSibling", Hook::kSibling),
    OnByDefault("DFPHOOK_SetDisplayConnector", Hook::kSetConnector),
    OnByDefault("DFPHOOK_FrameModulation", Hook::kFrameModulation),
    OnByDefault("DFPHOOK_IsModeSupportedEx", Hook::kModeCheckEx),
};

constexpr SwitchRow kRules[] = {
    OffByDefault("DFPRULE_UseEmulatedEdid", DfpRule::kEmulatedEdid),
    OnByDefault("DFPRULE_HotplugSupported", DfpRule::kHotPlug),
};

struct FamilyRow {
  FamilySet families;
  uint32_t types;
  Flags<DfpTrait> traits;
  uint32_t maxPixelClock = 0;
};

constexpr FamilyRow kFamilies[] = {
    {{5}, VOX_DISPLAY_DFP, DfpTrait::kSingleController},
    {{6, 7, 42, 43, 47, 48}, kFlatPanelDisplays, {}},
    {{8}, kFlatPanelDisplays, DfpTrait::kSourceSelect},
    {{22, 23}, VOX_DISPLAY_DFP2, {}, 13300},
    {{44, 45}, kFlatPanelDisplays, {DfpTrait::kSourceSelect, DfpTrait::kLaterLink}},
    {{49}, kFlatPanelDisplays, {DfpTrait::kLaterLink, DfpTrait::kCalibratedPll}},
};

bool ApplyFamily(DfpObjectData& dfp, Family family) {
  const auto row =
      std::ranges::find_if(kFamilies, [family](const FamilyRow& r) { return r.families.Contains(family); });
  if (row == std::end(kFamilies) || (row->types & dfp.type) == 0) return false;
  dfp.traits = row->traits;
  dfp.maxPixelClock = row->maxPixelClock;
  return true;
}

bool IsWiredOnThisBoard(const DfpObjectData& dfp) {
  if (dfp.Has(DfpTrait::kSingleController))
    return static_cast<bool>(dfp.biosHeader.Follow(display_bios_pointer::kTmdsTable));
  return AreAllDevicesEnabled(*dfp.service) || DfpFindConnectorEntry(dfp.biosHeader, dfp.type);
}

void ReadClockLimit(DfpObjectData& dfp, const AdapterInfoRecord& adapter) {
  constexpr uint32_t kTmdsMaxClock = 6;
  if (dfp.IsInternal())
    dfp.maxPixelClock = JqhFindBiosTmdsTable(adapter).Word(kTmdsMaxClock).value_or(dfp.maxPixelClock);
  const char* option = dfp.IsInternal() ? "DFPOption_MaxFreq" : "DFPxOption_MaxFreq";
  dfp.maxPixelClock = MpReadRegistryDword(*dfp.service, option).value_or(dfp.maxPixelClock);
}

// Only a panel that is built into the system has power records, and only such a panel's EDID is in the BIOS.
void ReadBuiltInPanel(DfpObjectData& dfp, const AdapterInfoRecord& adapter) {
  constexpr uint32_t kPowerOnPointer = 2;
  constexpr uint32_t kPowerOffPointer = 4;
  const BiosReader sequences = JqhFindPowerGpioList(adapter, kPanelPowerLink);
  if (!sequences) return;
  dfp.powerOnRecord = sequences.Follow(kPowerOnPointer);
  dfp.powerOffRecord = sequences.Follow(kPowerOffPointer);
  dfp.biosEdid = dfp.biosHeader.Follow(display_bios_pointer::kPanelEdid);
}

void Describe(const DfpObjectData& dfp, DisplayObjectInterface& table) {
  table.Name = dfp.IsInternal() ? "Kestrel DFP" : "Kestrel DFPx";
  table.ActiveAtStart =
      dfp.Has(DfpTrait::kSingleController) && dfp.AnySet(bios_output_state::kRegister, bios_output_state::kDfpOn);
  if (dfp.Has(DfpRule::kHotPlug)) {
    table.ExtraCaps = display_extra_cap::kHotPlugInterrupt;
    table.HotPlugSources = dfp.IsInternal() ? kInternalHotPlugSources : kExternalHotPlugSources;
  }
}

void FillPanelSlots(Flags<Hook> hooks, DisplayObjectInterface& table) {
  table.DisplayCreateNextObject = DfpCreateObject;
  table.DisplayDetect = kSlot<DfpDetect>;
  table.DisplayIsModeSupported = kSlot<DfpIsModeSupported>;
  table.DisplayEnableOutput = kSlot<DfpEnableOutput>;
  table.DisplayDisableOutput = kSlot<DfpDisableOutput>;
  table.DisplaySetMode = kSlot<DfpSetMode>;

  if (hooks.Has(Hook::kBlank)) {
    table.DisplayBlank = kSlot<DfpBlank>;
    table.AdjustCaps |= VOX_DISPLAY_CAP_BLANK;
  }
  if (hooks.Has(Hook::kInitializeDevice)) {
    table.DisplayInitializeDevice = kSlot<DfpInitializeDevice>;
    table.AdjustCaps |= VOX_DISPLAY_CAP_INIT_DEVICE;
  }
  if (hooks.Has(Hook::kHotPluggable)) {
    table.DisplayIsHotPluggable = kSlot<DfpIsHotPluggable>;
    table.AdjustCaps |= VOX_DISPLAY_CAP_HOT_PLUGGABLE;
  }
  if (hooks.Has(Hook::kFrameModulation)) {
    table.DisplayGetFrameModulationRange = kSlot<DfpGetFrameModulationRange>;
    table.DisplaySetFrameModulation = kSlot<DfpSetFrameModulation>;
    table.AdjustCaps |= VOX_ADJ_FRAME_MODULATION;
  }
  if (hooks.Has(Hook::kModeCheckEx)) {
    table.DisplayIsModeSupportedEx = kSlot<DfpIsModeSupportedEx>;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_MODE_CHECK_EX;
  }
}

void FillConnectorSlots(const DfpObjectData& dfp, Flags<Hook> hooks, DisplayObjectInterface& table) {
  table.DisplayGetConnectorInfo = kSlot<DfpGetConnectorInfo>;
  table.FeatureCaps |= VOX_DISPLAY_FEATURE_CONNECTOR_INFO;
  if (hooks.Has(Hook::kSetConnector)) {
    table.DisplaySetConnector = kSlot<DfpSetConnector>;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_CONNECTOR_SELECT;
  }
  if (dfp.HasOwnEdid()) {
    table.DisplayReadEdid = kSlot<DfpReadEdid>;
    table.AdjustCaps |= VOX_DISPLAY_CAP_OWN_EDID;
  } else if (JqhReadTestEnvironment(*dfp.service) != kTestEnvironmentWithoutDdc) {
    FillDdcSlots<DfpObjectData>(hooks, kSlot<DdcPreQuery<DfpObjectData>>, kSlot<DfpDdcPostQuery>, table);
  }
}

bool DfpFillInterface(DfpObjectData& dfp, const AdapterInfoRecord& adapter, DisplayObjectInterface& table) {
  dfp.biosHeader = adapter.BiosHeader;
  if (!ApplyFamily(dfp, adapter.ChipFamily) || !IsWiredOnThisBoard(dfp)) return false;

  dfp.banner = kBanner;
  dfp.rules = ReadFlags<DfpRule>(*dfp.service, kRules, SwitchPolicy::kExactlyOne);
  const auto hooks = ReadFlags<Hook>(*dfp.service, kHooks, SwitchPolicy::kExactlyOne);
  ReadClockLimit(dfp, adapter);
  ReadBuiltInPanel(dfp, adapter);
  DfpSetConnector(dfp, 0);

  Describe(dfp, table);
  FillPanelSlots(hooks, table);
  FillConnectorSlots(dfp, hooks, table);
  if (hooks.Has(Hook::kSibling) && !dfp.siblings.empty()) {
    table.DisplayEnableSibling = DfpCreateNextObject;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_SIBLING;
  }
  DfpInitializeTransmitter(dfp);
  return true;
}

}  // namespace

bool DfpCreateObject(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                     DisplayObjectInterface& table) {
  return CreateDisplayObject(kTypes, DfpFillInterface, service, data, adapter, table);
}

bool DfpCreateNextObject(LibraryServiceContext& service, void* data, void* previousData,
                         const AdapterInfoRecord& adapter, DisplayObjectInterface& table) {
  const DisplayTypeList types = static_cast<const DfpObjectData*>(previousData)->siblings;
  return CreateDisplayObject(types, DfpFillInterface, service, data, adapter, table);
}

}  // namespace zrv::mini
