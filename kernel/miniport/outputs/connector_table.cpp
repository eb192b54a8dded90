#include "kernel/miniport/outputs/connector_table.h"

#include "common/bit_field.h"
#include "kernel/miniport/jqh/bios_tables.h"

namespace zrv::mini {
namespace {

// The table has a group of entries for each chip of the board, and every chip's own BIOS lists its group first.
using GroupCount = BitField<7, 4>;
using EntryCount = BitField<3, 0>;
constexpr uint32_t kFirstGroup = 1;
constexpr uint32_t kFirstEntry = 2;

namespace entry {
using SecondDac = Bit<0>;
using ExternalTransmitter = Bit<4>;
using LoadDetection = Bit<5>;
using DdcLineSet = BitField<11, 8>;
using Kind = BitField<15, 12>;
}  // namespace entry

ConnectorKind KindOf(uint16_t word) {
  switch (entry::Kind::Get(word)) {
    case 2: return ConnectorKind::kVga;
    case 3: return ConnectorKind::kDviIntegrated;
    case 4: return ConnectorKind::kDviDigital;
    default: return ConnectorKind::kUnknown;
  }
}

// An integrated DVI connector serves both searches; `plainKind` is the other kind that will do.
template <typename Wiring>
std::optional<BiosConnector> Find(BiosReader biosHeader, bool wiring, ConnectorKind plainKind) {
  const BiosReader table = biosHeader.Follow(display_bios_pointer::kConnectorTable);
  if (GroupCount::Get(table.Byte(0).value_or(0)) == 0) return std::nullopt;
  const uint32_t count = EntryCount::Get(table.Byte(kFirstGroup).value_or(0));
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t word = table.Word(kFirstEntry + i * sizeof(uint16_t)).value_or(0);
    const ConnectorKind kind = KindOf(word);
    if (Wiring::Get(word) == wiring && (kind == plainKind || kind == ConnectorKind::kDviIntegrated)) {
      return BiosConnector{kind, entry::DdcLineSet::Get(word), entry::LoadDetection::Get(word)};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<BiosConnector> CrtFindConnectorEntry(BiosReader biosHeader, uint32_t displayType) {
  return Find<entry::SecondDac>(biosHeader, displayType != VOX_DISPLAY_CRT, ConnectorKind::kVga);
}

std::optional<BiosConnector> DfpFindConnectorEntry(BiosReader biosHeader, uint32_t displayType) {
  return Find<entry::ExternalTransmitter>(biosHeader, displayType == VOX_DISPLAY_DFP2, ConnectorKind::kDviDigital);
}

}  // namespace zrv::mini
