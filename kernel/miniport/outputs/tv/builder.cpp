// Finds out which TV encoder the adapter has, and builds the display object for it.
#include <memory>

#include "common/boards.h"
#include "kernel/miniport/jqh/object_slots.h"
#include "kernel/miniport/outputs/tv/access.h"
#include "kernel/miniport/outputs/tv/adjust.h"
#include "kernel/miniport/outputs/tv/bios.h"
#include "kernel/miniport/outputs/tv/output.h"
#include "kernel/miniport/outputs/tv/set_mode.h"

namespace zrv::mini {
namespace {

// Set on the external encoders' chips when the object starts.
constexpr TvRegister kReg296 = tv::Chip(296);
constexpr uint32_t kReg296AtStart = 1u << 27;

uint32_t Setting(const TvObjectData& tv, const char* name) {
  return MpReadRegistryDword(*tv.service, name).value_or(0);
}

void ReadHardwareSettings(TvObjectData& tv) {
  const uint32_t settings = Setting(tv, "TVSettings");
  tv.flags.Set(TvFlag::kStandardFixed, Bit<16>::Get(settings));
  if (!Bit<0>::Get(settings)) return tv.flags.Set(TvFlag::kSecondDetectionPass);

  tv.flags.Set(TvFlag::kRegistrySettings);
  tv.flags.Set(TvFlag::kPowerBlock, Bit<1>::Get(settings));
  tv.crystalIndex = BitField<15, 8>::Get(settings);
}

void ReadPictureSettings(TvObjectData& tv) {
  if (tv.Is(TV_CLASS_LATE)) {
    tv.flags.Set(TvFlag::kHighDacTrim, Setting(tv, "Aspen_PA12N") == 1);
    tv.flags.Set(TvFlag::kFastLineRate, Setting(tv, "Aspen_9+1") == 1);
    const uint32_t pine = Setting(tv, "TVPineFlag");
    tv.flags.Set(TvFlag::kPowersUnusedDacsDown, !Bit<0>::Get(pine));
    tv.flags.Set(TvFlag::kOverscanVideoModes, Bit<1>::Get(pine));
  } else if (tv.IsFamily(39)) {
    tv.flags.Set(TvFlag::kBrightnessToMax, Setting(tv, "TVBrightnessToMax") == 1);
    tv.flags.Set(TvFlag::kSaturationToMax, Setting(tv, "TVColorSaturationToMax") == 1);
  } else if (tv.IsFamily(8)) {
    tv.flags.Set(TvFlag::kAllows1024x768, Bit<0>::Get(Setting(tv, "TVEbonyFlag")));
  }

  if (const uint32_t forced = Setting(tv, "TVForceDetection"); Bit<0>::Get(forced)) {
    tv.flags.Set(TvFlag::kForcedDetection);
    tv.detected = Bit<28>::Get(forced) ? TvInput::kComposite : TvInput::kSVideo;
  }
  tv.disableModes = Setting(tv, "TVDisableModes");
}

// False for a board whose kind of encoder does not go with its family.
bool Classify(TvObjectData& tv, uint32_t deviceId) {
  constexpr uint32_t kExternalFamilyOffset = 29;
  if (BoardHas(deviceId, kBoardBuiltInTv) || tv.IsFamily(4)) {
    tv.encoderId = TvEncoderId::k84;
    tv.engineKind = TvEngineKind::kBuiltIn;
    tv.flags.Set(TvFlag::kSharesTiming);
    return tv.Is(TV_CLASS_MAPPED);
  }
  if (BoardHas(deviceId, kBoardCompanionTv) || BoardHas(deviceId, kBoardTvOnVip)) {
    tv.flags.Set({TvFlag::kOnVip, TvFlag::kOwnClocks});
    return tv.Is(TV_CLASS_LEGACY_B);
  }

  tv.flags.Set(TvFlag::kFastEngineClock, tv.Is(TV_CLASS_LEGACY) && !tv.Is(TV_CLASS_LEGACY_B));
  tv.flags.Set(TvFlag::kScrambledI2c, tv.IsFamily(8) && BoardHas(deviceId, kBoardScrambledTvI2c));
  if (tv.Is(FamilySet{8, 9, 10, 11})) tv.family = Family{ToUnderlying(tv.family) + kExternalFamilyOffset};
  if (tv.Is(TV_CLASS_INDEXED)) {
    tv.encoderId = tv.IsFamily(38) ? TvEncoderId::k24 : TvEncoderId::k25;
    tv.engineKind = TvEngineKind::kIndexed;
  } else {
    tv.flags.Set(TvFlag::kOwnClocks);
  }
  return true;
}

void FindExternalEncoder(TvObjectData& tv, const BiosReader& header) {
  constexpr uint32_t kFastEngineMegahertz = 100;
  if (tv.Has(TvFlag::kFastEngineClock)) {
    tv.flags.Set(TvFlag::kFastEngineClock, TvMeasureEngineClock(tv, header) / 1000 > kFastEngineMegahertz);
    tv.flags.Set(TvFlag::kOnVip, tv::StrapCompanionEncoder::Get(tv.Read(tv::kStraps)));
  }
  tv.encoderId = TvProbeEncoder(tv);
  if (tv.encoderId == TvEncoderId::k84) {
    tv.encoderId = TvEncoderId::k27;
    tv.engineKind = TvEngineKind::kCompanion;
  }
  tv.flags.Set(TvFlag::kSharesTiming, tv.encoderId == TvEncoderId::k27 || tv.encoderId == TvEncoderId::k48);
}

bool TvInitializeObject(TvObjectData& tv, const AdapterInfoRecord& adapter) {
  if (!Classify(tv, adapter.DeviceId)) return false;
  const bool external = !tv.Is(TV_CLASS_LEGACY) && !tv.Is(TV_CLASS_MAPPED);
  if (external) tv.SetBits(kReg296, kReg296AtStart);

  const bool fromRegistry = tv.Has(TvFlag::kRegistrySettings);
  if (fromRegistry) {
    TvAdoptStandard(tv, static_cast<TvStandard>(Setting(tv, "TVForceStandard") & 7));
    tv.bios.standards.fill(tv.standardMask);
  } else if (!TvReadBiosStandards(tv, adapter.BiosHeader)) {
    return false;
  }
  if (tv.crystalIndex >= kTvCrystals.size()) return false;
  if (!external) TvReadBiosConnectors(tv, adapter.BiosHeader);

  if (tv.Is(TV_CLASS_INDEXED)) {
    const uint32_t straps = tv.Read(tv::kStraps);
    tv.flags.Set(TvFlag::kSharesTiming,
                 tv.IsFamily(39) ? tv::Family39StrapSharedTiming::Get(straps) : tv::StrapSharedTiming::Get(straps));
  } else if (!tv.Is(TV_CLASS_MAPPED)) {
    FindExternalEncoder(tv, adapter.BiosHeader);
  }
  if (tv.encoderId == TvEncoderId::kNone) return false;

  if (!fromRegistry) TvAdoptStandard(tv, TvReadCurrentStandard(tv));
  // No dividers make this subcarrier from either NTSC crystal.
  if (tv.standard == TvStandard::kPalCn && (tv.crystalIndex == 1 || tv.crystalIndex == 2)) return false;

  tv.bufferLines = tv.IsOldest() ? 400 : tv.Has(TvFlag::kOwnClocks) ? 424 : 512;
  if (!tv.Is(TV_CLASS_MAPPED)) TvReadCrtcTiming(tv);
  TvSetDefaultAdjustments(tv);
  return true;
}

uint32_t ReportedEncoderType(const TvObjectData& tv) {
  if (tv.IsModern()) return 7;
  switch (tv.encoderId) {
    case TvEncoderId::k26: return 1;
    case TvEncoderId::k27: return 2;
    case TvEncoderId::k11: return 3;
    case TvEncoderId::k48: return 4;
    case TvEncoderId::k49: return 5;
    default: return 6;
  }
}

uint32_t AdjustCaps(const TvObjectData& tv) {
  uint32_t caps = VOX_DISPLAY_CAP_DPMS | VOX_DISPLAY_CAP_MODE_CHANGE | VOX_DISPLAY_CAP_BLANK | VOX_ADJ_SATURATION |
                  VOX_ADJ_CONTRAST | VOX_ADJ_H_POSITION | VOX_ADJ_V_POSITION | VOX_ADJ_H_SIZE | VOX_ADJ_V_SIZE |
                  VOX_ADJ_KIND_0100 | VOX_ADJ_KIND_0200 | VOX_ADJ_KIND_0400 | VOX_ADJ_KIND_1000 |
                  VOX_ADJ_SIGNAL_FORMAT | VOX_ADJ_KIND_10000;
  SetBits(caps, VOX_ADJ_BRIGHTNESS | VOX_ADJ_KIND_0002 | VOX_ADJ_KIND_0800, !tv.IsModern());
  SetBits(caps, VOX_ADJ_KIND_2000, tv.IsModern() && Setting(tv, "TVEnableOverscan") == 1);
  SetBits(caps, VOX_ADJ_TV_STANDARD, !tv.Has(TvFlag::kStandardFixed));
  SetBits(caps, VOX_DISPLAY_CAP_SHARES_TV_TIMING, tv.Has(TvFlag::kSharesTiming));
  return caps;
}

bool WasOnAtBoot(const TvObjectData& tv) {
  using namespace tv::scratch_byte;
  if (tv.Is(TV_CLASS_INDEXED)) return tv.ReadScratch(kIndexedOn) & kTv;
  if (tv.IsFamily(8) || tv.Is(TV_CLASS_LATE)) return tv.ReadScratch(kOn) & kTv;
  if (tv.IsFamily(4)) return tv.ReadScratch(kOnSecondController) & kTv;
  return tv.Is(TV_CLASS_LEGACY) && tv.ReadScratch(kLegacyState) & kLegacyTv;
}

void Describe(const TvObjectData& tv, DisplayObjectInterface& table) {
  table.Version = 1;
  table.DisplayType = VOX_DISPLAY_TV;
  table.Name = "TV_VEK";
  table.OutputKind = ReportedEncoderType(tv);
  table.ActiveAtStart = WasOnAtBoot(tv);
  table.AdjustCaps = AdjustCaps(tv);
  table.ExtraCaps = tv.Has(TvFlag::kSharesTiming);
  table.FeatureCaps = VOX_DISPLAY_FEATURE_BEGIN_ADJUSTMENT | VOX_DISPLAY_FEATURE_END_ADJUSTMENT |
                      VOX_DISPLAY_FEATURE_PRIVATE_QUERY | VOX_DISPLAY_FEATURE_CONNECTOR_INFO;
  if (tv.Is(TV_CLASS_INDEXED)) table.ObjectFlags = display_object_flag::kIndexedEncoder;
  if (tv.Is(FamilySet{8, 44, 47, 48})) {
    table.ObjectFlags = display_object_flag::kSharesHardware;
    table.SharedTypes = VOX_DISPLAY_CRT2 | (tv.IsFamily(44) ? VOX_DISPLAY_CV : 0);
  }
}

void InstallOperations(DisplayObjectInterface& table) {
  table.DisplayInitializeHardware = kSlot<TvInitializeHardware>;
  table.DisplayCreateNextObject = TvCreateObject;
  table.DisplayEnableOutput = kSlot<TvEnableOutput>;
  table.DisplayDisableOutput = kSlot<TvDisableOutput>;
  table.DisplayBlank = kSlot<TvBlank>;
  table.DisplaySetDpms = kSlot<TvSetPowerState>;
  table.DisplayDetect = kSlot<TvDetect>;
  table.DisplayIsReady = JqhReturnTrue;
  table.DisplayGetConnectorInfo = kSlot<TvGetConnector>;
  table.DisplayPrivateQuery = kSlot<TvDumpRegisters>;
  table.DisplayIsModeSupported = kSlot<TvIsModeSupported>;
  table.DisplayPrepareModeChange = kSlot<TvPrepareModeChange>;
  table.DisplaySetMode = kSlot<TvSetMode>;
  table.DisplayFinishModeChange = JqhDoNothing;
  table.DisplayBeginAdjustment = JqhReturnTrue;
  table.DisplayEndAdjustment = kSlot<TvApplyPendingChange>;
  TvInstallAdjustments(table);
}

}  // namespace

bool TvCreateObject(LibraryServiceContext& service, void* data, const AdapterInfoRecord& adapter,
                    DisplayObjectInterface& table) {
  static_assert(sizeof(TvObjectData) <= kDisplayObjectDataSize);
  if (table.Size != sizeof table) return false;
  TvObjectData& tv = *std::construct_at(static_cast<TvObjectData*>(data));
  tv.service = &service;
  tv.table = &table;
  tv.registers = adapter.Registers;
  tv.family = adapter.ChipFamily;

  ReadHardwareSettings(tv);
  if (!TvInitializeObject(tv, adapter)) return false;
  ReadPictureSettings(tv);
  Describe(tv, table);
  InstallOperations(table);
  TvDisableOutput(tv, 0);
  return true;
}

}  // namespace zrv::mini
