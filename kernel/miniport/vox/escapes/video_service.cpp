// The escape functions for video playback software: sharing the overlay, reserving bandwidth for a stream, and lending
// a controller a mode of the video's own.
#include <algorithm>
#include <optional>

#include "common/vox_escape_records.h"
#include "kernel/miniport/vox/bandwidth.h"
#include "kernel/miniport/vox/controller_mode.h"
#include "kernel/miniport/vox/display_adjust.h"
#include "kernel/miniport/vox/escapes/functions.h"
#include "kernel/miniport/vox/escapes/reconfigure.h"
#include "kernel/miniport/vox/messages.h"
#include "kernel/miniport/vox/mode_search.h"

namespace zrv::mini {
namespace {

using enum VoxStatus;

constexpr uint32_t kServiceVersion = 0x10004;

VoxControllerRecord* FirstControllerOfView(const VoxEscapeCall& call) {
  return call.vox.Controllers(call.ViewRecord().controllers).First();
}

// ---- Owning the overlay ----

struct Ownership {
  uint32_t modeCap;
  uint32_t bits;
};

constexpr uint32_t kExclusiveOwner = 0x7;
// By mode, counting from 1.
constexpr Ownership kOwnerships[] = {
    {controller_mode_cap::kOverlayMode1, 0x1},
    {controller_mode_cap::kOverlayMode2, 0x2},
    {controller_mode_cap::kOverlayMode3, kExclusiveOwner},
};

// ---- Bandwidth ----

// Types count from 1.
BandwidthReservation* ReservationOfType(VoxInstance& vox, uint32_t type) {
  return type - 1 < vox.reservations.size() ? &vox.reservations[type - 1] : nullptr;
}

// A controller object that claims the bandwidth operations may still leave a slot empty: the stream then needs
// nothing of what that slot would count.
BandwidthPair BandwidthOfStream(const VoxControllerRecord& controller, const VoxModeRecord& stream) {
  BandwidthPair need{};
  if (!controller.HasCapA(controller_cap_a::kBandwidth)) return need;
  const ControllerObjectInterface& object = *controller.object;
  if (object.ControllerGetModeBandwidth) object.ControllerGetModeBandwidth(controller.data, stream, need[0]);
  if (controller.HasCapA(controller_cap_a::kSecondModeBandwidth) && object.ControllerGetModeBandwidth2) {
    object.ControllerGetModeBandwidth2(controller.data, stream, need[1]);
  }
  return need;
}

// ---- The controller's own services ----

template <uint32_t kCap, ControllerObjectInterface::BiosTableProc ControllerObjectInterface::*kOperation>
VoxStatus GetBiosTable(VoxEscapeCall& call) {
  const VoxControllerRecord* controller = FirstControllerOfView(call);
  if (!controller || !controller->HasCapA(kCap)) return kRefused;
  const std::span<std::byte> room = call.reply.subspan(sizeof(VoxBiosTableReply));
  uint32_t length = 0;
  if (!(controller->object->*kOperation)(controller->data, {reinterpret_cast<uint8_t*>(room.data()), room.size()},
                                         length))
    length = 0;
  call.replySize = call.reply.size();
  return call.Reply(VoxBiosTableReply{call.replySize, length});
}

// ---- Playback modes ----

constexpr uint32_t kTvPlaybackPosition = AdjustmentPosition(VOX_ADJ_KIND_10000);

VoxDisplayRecord* FirstTv(VoxInstance& vox) { return vox.Displays(VoxDisplaysOfTypes(vox, VOX_DISPLAY_TV)).First(); }

// True when that changed anything.
bool SetTvPlayback(VoxInstance& vox, bool on) {
  VoxDisplayRecord* tv = FirstTv(vox);
  if (!tv || std::exchange(tv->AdjustmentValues[kTvPlaybackPosition], on) == int32_t{on}) return false;
  tv->object->DisplaySetKind10000(tv->data, on);
  return true;
}

bool TvCanFollow(VoxInstance& vox, const VoxControllerRecord& controller) {
  const VoxDisplayRecord* tv = FirstTv(vox);
  return !tv || ((controller.displays & tv->Bit()) && tv->HasCap(VOX_ADJ_KIND_10000));
}

std::optional<VoxModeRecord> RequestedMode(const VoxPlaybackMode& request, const VoxModeRecord& current) {
  if (request.flags & VoxPlaybackMode::kKeepMode) return current;
  if ((request.flags | request.width | request.height | request.bitsPerPixel | request.refresh) == 0)
    return std::nullopt;
  const auto either = [](uint32_t given, uint32_t kept) { return given != 0 ? given : kept; };
  return VoxModeRecord{0, either(request.width, current.width), either(request.height, current.height),
                       either(request.bitsPerPixel, current.bitsPerPixel), either(request.refresh, current.refresh)};
}

// The desktop's depth is not ours to change, but user mode may do so when it hears of the need.
void AskForMoreColours(VoxInstance& vox, const VoxViewRecord& view) {
  if (view.mode.bitsPerPixel != kPalettedDepth || vox.state.Has(VoxState::kOverlayInUse)) return;
  vox.state.Set(VoxState::kOverlayInUse);
  VoxQueueMessage(vox, view.index, VoxMessage::kPlaybackNeedsMoreColours);
}

// On success `mode` is the one to run.
VoxStatus VoxTestPlaybackMode(VoxEscapeCall& call, VoxModeRecord& mode) {
  if (call.payload.size() != sizeof(VoxPlaybackMode)) return kInputTooShort;
  const auto request = call.Read<VoxPlaybackMode>();
  const VoxControllerRecord& controller = call.Controller();
  const VoxViewRecord& view = call.ViewRecord();
  if (!controller.flags.Has(ControllerFlag::kAwaitingMode) || !(view.controllers & controller.Bit())) return kRefused;
  if ((request.flags & VoxPlaybackMode::kTvPlayback) && !TvCanFollow(call.vox, controller)) return kFailed;

  const std::optional<VoxModeRecord> wanted = RequestedMode(request, controller.mode);
  if (!wanted || !FitsWithin(*wanted, view.mode)) return kRefused;
  if (wanted->bitsPerPixel != view.mode.bitsPerPixel) {
    AskForMoreColours(call.vox, view);
    return kRefused;
  }
  VoxModeRequests modes{};
  modes[controller.index] = {*wanted, controller.displays};
  if (!VoxFindExactModes(call.vox, modes, controller.Bit())) return kRefused;
  mode = modes[controller.index].mode;
  return controller.flags.Has(ControllerFlag::kPlayback) ? kFailed : kDone;
}

bool ShowDesktopAgain(VoxInstance& vox, VoxControllerRecord& controller) {
  const DesktopPlacement& before = controller.beforePlayback;
  if (controller.flags.Has(ControllerFlag::kTvPlayback)) SetTvPlayback(vox, false);
  controller.flags.Clear({ControllerFlag::kPlayback, ControllerFlag::kTvPlayback});
  controller.flags |= before.flags & Flags{ControllerFlag::kSizeLimited, ControllerFlag::kPlaced};
  controller.source = before.source;
  controller.destination = before.destination;
  return VoxShowOnController(vox, controller, before.mode, controller.displays);
}

}  // namespace

VoxStatus VoxEscOverlayGetVersion(VoxEscapeCall& call) { return call.Reply(VoxValueRecord{.value = kServiceVersion}); }

VoxStatus VoxEscOverlayAcquire(VoxEscapeCall& call) {
  const uint32_t mode = call.Read<VoxOverlayAcquireRequest>().mode;
  if (mode - 1 >= std::size(kOwnerships)) return kRefused;
  const auto [modeCap, bits] = kOwnerships[mode - 1];
  if (!call.vox.controllers[0].HasModeCap(modeCap)) return kNotSupported;
  if (call.vox.overlayOwners & bits) return kRefused;
  call.vox.overlayOwners |= bits;
  return call.Reply(VoxValueRecord{.value = bits});
}

VoxStatus VoxEscOverlayReserveBandwidth(VoxEscapeCall& call) {
  const auto request = call.Read<VoxBandwidthRequest>();
  const uint32_t refresh = request.stream[0];
  const uint32_t width = request.stream[1];
  const uint32_t type = request.type;
  BandwidthReservation* reservation = ReservationOfType(call.vox, type);
  const VoxControllerRecord* controller = FirstControllerOfView(call);
  if (!reservation || reservation->inUse || !controller) return kRefused;

  const BandwidthPair need = BandwidthOfStream(*controller, {.width = width, .refresh = refresh});
  auto& available = controller->object->BandwidthLimit;
  if (call.vox.checkBandwidth && (need[0] > available[0] || need[1] > available[1])) return kNotFound;
  *reservation = {.inUse = true,
                  .request = request.stream,
                  .bandwidth = {VoxTakeBandwidth(available[0], need[0]), VoxTakeBandwidth(available[1], need[1])}};
  return call.Reply(VoxValueRecord{.value = type});
}

VoxStatus VoxEscOverlayRelease(VoxEscapeCall& call) {
  const uint32_t bits = call.header.index;
  uint32_t& owners = call.vox.overlayOwners;
  const bool granted = std::ranges::count(kOwnerships, bits, &Ownership::bits) != 0 && HasAllBits(owners, bits);
  if (!granted || (owners == kExclusiveOwner && bits != kExclusiveOwner)) return kRefused;
  owners &= ~bits;
  return kDone;
}

VoxStatus VoxEscOverlayFreeBandwidth(VoxEscapeCall& call) {
  BandwidthReservation* reservation = ReservationOfType(call.vox, call.header.index);
  if (!reservation || !reservation->inUse) return kRefused;
  auto& available = call.vox.controllers[0].object->BandwidthLimit;
  for (size_t i = 0; i < available.size(); ++i) available[i] += reservation->bandwidth[i];
  *reservation = {};
  return kDone;
}

VoxStatus VoxEscOverlayGetOwner(VoxEscapeCall& call) {
  return call.Reply(VoxOverlayOwnerReply{sizeof(VoxOverlayOwnerReply), call.vox.adapter.DeviceId});
}

VoxStatus VoxEscOverlayGetBiosTable(VoxEscapeCall& call) {
  return GetBiosTable<controller_cap_a::kBiosTable, &ControllerObjectInterface::ControllerGetBiosTable>(call);
}

VoxStatus VoxEscOverlayGetBiosTable2(VoxEscapeCall& call) {
  return GetBiosTable<controller_cap_a::kBiosTable2, &ControllerObjectInterface::ControllerGetBiosTable2>(call);
}

VoxStatus VoxEscOverlaySetOptions(VoxEscapeCall& call) {
  using Request = VoxOverlayOptionsRequest;
  const uint32_t flags = call.Read<Request>().flags;
  call.vox.checkBandwidth = flags & Request::kCheckBandwidth;
  call.vox.checkHorizontalTime = flags & Request::kCheckHorizontalTime;
  return kDone;
}

VoxStatus VoxEscOverlayEnable(VoxEscapeCall& call) {
  const VoxControllerRecord& controller = call.Controller();
  const uint32_t flags = call.Read<VoxOverlayEnableRequest>().flags & (crc_flag::kStart | crc_flag::kRead);
  if (flags == 0) return kRefused;
  if (!controller.HasCapA(controller_cap_a::kCrc)) return kNotSupported;
  return call.Reply(
      VoxValueRecord{.value = controller.object->ControllerGetCrc(controller.data, controller.index, flags)});
}

VoxStatus VoxEscOverlayGetModeInfo(VoxEscapeCall& call) {
  const VoxControllerRecord& controller = call.Controller();
  const ControllerObjectInterface& object = *controller.object;
  if (controller.displays == 0) return kRefused;
  FixedPoint need;
  ControllerTiming timing;
  if (controller.HasCapA(controller_cap_a::kBandwidth) && controller.HasCapB(controller_cap_b::kBandwidthLimit) &&
      object.ControllerGetBandwidthTiming(controller.data, controller.index, &controller.mode, timing)) {
    object.ControllerGetBandwidthLimit(controller.data, controller.mode, &timing, need);
  }
  const auto words = [](const FixedPoint& figure) { return std::array{figure.integer, figure.fraction}; };
  call.replySize = call.reply.size();
  return call.Reply(VoxOverlayModeInfoReply{.size = sizeof(VoxOverlayModeInfoReply),
                                            .bandwidthLimit = words(object.BandwidthLimit[0]),
                                            .bandwidthNeeded = words(need),
                                            .mode = controller.mode,
                                            .displayTypes = controller.DisplayTypes()});
}

VoxStatus VoxEscOverlaySetDisplayOffset(VoxEscapeCall& call) {
  const VoxControllerRecord& controller = call.Controller();
  if (!controller.HasCapA(controller_cap_a::kAccessRegister)) return kNotSupported;
  const auto request = call.Read<VoxRegisterAccessRequest>();
  const std::optional<uint32_t> value = controller.object->ControllerAccessRegister(
      controller.data, request.flags,
      {request.index, request.mask, request.value, request.shift, request.readBackIndex});
  return value ? call.Reply(VoxValueRecord{.value = *value}) : kRefused;
}

VoxStatus VoxEscOverlayTestControllerMode(VoxEscapeCall& call) {
  VoxModeRecord mode;
  return VoxTestPlaybackMode(call, mode);
}

VoxStatus VoxSetPlaybackMode(VoxEscapeCall& call) {
  const ScopedVoxState keepPowerLevel(call.vox, VoxState::kDetecting);
  VoxModeRecord mode;
  if (const VoxStatus status = VoxTestPlaybackMode(call, mode); status != kDone) return status;

  VoxControllerRecord& controller = call.Controller();
  controller.beforePlayback = {controller.mode, controller.flags, controller.source, controller.destination};
  VoxReleaseController(controller);
  controller.source = controller.destination = {};
  controller.flags.Set(ControllerFlag::kPlayback);
  if (!VoxShowOnController(call.vox, controller, mode, controller.displays)) {
    ShowDesktopAgain(call.vox, controller);
    return kFailed;
  }
  const bool tvAsked = call.Read<VoxPlaybackMode>().flags & VoxPlaybackMode::kTvPlayback;
  controller.flags.Set(ControllerFlag::kTvPlayback, tvAsked && SetTvPlayback(call.vox, true));
  return kDone;
}

VoxStatus VoxRestorePlaybackMode(VoxEscapeCall& call) {
  if (!call.payload.empty()) return kInputTooShort;
  VoxControllerRecord& controller = call.Controller();
  if (!controller.flags.Has(ControllerFlag::kPlayback) || controller.beforePlayback.mode.width == 0) return kFailed;
  const bool done = ShowDesktopAgain(call.vox, controller);
  controller.beforePlayback = {};
  return done ? kDone : kFailed;
}

}  // namespace zrv::mini
