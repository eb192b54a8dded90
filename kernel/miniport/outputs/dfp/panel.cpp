// What is known of the panel on a transmitter: its EDID, its connector, its clock limit and its colour depth.
#include <algorithm>
#include <array>

#include "kernel/miniport/jqh/timing_tables.h"
#include "kernel/miniport/outputs/connector_table.h"
#include "kernel/miniport/outputs/dfp/dfp_object.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kDefaultLineSet = 2;
constexpr int32_t kMaxFrameModulation = 2;

namespace edid1 {
constexpr std::array<uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t kMajorVersion = 18;
constexpr size_t kMinorVersion = 19;
constexpr uint32_t kBlockSize = 128;
constexpr uint32_t kVersion11 = 0x0101;
}  // namespace edid1

namespace edid2 {
constexpr uint8_t kFirstByte = 0x20;
constexpr uint32_t kVersion = 0x0200;
constexpr size_t kColorDepth = 75;
using BitsPerChannel = BitField<3, 0>;
}  // namespace edid2

bool HasEdid1Header(const EdidBuffer& edid) {
  return std::ranges::equal(std::span(edid.data).first<edid1::kHeader.size()>(), edid1::kHeader);
}

uint32_t Edid1Version(const EdidBuffer& edid) {
  return uint32_t{edid.data[edid1::kMajorVersion]} << 8 | edid.data[edid1::kMinorVersion];
}

bool ReadRegistryEdid(const DfpObjectData& dfp, EdidBuffer& edid) {
  auto length = static_cast<uint32_t>(edid.data.size());
  if (!MpReadRegistryValue(*dfp.service, "DFPOption_EmulatedEdid", edid.data.data(), length) || !HasEdid1Header(edid)) {
    edid.version = 0;
    return false;
  }
  edid.version = Edid1Version(edid);
  edid.size = edid.version == edid1::kVersion11 ? edid1::kBlockSize : length;
  return true;
}

void ReadBiosEdid(const DfpObjectData& dfp, EdidBuffer& edid) {
  edid = {};
  // A short block may be the last thing in the image.
  if (!dfp.biosEdid.Read(0, std::span(edid.data).first(std::min<size_t>(edid.data.size(), dfp.biosEdid.remaining()))))
    return;
  if (HasEdid1Header(edid)) {
    edid.size = edid1::kBlockSize;
    edid.version = Edid1Version(edid);
  } else if (edid.data[0] == edid2::kFirstByte) {
    edid.size = static_cast<uint32_t>(edid.data.size());
    edid.version = edid2::kVersion;
  }
}

bool CanCarry(const DfpObjectData& dfp, const ControllerTiming* timing) {
  return dfp.maxPixelClock == 0 || timing == nullptr || timing->pixelClock <= dfp.maxPixelClock;
}

// Frame modulation makes up for missing bits, so a full-colour panel has none.
bool IsFullColor(const DfpObjectData& dfp) { return dfp.AnySet(dfp.Control(), transmitter::kFullColor); }

}  // namespace

bool DfpDetect(const DfpObjectData& dfp) { return dfp.HasOwnEdid(); }

bool DfpIsHotPluggable(const DfpObjectData& dfp) {
  return dfp.IsInternal() ? DfpArmHotPlug(dfp) : dfp.AnySet(transmitter::kExternal, transmitter::kPanelSensed);
}

bool DfpReadEdid(const DfpObjectData& dfp, EdidBuffer& edid) {
  if (!dfp.biosEdid) return ReadRegistryEdid(dfp, edid);
  ReadBiosEdid(dfp, edid);
  return true;
}

void DfpInitializeDevice(const DfpObjectData& dfp, const EdidBuffer& edid) {
  using namespace transmitter;
  const bool sixBits =
      edid.data[0] == edid2::kFirstByte && edid2::BitsPerChannel::Get(edid.data[edid2::kColorDepth]) == 6;
  dfp.Modify(dfp.Control(), kFullColor | FrameModulation::kMask, sixBits ? 0 : kFullColor);
}

bool DfpIsModeSupported(const DfpObjectData& dfp, const VoxModeRecord& mode) {
  const ControllerTimingRow* row = JqhFindBuiltInTiming(mode);
  return CanCarry(dfp, row != nullptr ? &row->timing : nullptr);
}

bool DfpIsModeSupportedEx(const DfpObjectData& dfp, const VoxModeRecord&, const ControllerTiming* timing) {
  return CanCarry(dfp, timing);
}

void DfpGetFrameModulationRange(const DfpObjectData& dfp, AdjustmentRange& range) {
  range = IsFullColor(dfp) ? AdjustmentRange{} : AdjustmentRange{0, 0, kMaxFrameModulation, 1};
}

void DfpSetFrameModulation(DfpObjectData& dfp, int32_t value) {
  dfp.frameModulation = IsFullColor(dfp) ? 0 : value;
  dfp.WriteField<transmitter::FrameModulation>(dfp.Control(), dfp.frameModulation);
}

bool DfpSetConnector(DfpObjectData& dfp, uint32_t) {
  const auto connector =
      dfp.Has(DfpTrait::kSingleController) ? std::nullopt : DfpFindConnectorEntry(dfp.biosHeader, dfp.type);
  dfp.ddc.Select(connector ? connector->ddcLineSet : kDefaultLineSet);
  return false;
}

void DfpGetConnectorInfo(const DfpObjectData& dfp, ConnectorRecord& connector) {
  connector = {.signalClass = SignalClass::kDigital};
  if (const auto entry = DfpFindConnectorEntry(dfp.biosHeader, dfp.type)) connector.kind = entry->kind;
}

void DfpDdcPostQuery(const DfpObjectData& dfp, bool success) {
  if (success) DfpArmHotPlug(dfp);
}

}  // namespace zrv::mini
