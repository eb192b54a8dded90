// The escape functions about one controller: what it can do, its modes, timing, gamma and overlay colours.
#include <bit>

#include "common/vox_escape_records.h"
#include "kernel/miniport/vox/escapes/functions.h"
#include "kernel/miniport/vox/gamma.h"
#include "kernel/miniport/vox/overlay_adjust.h"

namespace zrv::mini {
namespace {

using enum VoxStatus;

constexpr Flags<ViewFlag> kStoreGamma{ViewFlag::kStoreRedGamma, ViewFlag::kStoreGreenGamma, ViewFlag::kStoreBlueGamma};

// While a controller follows a TV's timing, only displays that can take that timing may join it.
uint32_t UsableDisplays(const VoxInstance& vox, const VoxControllerRecord& controller) {
  const bool followsTv = controller.Active() && (controller.DisplayTypes() & (VOX_DISPLAY_TV | VOX_DISPLAY_CV));
  uint32_t usable = 0;
  for (const VoxDisplayRecord& display : vox.Displays()) {
    if (!followsTv || display.HasCap(VOX_DISPLAY_CAP_SHARES_TV_TIMING)) usable |= display.Bit();
  }
  return usable;
}

// The row, counting from 0, among those that the controller can show on all of `displays` and that `matches`.
template <std::predicate<const VoxModeRecord&> Matches>
const VoxModeRecord* FindMode(const VoxEscapeCall& call, uint32_t number, uint32_t displays, Matches matches) {
  const VoxControllerRecord& controller = call.Controller();
  for (const VoxModeEntry& row : call.vox.Modes()) {
    const bool shown = (row.controllers & controller.Bit()) && HasAllBits(row.displays[controller.index], displays);
    if (shown && matches(row.mode) && number-- == 0) return &row.mode;
  }
  return nullptr;
}

OverlayAdjustKind OverlayKindOf(const VoxEscapeCall& call) {
  return OverlayAdjustKind{call.Read<VoxAdjustmentRequest>().kind};
}

VoxAdjustmentRange ToRecord(const AdjustmentRange& range) { return std::bit_cast<VoxAdjustmentRange>(range); }

}  // namespace

// User mode numbers three of the capabilities in another order.
VoxStatus VoxEscGetControllerDisplayTypes(VoxEscapeCall& call) {
  constexpr uint32_t kSameInBoth = 0x18F;
  constexpr std::pair<uint32_t, uint32_t> kMoved[] = {{0x10, 0x40}, {0x20, 0x10}, {0x40, 0x20}};
  const uint32_t caps = call.Controller().object->ModeCaps[call.header.index];
  uint32_t reported = caps & kSameInBoth;
  for (const auto& [own, outside] : kMoved) SetBits(reported, outside, caps & own);
  return call.Reply(VoxControllerDisplayTypesReply{sizeof(VoxControllerDisplayTypesReply), reported});
}

VoxStatus VoxEscGetControllerCaps(VoxEscapeCall& call) {
  constexpr uint32_t kHertzPerKilohertz = 1000;
  const VoxControllerRecord& controller = call.Controller();
  ControllerDisplayStart start{};
  controller.object->ControllerGetDisplayStart(controller.data, controller.index, start);
  AdjustmentRange brightness{};
  VoxGetOverlayAdjustmentRange(call.vox, controller, OverlayAdjustKind::kBrightness, brightness);
  const auto rangeIf = [&](bool offered, ControllerAdjustKind kind) {
    return offered ? ToRecord(controller.adjustRanges[kind]) : VoxAdjustmentRange{};
  };

  return call.Reply(VoxControllerCapsReply{
      .size = sizeof(VoxControllerCapsReply),
      .usableDisplays = UsableDisplays(call.vox, controller),
      .lineRate = start.lineProduct / kHertzPerKilohertz,
      .expansion = rangeIf(controller.OffersExpansion(), kExpansionKind),
      .overlayBrightness = ToRecord(brightness),
      .cursorBlink = rangeIf(controller.HasCapA(controller_cap_a::kCursorBlink), kCursorBlinkKind),
      .viewWidth = controller.viewWidth,
      .viewHeight = controller.viewHeight,
  });
}

VoxStatus VoxEscGetControllerTiming(VoxEscapeCall& call) {
  const VoxControllerRecord& controller = call.Controller();
  if (!controller.HasCapA(controller_cap_a::kCrtcTimings)) return kNotSupported;
  ControllerCrtcState raster{};
  controller.object->ControllerGetCrtcTimings(controller.data, controller.index, raster);
  return call.Reply(VoxControllerTimingReply{.size = sizeof(VoxControllerTimingReply),
                                             .hTotal = raster.hTotal,
                                             .hDisplay = raster.hDisplay,
                                             .vTotal = raster.vTotal,
                                             .vDisplay = raster.vDisplay,
                                             .pixelClock = raster.pixelClock});
}

// No controller object has a query of its own.
VoxStatus VoxEscControllerQuery(VoxEscapeCall&) { return kNotSupported; }

// ---- Modes ----

// Lists the refresh rates of one size and depth.
VoxStatus VoxEscFindMode(VoxEscapeCall& call) {
  const auto query = call.Read<VoxFindModeRequest>();
  VoxModeRecord wanted = call.Controller().mode;
  if (query.width != 0 && query.height != 0) wanted = {0, query.width, query.height, wanted.bitsPerPixel};
  if (query.bitsPerPixel != 0) wanted.bitsPerPixel = query.bitsPerPixel;

  const VoxModeRecord* found = FindMode(call, query.number, query.displays, [&](const VoxModeRecord& mode) {
    return SameSize(mode, wanted) && mode.bitsPerPixel == wanted.bitsPerPixel;
  });
  return found ? call.Reply(VoxValueRecord{.value = found->refresh}) : kNotFound;
}

VoxStatus VoxEscEnumControllerMode(VoxEscapeCall& call) {
  const auto [number, displays] = call.Read<VoxEnumControllerModeRequest>();
  const uint32_t depth = displays != 0 ? call.Controller().mode.bitsPerPixel : kPalettedDepth;
  const VoxModeRecord* found = FindMode(call, number, displays, [&](const VoxModeRecord& mode) {
    return mode.bitsPerPixel == depth && (displays == 0 || !(mode.flags & mode_flag::kOtherAspect));
  });
  if (!found) return kNotFound;
  return call.Reply(
      VoxModeAnswer{sizeof(VoxModeAnswer), call.header.index, found->width, found->height, found->refresh});
}

// ---- Gamma, which belongs to the view ----

VoxStatus VoxEscGetControllerGamma(VoxEscapeCall& call) {
  GammaRamp8 ramp{};
  VoxGetGammaRamp8(call.vox, call.View(), ramp);
  return call.Reply(
      VoxGammaRecord8{.size = sizeof(VoxGammaRecord8), .ramp = std::bit_cast<decltype(VoxGammaRecord8::ramp)>(ramp)});
}

VoxStatus VoxEscGetControllerGamma16(VoxEscapeCall& call) {
  GammaRamp16 table{};
  VoxGetGammaTable16(call.vox, call.View(), table);
  return call.Reply(VoxGammaRecord16{.size = sizeof(VoxGammaRecord16),
                                     .ramp = std::bit_cast<decltype(VoxGammaRecord16::ramp)>(table)});
}

VoxStatus VoxEscSetControllerGamma(VoxEscapeCall& call) {
  call.ViewRecord().flags.Set(kStoreGamma);
  VoxLoadGammaRamp8(call.vox, call.View(), std::bit_cast<GammaRamp8>(call.Read<VoxGammaRecord8>().ramp));
  return kDone;
}

VoxStatus VoxEscSetControllerGamma16(VoxEscapeCall& call) {
  call.ViewRecord().flags.Set(kStoreGamma);
  VoxLoadGammaTable(call.vox, call.View(), std::bit_cast<GammaRamp16>(call.Read<VoxGammaRecord16>().ramp));
  return kDone;
}

// ---- The overlay's colours ----

VoxStatus VoxEscGetViewPowerInfo(VoxEscapeCall& call) {
  return call.Reply(VoxGetOverlayAdjustmentInfo(call.vox, call.View()));
}

VoxStatus VoxEscGetOverlayAdjustmentRange(VoxEscapeCall& call) {
  AdjustmentRange range{};
  const VoxStatus status = VoxGetOverlayAdjustmentRange(call.vox, call.Controller(), OverlayKindOf(call), range);
  if (status != kDone) return status;
  return call.Reply(VoxAdjustmentRangeReply{sizeof(VoxAdjustmentRangeReply), ToRecord(range)});
}

VoxStatus VoxEscGetOverlayAdjustment(VoxEscapeCall& call) {
  int32_t value = 0;
  const VoxStatus status = VoxGetOverlayAdjustment(call.vox, call.Controller(), OverlayKindOf(call), value);
  return status == kDone ? call.Reply(VoxValueRecord{.value = static_cast<uint32_t>(value)}) : status;
}

VoxStatus VoxEscSetOverlayAdjustment(VoxEscapeCall& call) {
  return VoxSetOverlayAdjustment(call.vox, call.Controller(), OverlayKindOf(call),
                                 call.Read<VoxAdjustmentRequest>().value);
}

}  // namespace zrv::mini
