// Builds the CRT library's objects.
#include <algorithm>

#include "kernel/miniport/outputs/connector_table.h"
#include "kernel/miniport/outputs/crt/component_video.h"
#include "kernel/miniport/outputs/crt/crt_object.h"
#include "kernel/miniport/support/switches.h"

namespace zrv::mini {
namespace {

constexpr char kBanner[] = "[ZRV LIB=KestrelCRT.LIB,73.15.1]";
// The order in which outputs are tried. Each object keeps a span over the rest of this array, so
// it must outlive them all, as static storage does.
constexpr uint32_t kTypes[] = {VOX_DISPLAY_CRT, VOX_DISPLAY_CRT2, VOX_DISPLAY_CV};

// Each bit lets one group of slots into the table. A component object has its power slot filled
// whatever kDpms says.
enum class Hook : uint32_t {
  kBlank = 0x0001,
  kPosition = 0x0002,
  kSize = 0x0004,
  kHSync = 0x0008,
  kVSync = 0x0010,
  kCompositeSync = 0x0020,
  kMonitorInfo = 0x0080,
  kDpms = 0x0100,
  kDdcPreQuery = 0x0200,
  kDdcReadLine = 0x0400,
  kDdcWriteLine = 0x0800,
  kDdcPostQuery = 0x1000,
  kSetConnector = 0x2000,
  kSibling = 0x4000,
};

// The names are the keys by which a setting is found, so a respelled one would no longer match
// what is stored on a machine.
constexpr SwitchRow kHooks[] = {
    OnByDefault("CRTHOOK_Blank", Hook::kBlank),
    OnByDefault("CRTHOOK_PositionAdjustment", Hook::kPosition),
    OnByDefault("CRTHOOK_SizeAdjustment", Hook::kSize),
    OnByDefault("CRTHOOK_HSyncAdjustment", Hook::kHSync),
    OnByDefault("CRTHOOK_VSyncAdjustment", Hook::kVSync),
    OnByDefault("CRTHOOK_CSyncAdjustment", Hook::kCompositeSync),
    OnByDefault("CRTHOOK_SetDisplayConnector", Hook::kSetConnector),
    OnByDefault("CRTHOOK_DDC_I2C_PreDDCQuery", Hook::kDdcPreQuery),
    OnByDefault("CRTHOOK_DDC_I2C_ReadLine", Hook::kDdcReadLine),
    OnByDefault("CRTHOOK_DDC_I2C_WriteLine", Hook::kDdcWriteLine),
    OnByDefault("CRTHOOK_DDC_I2C_PostDDCQuery", Hook::kDdcPostQuery),
    OnByDefault("CRTHOOK_GetMonitorInfo", Hook::kMonitorInfo),
    OnByDefault("CRTHOOK_DPMS", Hook::kDpms),
    OnByDefault("CRTHOOK_EnableSibling", Hook::kSibling),
};

// Read before the slots are filled, since the choice of dongle addresses depends on them. The one
// rule that is on by default lets interlaced 480-line modes through in RulesAllow.
constexpr SwitchRow kRules[] = {
    OffByDefault("VOXRULE_DDC1SUPPORT", CrtRule::kDdc1Support),
    OffByDefault("CRT_Dongle_Protocal1", CrtRule::kHighDongleAddresses),
    OffByDefault("CRTRULE_USEVBIOSVESADPMS", CrtRule::kBiosDpms),
    OnByDefault("CRTRULE_480IALWAYSSUPPORTED", CrtRule::kAlways480Interlaced),
    OffByDefault("CRTRULE_480PALWAYSSUPPORTED", CrtRule::kAlways480Progressive),
    OffByDefault("CRTRULE_2ndCRTNOANALOGDETECTION", CrtRule::kNoSecondDacDetection),
};

// ---- Families ----

constexpr uint32_t kOneDac = VOX_DISPLAY_CRT;
constexpr uint32_t kTwoDacs = kAnalogDisplays;
// These sets are masks of display types, tested against the type of the object being built.
constexpr uint32_t kWithComponent = kAnalogDisplays | VOX_DISPLAY_CV;

// What differs between chip families, as one row for each group that behaves alike. ApplyFamily
// copies a row into the object, and the later steps then mostly ask the object and not the chip.
struct FamilyRow {
  FamilySet families;
  uint32_t caps;
  uint32_t types;
  uint32_t primaryLevel;  // Driven during load detection
  // Used for every type but VOX_DISPLAY_CRT, so component video takes it too. It is 0 in the rows
  // that have one DAC, where no such type is built.
  uint32_t secondLevel;
  // Not used for families 6 and 7, whose second DAC control word comes from
  // JqhEarlySecondDacControl.
  uint32_t dacCalibration;
  uint32_t workarounds = 0;
  DacSwitchPin dacSwitchPin = DacSwitchPin::kNone;
};

// A family belongs in one row, as the search stops at the first match. A family in no row gets no
// objects from this library.
constexpr FamilyRow kFamilies[] = {
    {{5}, 0x01A9, kOneDac, 428, 0, 0},
    {{6}, 0x0806, kTwoDacs, 438, 501, 0},
    {{7}, 0x0006, kTwoDacs, 438, 501, 0},
    {{8}, 0x0FFE, kWithComponent, 428, 428, 0},
    {{22, 23}, 0x0006, kOneDac, 428, 0, 0, access_workaround::kIntegrated},
    {{42}, 0x0806, kTwoDacs, 438, 501, 0x88, access_workaround::kSettleClockIndex},
    {{43}, 0x0006, kTwoDacs, 438, 501, 0x88, access_workaround::kSettleClockIndex},
    {{44}, 0x1DFE, kWithComponent, 438, 384, 0x88, 0, DacSwitchPin::kOnPadBank},
    {{45}, 0x5DFE, kWithComponent, 438, 384, 0x88, 0, DacSwitchPin::kOnMediaBank},
    {{47, 49}, 0x0806, kTwoDacs, 438, 501, 0x77, 0, DacSwitchPin::kOnMediaBank},
    {{48}, 0x0006, kTwoDacs, 438, 501, 0x88},
};

constexpr FamilySet kInternalEncoderFamilies{44, 45};

// Fills in the capabilities and chip traits that the wiring check, the DAC sharing and the slot
// choices read, so it has to run before them. It refuses a type that the family lacks: on family
// 42 component video isn't in the row's mask, and the builder moves on to the next type.
bool ApplyFamily(CrtObjectData& crt, const AdapterInfoRecord& adapter) {
  const Family family = adapter.ChipFamily;
  const auto row =
      std::ranges::find_if(kFamilies, [family](const FamilyRow& r) { return r.families.Contains(family); });
  if (row == std::end(kFamilies) || (row->types & crt.type) == 0) return false;

  crt.caps = Flags<CrtCap>::FromWord(row->caps);
  crt.workarounds = row->workarounds;
  // Added to the row's own workarounds, for this one step of the chip.
  if (family == Family::k44 && adapter.ChipStep == 1) crt.workarounds |= access_workaround::kParkClockIndex;
  crt.twoControllers = family != Family::k5;
  crt.externalSecondDac = family == Family::k8;
  // The registry is asked only on the families with the internal encoder; elsewhere component
  // video stays off the second DAC.
  crt.componentOnSecondDac = kInternalEncoderFamilies.Contains(family) && JqhReadCvUsesDacx(*crt.service, true);
  crt.dacSwitchPin = row->dacSwitchPin;
  crt.detectionLevel = crt.type == VOX_DISPLAY_CRT ? row->primaryLevel : row->secondLevel;
  crt.secondDacControl = FamilySet{6, 7}.Contains(family) ? JqhEarlySecondDacControl(*crt.service, adapter.ChipStep)
                                                          : tv_dac::Calibration::Encode(row->dacCalibration);
  return true;
}

// The other outputs on the object's DAC. Nothing where the chip does not track the DAC's use.
std::optional<uint32_t> OutputsSharingDac(const CrtObjectData& crt, Family family) {
  switch (crt.type) {
    case VOX_DISPLAY_CRT:
      if (FamilySet{5, 8, 44, 45}.Contains(family) && !crt.componentOnSecondDac) return VOX_DISPLAY_CV;
      // Zero is not the same as nothing. The DAC's use is tracked here and the object is marked as
      // sharing hardware, though no other output is on that DAC.
      if (FamilySet{47, 49}.Contains(family)) return 0;
      return std::nullopt;
    case VOX_DISPLAY_CRT2:
      if (!FamilySet{8, 44, 45, 47, 48, 49}.Contains(family)) return std::nullopt;
      // Television is on the second DAC in each of these families, and component video joins it
      // only where it was routed there.
      return VOX_DISPLAY_TV | (crt.componentOnSecondDac ? VOX_DISPLAY_CV : 0);
    // The mirror of the cases above: component video names the monitor output whose DAC it uses,
    // and that output names it in turn.
    default: return crt.componentOnSecondDac ? VOX_DISPLAY_CRT2 | VOX_DISPLAY_TV : VOX_DISPLAY_CRT;
  }
}

bool IsWiredOnThisBoard(const CrtObjectData& crt) {
  // The value only has to exist, so even a 0 turns component video on. The BIOS's connector table
  // isn't consulted for it.
  if (crt.type == VOX_DISPLAY_CV) return MpReadRegistryDword(*crt.service, "HDTVRULE_HDTVVEKENABLE").has_value();
  // Chips without a connector table are taken to have the output. The rest need an entry in the
  // table, unless the registry asks for all devices.
  return !crt.Has(CrtCap::kConnectorTable) || AreAllDevicesEnabled(*crt.service) ||
         CrtFindConnectorEntry(crt.biosHeader, crt.type);
}

// The low five bits of the first byte are the pin, and 0 means none: 0x25 gives pin 5, while 0xE0
// gives no pin. A byte that can't be read counts as 0 too.
bool IsComponentPinWired(BiosReader biosHeader) {
  constexpr uint8_t kPinNumber = 0x1F;
  return (biosHeader.Follow(display_bios_pointer::kOutputInfo).Byte(0).value_or(0) & kPinNumber) != 0;
}

// ---- What the video BIOS left running ----

bool IsPrimaryDacRunning(const CrtObjectData& crt) {
  using namespace crtc_ext_control;
  if (crt.Has(CrtCap::kDacOnBit)) return crt.AnySet(kRegister, kDacOn);
  // Without a single on bit, running means that the DAC has power and that neither the display nor
  // the DAC is blanked.
  return !crt.AnySet(primary_dac::kRegister, primary_dac::kPowerDown) &&
         !crt.AnySet(kRegister, kDisplayOff | kDacBlank);
}

bool IsSecondDacRunning(const CrtObjectData& crt) {
  using namespace crtc_control;
  // The external DAC is reported as not running, without a look at the registers of the internal
  // one.
  if (crt.externalSecondDac) return false;
  if (crt.Has(CrtCap::kDacOnBit)) return crt.AnySet(kSecondCrtc.control, kSecondDacOn);
  // The second DAC can be routed elsewhere, so an unblanked one counts only while it is routed to
  // the CRT.
  return crt.AnySet(dac_routing::kRegister, dac_routing::kSecondDacIsCrt) &&
         !crt.AnySet(kSecondCrtc.control, kSecondDacBlank | kSecondDisplayOff);
}

// The limit stored here is what CrtIsModeSupported compares with a mode's pixel clock. By default
// a clock of 24000 still passes and 24001 doesn't; a registry value replaces the limit whatever
// its size.
void SetUpExternalDac(CrtObjectData& crt) {
  constexpr uint32_t kDefaultClockLimit = 24000;
  crt.SetBits(transmitter::kExternal, transmitter::kPortSingleRate);
  crt.secondDacClockLimit = MpReadRegistryDword(*crt.service, "CRTOPTION_MaxDac2Freq").value_or(kDefaultClockLimit);
}

// ---- The table ----

bool GetMonitorInfo(const CrtObjectData& crt, void* monitorInfo) {
  return crt.type != VOX_DISPLAY_CV && MpQueryMonitorInfo(*crt.service, monitorInfo);
}

bool DetectsOnTvDac(const CrtObjectData& crt, Family family) {
  if (crt.type != VOX_DISPLAY_CRT2) return false;
  const auto connector = CrtFindConnectorEntry(crt.biosHeader, crt.type);
  // Families 44 and 45 need no entry in the connector table for this. Family 47 needs one, and its
  // load detection bit must be set.
  return kInternalEncoderFamilies.Contains(family) ||
         (family == Family::k47 && connector && connector->hasLoadDetection);
}

// A slot that a hook can leave out is paired with a capability bit, and both are set in the same
// branch. Keep them together, or the table would advertise a call that it doesn't have.
void FillCommonSlots(const CrtObjectData& crt, Family family, Flags<Hook> hooks, DisplayObjectInterface& table) {
  table.DisplayCreateNextObject = CrtCreateObject;
  table.DisplayDetect = DetectsOnTvDac(crt, family) ? kSlot<CrtDetectTvDacLoad> : kSlot<CrtDetect>;
  table.DisplayIsModeSupported = kSlot<CrtIsModeSupported>;
  table.DisplaySetMode = kSlot<CrtSetMode>;
  table.DisplayGetConnectorInfo = kSlot<CrtGetConnectorInfo>;
  table.FeatureCaps |= VOX_DISPLAY_FEATURE_CONNECTOR_INFO;

  if (hooks.Has(Hook::kBlank)) {
    table.DisplayBlank = kSlot<CrtBlank>;
    table.AdjustCaps |= VOX_DISPLAY_CAP_BLANK;
  }
  if (hooks.Has(Hook::kMonitorInfo)) {
    table.DisplayGetMonitorInfo = kSlot<GetMonitorInfo>;
    table.AdjustCaps |= VOX_DISPLAY_CAP_MONITOR_INFO;
  }
  if (hooks.Has(Hook::kSetConnector)) {
    table.DisplaySetConnector = kSlot<CrtSetConnector>;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_CONNECTOR_SELECT;
  }
  if (hooks.Has(Hook::kSibling)) {
    // Stored directly, as the creation functions take the service context and raw memory rather
    // than an existing object.
    table.DisplayEnableSibling = CrtCreateNextObject;
    table.FeatureCaps |= VOX_DISPLAY_FEATURE_SIBLING;
  }
}

// Offered only for outputs on the chip's own DACs; FillMonitorOutput leaves these slots out for
// the external one.
void FillRasterAdjustments(Flags<Hook> hooks, DisplayObjectInterface& table) {
  if (hooks.Has(Hook::kPosition)) {
    table.DisplayGetPositionRange = kSlot<CrtGetPositionRange>;
    table.DisplaySetPosition = kSlot<CrtSetPosition>;
    table.AdjustCaps |= VOX_ADJ_H_POSITION | VOX_ADJ_V_POSITION;
  }
  if (hooks.Has(Hook::kSize)) {
    table.DisplayGetSizeRange = kSlot<CrtGetSizeRange>;
    table.DisplaySetSize = kSlot<CrtSetSize>;
    table.AdjustCaps |= VOX_ADJ_H_SIZE | VOX_ADJ_V_SIZE;
  }
  if (hooks.Has(Hook::kHSync)) {
    // The getter is given the raster field to work from, which holds the polarity that the mode
    // had when CrtSetMode read it.
    table.DisplayGetHSyncRange = kSlot<CrtGetSyncRange<&CrtRaster::hSyncNegative>>;
    table.DisplaySetHSync = kSlot<CrtSetHSync>;
    table.AdjustCaps |= VOX_ADJ_H_SYNC;
  }
  if (hooks.Has(Hook::kVSync)) {
    table.DisplayGetVSyncRange = kSlot<CrtGetSyncRange<&CrtRaster::vSyncNegative>>;
    table.DisplaySetVSync = kSlot<CrtSetVSync>;
    table.AdjustCaps |= VOX_ADJ_V_SYNC;
  }
  if (hooks.Has(Hook::kCompositeSync)) {
    table.DisplayGetCSyncRange = kSlot<CrtGetSyncRange<&CrtRaster::compositeSync>>;
    table.DisplaySetCSync = kSlot<CrtSetCompositeSync>;
    table.AdjustCaps |= VOX_ADJ_C_SYNC;
  }
}

void FillMonitorOutput(CrtObjectData& crt, Flags<Hook> hooks, DisplayObjectInterface& table) {
  const bool primary = crt.type == VOX_DISPLAY_CRT;
  table.Name = primary ? "Kestrel CRT" : "Kestrel CRT2";
  // Read while the object is being built, so it shows the state that the DAC was found in.
  table.ActiveAtStart = primary ? IsPrimaryDacRunning(crt) : IsSecondDacRunning(crt);
  table.DisplayEnableOutput = kSlot<CrtEnableOutput>;
  table.DisplayDisableOutput = kSlot<CrtDisableOutput>;
  if (hooks.Has(Hook::kDpms)) {
    table.DisplaySetDpms = kSlot<CrtSetPowerState>;
    table.AdjustCaps |= VOX_DISPLAY_CAP_DPMS;
  }
  if (crt.IsOnExternalDac()) {
    SetUpExternalDac(crt);
  } else {
    FillRasterAdjustments(hooks, table);
  }
}

void FillComponentAdjustments(const CrtObjectData& crt, DisplayObjectInterface& table) {
  // The upper half is the last address and the lower half the first. The low range, 64 to 78,
  // takes in the command dongle's 0x42, which is 66; the high range, 112 to 126, doesn't.
  constexpr uint32_t kLowDongleAddresses = 78u << 16 | 64;
  constexpr uint32_t kHighDongleAddresses = 126u << 16 | 112;
  table.DisplayGetBrightnessRange = ReportFixedRange<ComponentVideoState::kBrightnessRange>;
  table.DisplaySetBrightness = kSlot<CvSetBrightness>;
  table.DisplayGetSaturationRange = ReportFixedRange<ComponentVideoState::kSaturationRange>;
  table.DisplaySetSaturation = kSlot<CvSetSaturation>;
  table.DisplayGetContrastRange = ReportFixedRange<ComponentVideoState::kContrastRange>;
  table.DisplaySetContrast = kSlot<CvSetContrast>;
  table.DisplayGetSignalFormatRange = ReportFixedRange<cv_signal_format::kRange>;
  table.DisplaySetSignalFormat = kSlot<CvSetSignalFormat>;
  table.AdjustCaps |= VOX_ADJ_BRIGHTNESS | VOX_ADJ_SATURATION | VOX_ADJ_CONTRAST | VOX_ADJ_SIGNAL_FORMAT;
  table.DisplayAccessProperty = kSlot<CvAccessProperty>;
  table.FeatureCaps |= VOX_DISPLAY_FEATURE_PROPERTY;
  table.DongleAddressRange = crt.Has(CrtRule::kHighDongleAddresses) ? kHighDongleAddresses : kLowDongleAddresses;
}

void FillComponentOutput(CrtObjectData& crt, Family family, DisplayObjectInterface& table) {
  // The chosen format is kept for the component video code; the slots below are filled the same
  // way whatever it is.
  crt.component.signalFormat = JqhReadRegistryDword(*crt.service, "HDTVRULE_SIGNALFORMAT");
  crt.componentPinWired = IsComponentPinWired(crt.biosHeader);
  if (kInternalEncoderFamilies.Contains(family)) {
    // CvIsModeSupported refuses every mode while no format is set, so these two let 480-line modes
    // through before a dongle has reported anything.
    crt.component.formats = cv_format::k480Progressive | cv_format::k480Interlaced;
    table.ExtraCaps |= display_extra_cap::kComponentVideo;
  }
  table.Name = "Kestrel CV";
  table.ActiveAtStart = crt.AnySet(primary_dac::kRegister, primary_dac::kComponentRange);
  table.DisplayEnableOutput = kSlot<CvEnableOutput>;
  table.DisplayDisableOutput = kSlot<CvDisableOutput>;
  table.DisplaySetDpms = kSlot<CvSetPowerState>;
  table.AdjustCaps |= VOX_DISPLAY_CAP_DPMS;
  table.DisplayGetNativeModes = kSlot<CvGetNativeModes>;
  table.DisplayGetNativeTiming = kSlot<CvGetNativeTiming>;
  table.FeatureCaps |= VOX_DISPLAY_FEATURE_NATIVE_MODES;
  // The picture controls and the dongle property go together: without the capability, or in the
  // test environment that has no DDC, neither is offered.
  if (crt.Has(CrtCap::kComponentVideo) && crt.testEnvironment != kTestEnvironmentWithoutDdc) {
    FillComponentAdjustments(crt, table);
  }
}

// Fills one object and its table for the type that CreateDisplayObject put in the object.
// Everything that can refuse comes first, because a refused table must be left untouched for the
// next type.
bool CrtFillInterface(CrtObjectData& crt, const AdapterInfoRecord& adapter, DisplayObjectInterface& table) {
  LibraryServiceContext& service = *crt.service;
  crt.biosHeader = adapter.BiosHeader;
  // The BIOS header must be stored and the family applied before the wiring check, which reads
  // both the header and the capabilities.
  if (!ApplyFamily(crt, adapter) || !IsWiredOnThisBoard(crt)) return false;

  crt.banner = kBanner;
  crt.testEnvironment = JqhReadTestEnvironment(service);
  crt.biosControlsOutputs = JqhIsBiosDisplayControlEnabled(service);
  crt.rules = ReadFlags<CrtRule>(service, kRules, SwitchPolicy::kExactlyOne);
  const auto hooks = ReadFlags<Hook>(service, kHooks, SwitchPolicy::kExactlyOne);

  // This tests whether there is an answer, not whether it is nonzero, so an empty set of types
  // still marks the object as sharing hardware.
  if (const auto shared = OutputsSharingDac(crt, adapter.ChipFamily)) {
    table.ObjectFlags = display_object_flag::kSharesHardware;
    // The object keeps its own copy, so that its methods can find the sharing outputs without the
    // table.
    table.SharedTypes = crt.sharedTypes = *shared;
  }
  CrtSetConnector(crt, 0);
  FillCommonSlots(crt, adapter.ChipFamily, hooks, table);
  if (crt.testEnvironment != kTestEnvironmentWithoutDdc) {
    FillDdcSlots<CrtObjectData>(hooks, kSlot<CrtDdcPreQuery>, kSlot<CrtDdcPostQuery>, table);
  }
  if (crt.type == VOX_DISPLAY_CV) {
    FillComponentOutput(crt, adapter.ChipFamily, table);
  } else {
    FillMonitorOutput(crt, hooks, table);
  }
  return true;
}

}  // namespace

// Starts from the first type, and may pass over some before one is accepted. With both monitor
// outputs wired on family 42, this call builds VOX_DISPLAY_CRT and leaves the other two types as
// its siblings.
bool CrtCreateObject(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                     DisplayObjectInterface& table) {
  return CreateDisplayObject(kTypes, CrtFillInterface, service, data, adapter, table);
}

// Carries on after the previous object. On family 42 the second call builds VOX_DISPLAY_CRT2; the
// third has only component video left, which that family lacks, and returns false. The previous
// data must be an object that this library built, as the cast can't check it.
bool CrtCreateNextObject(LibraryServiceContext& service, void* data, void* previousData,
                         const AdapterInfoRecord& adapter, DisplayObjectInterface& table) {
  // The list is copied out before anything is constructed in the new memory.
  const DisplayTypeList types = static_cast<const CrtObjectData*>(previousData)->siblings;
  return CreateDisplayObject(types, CrtFillInterface, service, data, adapter, table);
}

}  // namespace zrv::mini
