#include "kernel/miniport/core/device_table.h"

#include "common/boards.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/core/pool.h"
#include "kernel/miniport/core/registers.h"

namespace zrv::mini {
namespace {

using enum Family;
using namespace device_id;

constexpr uint8_t kWorkstationRevision = 0x80;

constexpr DeviceRow MpDeviceTable[] = {
    {k44, kQvl4500, kWorkstationRevision, u"QVL 4500"},
    {k44, kQvl4500Secondary, kWorkstationRevision, u"QVL 4500 Secondary"},
    {k44, kQvl4300, kWorkstationRevision, u"QVL 4300"},
    {k44, kQvl4300Secondary, kWorkstationRevision, u"QVL 4300 Secondary"},
    {k44, kQvl4700, kWorkstationRevision, u"QVL 4700"},
    {k44, kQvl4700Secondary, kWorkstationRevision, u"QVL 4700 Secondary"},
    {k44, kQvl4700B, 0, u"QVL 4700"},
    {k44, kQvl4700BSecondary, 0, u"QVL 4700 Secondary"},
    {k44, kQvl4700C, 0, u"QVL 4700"},
    {k44, kQvl4700CSecondary, 0, u"QVL 4700 Secondary"},
    // One board for each of the OpenGL driver's other three generations.
    {k5, kVireo5200, DeviceRow::kAnyRevision, u"Vireo 5200"},
    {k8, kTessel6600, DeviceRow::kAnyRevision, u"Tessel 6600"},
    {k44, kQvl5800, DeviceRow::kAnyRevision, u"QVL 5800"},
};

struct StepRow {
  Family family;
  uint8_t chipRevision;
  uint8_t pciRevision;
  uint8_t step;
};

// clang-format off
constexpr StepRow MpChipStepTable[] = {
    {k5, 0, 0, 1}, {k5, 1, 0, 2}, {k5, 2, 0, 3}, {k5, 3, 0, 4}, {k5, 0, 1, 5}, {k5, 1, 1, 6},
    {k6, 0, 0, 1}, {k6, 1, 0, 2},
    {k7, 0, 0, 1}, {k7, 1, 0, 2}, {k7, 3, 0, 3},
    {k8, 0, 0, 1}, {k8, 1, 0, 2}, {k8, 2, 0, 3}, {k8, 2, 128, 3},
    {k22, 0, 0, 1}, {k22, 1, 0, 2},
    {k23, 0, 0, 1},
    {k42, 0, 0, 1}, {k42, 1, 0, 2},
    {k43, 0, 0, 1}, {k43, 1, 0, 2},
    {k44, 1, 0, 2}, {k44, 2, 0, 3}, {k44, 128, 0, 3}, {k44, 0, 0, 3},
    {k47, 128, 0, 128}, {k47, 0, 0, 1}, {k47, 1, 0, 2},
    {k48, 0, 0, 1}, {k48, 1, 0, 2}, {k48, 0, 0, 129},
    {k49, 0, 0, 1},
    {k51, 0, 0, 1},
};
// clang-format on
constexpr uint8_t kUnknownStep = 0xFF;

constexpr FamilySet kFirstGenerationFamilies{5, 6, 7, 22, 23, 42, 43};
constexpr FamilySet kSecondGenerationFamilies{8, 47, 48, 49, 51};
constexpr FamilySet kValueFamilies{6, 7, 22, 23};
constexpr FamilySet kFamiliesWithWorkstationScratch{47, 48};

struct BoardMarker {
  std::string_view text;
  Flags<AdapterFlag> flags;
};

constexpr BoardMarker kBoardMarkers[] = {
    {".QPX", {MP_FLAG_SOLSTRA_BOARD}},
    {".PH1", {MP_FLAG_SOLSTRA_BOARD, MP_FLAG_PELLHAM_BOARD}},
    {".PH2", {MP_FLAG_SOLSTRA_BOARD, MP_FLAG_PELLHAM_BOARD, MP_FLAG_PELLHAM2_BOARD}},
};
constexpr uint32_t kMarkerSearchStart = 3;
constexpr uint32_t kMarkerSearchEnd = 1024;

bool MpFindBiosText(const MiniportDeviceExtension& ext, std::string_view text) {
  return ext.Bios().At(kMarkerSearchStart).Find(text, kMarkerSearchEnd - kMarkerSearchStart).has_value();
}

bool IsWorkstation(const MiniportDeviceExtension& ext) {
  const auto has = [&](BoardTrait trait) { return BoardHas(ext.DeviceId, trait); };
  if (has(kBoardWorkstation)) return true;
  if (has(kBoardWorkstationBySwitch) && !ext.Disabled(feature::DisableWorkstation)) return true;
  if (has(kBoardWorkstationByStrap) && (ext.PciRevision & kWorkstationRevision) &&
      (MpReadChipConfigBits(ext) & straps::kWorkstation)) {
    return true;
  }
  return kFamiliesWithWorkstationScratch.Contains(ext.ChipFamily) &&
         ext.Registers[0].AnySet(bios_driver_state::kRegister, bios_driver_state::kWorkstation);
}

void MpSetFamilyFlags(MiniportDeviceExtension& ext) {
  const Family family = ext.ChipFamily;
  Flags<AdapterFlag>& flags = ext.AdapterFlags;
  flags.Set(kValueFamilies.Contains(family) ? kAdapterValueChip : kAdapterFullChip);
  flags.Set({MP_FLAG_TWO_VIEWS, kAdapterSecondController}, family != k5);
  flags.Set(kAdapterSharedMemory, BoardHas(ext.DeviceId, kBoardSharedMemory));
  flags.Set(kAdapterSharedMemoryBridge, BoardHas(ext.DeviceId, kBoardSharedMemoryBridge));
  flags.Set(kAdapterWorkstation, IsWorkstation(ext));
  if (!kFirstGenerationFamilies.Contains(family) && !kSecondGenerationFamilies.Contains(family) && family != k44) {
    ext.FeatureDisable.Set(feature::DisableHotPlugDFP);
  }
}

bool OffersTabletRotation(const MiniportDeviceExtension& ext) {
  return (MpOsLevel == OsLevel::kWindowsXpSp1 || MpOsLevel == OsLevel::kWindowsXpSp2) &&
         !ext.FeatureDisable.HasAny(feature::DisableTabletPCRotation, feature::DisablePortrait);
}

}  // namespace

const DeviceRow* MpFindDevice(uint16_t deviceId, uint8_t revision) {
  for (uint8_t wanted : {revision, DeviceRow::kAnyRevision}) {
    for (const DeviceRow& row : MpDeviceTable) {
      if (row.deviceId == deviceId && row.revision == wanted) return &row;
    }
  }
  return nullptr;
}

uint8_t MpChipStepOf(Family family, uint32_t chipRevision, uint8_t pciRevision) {
  uint8_t step = kUnknownStep;
  for (const StepRow& row : MpChipStepTable) {
    if (row.family != family) continue;
    step = row.step;
    if (row.chipRevision == chipRevision && row.pciRevision == pciRevision) break;
  }
  return step;
}

uint32_t MpPoolTagOf(Family family) {
  if (kFirstGenerationFamilies.Contains(family)) return MakePoolTag("Zrv1");
  if (kSecondGenerationFamilies.Contains(family)) return MakePoolTag("Zrv2");
  return family == k44 ? MakePoolTag("Zrv3") : MakePoolTag("Zrvx");
}

void MpSetChipCaps(MiniportDeviceExtension& ext) {
  constexpr uint32_t kEarlyMemoryTypeCode = MakePoolTag("DGD1");
  const bool firstStep = ext.ChipStep == 1;
  Flags<ChipCap> caps;
  switch (ext.ChipFamily) {
    case k5:
      caps = {ChipCap::kFirstGeneration, firstStep ? ChipCap::kNoDmaCopy : ChipCap::kLaterStepping};
      caps.Set(ChipCap::kEarlyMemoryType, firstStep && ext.MemoryTypeCode == kEarlyMemoryTypeCode);
      break;
    case k6:
      caps = ChipCap::kFirstGeneration;
      caps.Set(ChipCap::kFirstStepping, firstStep);
      break;
    case k7: caps = ChipCap::kFirstGeneration; break;
    case k42:
    case k43: caps = ChipCap::kFamily42Or43; break;
    default: break;
  }
  ext.ChipCaps = caps;
}

void MpReadBoardMarkers(MiniportDeviceExtension& ext) {
  ext.AdapterFlags.Set(kAdapterIdentified);
  MpSetFamilyFlags(ext);
  for (const BoardMarker& marker : kBoardMarkers) {
    if (MpFindBiosText(ext, marker.text)) ext.AdapterFlags.Set(marker.flags);
  }
  ext.AdapterFlags.Set(kAdapterTabletRotation, OffersTabletRotation(ext));
}

}  // namespace zrv::mini
