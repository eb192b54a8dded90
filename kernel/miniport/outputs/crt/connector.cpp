// An analogue output's connector, and making its monitor ready to answer on the DDC lines.
#include <algorithm>
#include <utility>

#include "kernel/miniport/outputs/connector_table.h"
#include "kernel/miniport/outputs/crt/component_video.h"
#include "kernel/miniport/outputs/crt/crt_object.h"

namespace zrv::mini {
namespace {

constexpr uint32_t kDviLineSet = 2;
constexpr uint32_t kVgaLineSet = 3;

// RouteSyncToDac saves these and CrtDdcPostQuery writes them back in the same order. Their number
// must match DdcSyncBackup::routing.
constexpr std::array kRoutingRegisters{dac_routing::kRegister, second_dac_source::kRegister,
                                       crtc_ext_control::kRegister, kSecondCrtc.control};

// The control register comes last, so WriteAll has the timing in place before it writes the enable
// bit. The wake values and DdcSyncBackup::Controller::registers rely on this order.
constexpr std::array<ChipRegister, 5> ControllerRegisters(const CrtcRegisters& crtc) {
  return {crtc.hTotalDisplay, crtc.hSync, crtc.vTotalDisplay, crtc.vSync, crtc.control};
}

// The timing that a monitor is woken with for its DDC lines, 1024 x 768: horizontal total and display, horizontal
// sync, vertical total and display, vertical sync.
struct WakeTiming {
  uint32_t hTotalDisplay;
  uint32_t hSync;
  uint32_t vTotalDisplay;
  uint32_t vSync;
};
// Totals and displayed sizes are stored less one, the horizontal ones in units of eight pixels:
// 0x7F + 1 = 128 units are 1024 pixels, and 0x2FF + 1 = 768 lines.
constexpr WakeTiming kWakeTiming{0x007F00A7, 0x00910418, 0x02FF0325, 0x00860302};

// With these cleared the controller runs straight from the crystal.
constexpr uint32_t kClockDividerBits = pixel_pll_dividers::PostCode::kMask | 1;

template <size_t Count>
std::array<uint32_t, Count> ReadAll(const ChipAccess& chip, const std::array<ChipRegister, Count>& regs) {
  std::array<uint32_t, Count> values;
  std::ranges::transform(regs, values.begin(), [&chip](ChipRegister reg) { return chip.Read(reg); });
  return values;
}

template <size_t Count>
void WriteAll(const ChipAccess& chip, const std::array<ChipRegister, Count>& regs,
              const std::array<uint32_t, Count>& values) {
  for (size_t i = 0; i < Count; ++i) chip.Write(regs[i], values[i]);
}

// Tells whether the output already runs, in which case the query needs no register changed. Types
// other than the two CRTs, such as component video, give false and go on to detection.
bool HasSyncAlready(const CrtObjectData& crt) {
  if (crt.type == VOX_DISPLAY_CRT2) return crt.AnySet(kSecondCrtc.control, crtc_control::kSecondDacOn);
  if (crt.type != VOX_DISPLAY_CRT) return false;
  if (crt.twoControllers) return crt.AnySet(crtc_ext_control::kRegister, crtc_ext_control::kDacOn);
  return crt.IsControllerOn(0) && !crt.AnySet(primary_dac::kRegister, primary_dac::kPowerDown);
}

void StartIdleController(CrtObjectData& crt) {
  using namespace crtc_control;
  constexpr uint32_t kSixteenBitPixels = PixelFormat::Encode(4);
  const CrtcRegisters& crtc = Crtc(crt.controller);
  const bool first = crt.controller == 0;
  // The backup must be complete before the first write below, since RestoreController has no other
  // source for the old values.
  crt.ddcBackup.controller = {crt.controller, ReadAll(crt, ControllerRegisters(crtc)), crt.Read(clock_window::kIndex),
                              crt.Read(crtc.pllDividers), crt.Read(crtc.clockSource)};

  if (first) crt.Write(clock_window::kIndex, clock_window::kDividerSet3);
  crt.ClearBits(crtc.pllDividers, kClockDividerBits);
  // The control register is rebuilt from scratch. On the second controller it also holds the
  // second DAC's on bit, which is carried over so that waking the controller does not switch that
  // DAC.
  const uint32_t control =
      kEnable | kSixteenBitPixels | (first ? kExtendedDisplay : crt.Read(crtc.control) & kSecondDacOn);
  WriteAll(crt, ControllerRegisters(crtc),
           {kWakeTiming.hTotalDisplay, kWakeTiming.hSync, kWakeTiming.vTotalDisplay, kWakeTiming.vSync, control});
  crt.ClearBits(crtc.clockSource, pixel_clock_source::Select::kMask);
}

void RestoreController(const CrtObjectData& crt, const DdcSyncBackup::Controller& saved) {
  const CrtcRegisters& crtc = Crtc(saved.index);
  WriteAll(crt, ControllerRegisters(crtc), saved.registers);
  // Only the first controller's wake-up changed the clock index, so only then is it put back.
  if (saved.index == 0) crt.Write(clock_window::kIndex, saved.clockIndex);
  // Just the bits that StartIdleController cleared are restored; the rest of the register keeps
  // its present value.
  crt.Modify(crtc.pllDividers, kClockDividerBits, saved.pllDividers & kClockDividerBits);
  crt.WriteField<pixel_clock_source::Select>(crtc.clockSource, pixel_clock_source::Select::Get(saved.clockSource));
}

// All four registers are saved whatever the type, although each branch changes only some of them.
// The restore can then write the full set without knowing the type.
void RouteSyncToDac(CrtObjectData& crt) {
  crt.ddcBackup.routing = ReadAll(crt, kRoutingRegisters);
  if (crt.type == VOX_DISPLAY_CRT) {
    using namespace crtc_ext_control;
    crt.AssignBits(dac_routing::kRegister, dac_routing::kPrimaryFromSecondCrtc, crt.controller == 1);
    crt.Modify(kRegister, kDisplayOff | kDacBlank, kDacOn);
  } else if (crt.type == VOX_DISPLAY_CRT2) {
    using namespace crtc_control;
    crt.SetBits(dac_routing::kRegister, dac_routing::kSecondDacIsCrt);
    crt.AssignBits(second_dac_source::kRegister, second_dac_source::kFirstCrtc, crt.controller == 0);
    crt.Modify(kSecondCrtc.control, kSecondDacBlank | kSecondDisplayOff, kSecondDacOn);
  }
}

// A DDC1 monitor clocks its data out with the vertical sync. False when there is no monitor to give it to.
bool ProvideSync(CrtObjectData& crt) {
  // The test comes before anything is touched, so a running TV encoder on the second DAC ends the
  // query with the registers as they were.
  if (crt.type == VOX_DISPLAY_CRT2 && crt.AnySet(tv_master::kRegister, tv_master::kEncoderOn)) return false;
  if (HasSyncAlready(crt)) return true;
  if (!CrtDetect(crt)) return false;
  // A controller that already runs keeps its timing, and only an idle one is woken. This must
  // precede the routing, whose backup then holds the woken state; CrtDdcPostQuery undoes the two
  // in reverse.
  if (!crt.IsControllerOn(crt.controller)) StartIdleController(crt);
  if (crt.twoControllers) RouteSyncToDac(crt);
  return true;
}

}  // namespace

// Returns true only for index 0 without a connector table, the case in which index 1 still offers
// another line set. With a table the index is ignored, and without one an index above 1 leaves the
// selection alone.
bool CrtSetConnector(CrtObjectData& crt, uint32_t index) {
  const bool component = crt.type == VOX_DISPLAY_CV;
  if (component || crt.Has(CrtCap::kConnectorTable)) {
    // The component dongle plugs into the monitor connector of the DAC that it shares.
    const auto connector =
        CrtFindConnectorEntry(crt.biosHeader, component ? crt.sharedTypes & ~VOX_DISPLAY_TV : crt.type);
    // An output without an entry in the table falls back to the VGA lines.
    crt.ddc.Select(connector ? connector->ddcLineSet : kVgaLineSet);
    return false;
  }
  // Without a table, the monitor may be on either connector.
  if (index <= 1) crt.ddc.Select(index == 0 ? kDviLineSet : kVgaLineSet);
  return index == 0;
}

void CrtGetConnectorInfo(const CrtObjectData& crt, ConnectorRecord& connector) {
  // Assigning a fresh record resets the other fields, so kind keeps its default when no entry is
  // found.
  connector = {.signalClass = SignalClass::kAnalog};
  if (crt.type == VOX_DISPLAY_CV) {
    connector.kind = CvConnectorKind(crt);
  } else if (const auto entry = CrtFindConnectorEntry(crt.biosHeader, crt.type)) {
    connector.kind = entry->kind;
  }
}

// What ProvideSync changed stays in force until CrtDdcPostQuery.
bool CrtDdcPreQuery(CrtObjectData& crt) {
  if (crt.Has(CrtRule::kDdc1Support) && !ProvideSync(crt)) return false;
  return DdcPreQuery(crt);
}

void CrtDdcPostQuery(CrtObjectData& crt, bool) {
  // Emptying the stored backup makes a second call, or one after a query that changed nothing, do
  // nothing.
  const DdcSyncBackup backup = std::exchange(crt.ddcBackup, {});
  // For a woken second controller the routing backup holds its enabled control value. The
  // controller's own backup must therefore be written after it, or the controller would stay on.
  if (backup.routing) WriteAll(crt, kRoutingRegisters, *backup.routing);
  if (backup.controller) RestoreController(crt, *backup.controller);
}

}  // namespace zrv::mini
