// The display driver turns the desktop; the miniport keeps the setting and tells a listener of changes.
#include <algorithm>
#include <array>

#include "common/boards.h"
#include "kernel/miniport/core/events.h"
#include "kernel/miniport/core/registry.h"
#include "kernel/miniport/core/view_pair.h"
#include "kernel/miniport/ioctl/request.h"
#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {
namespace {

// Four decimal digits, the most significant in the high half of the first byte.
struct PackedDecimal {
  std::array<uint8_t, 2> bytes;

  uint32_t Value() const {
    uint32_t value = 0;
    for (uint8_t pair : bytes) value = value * 100 + pair / 16 * 10 + pair % 16;
    return value;
  }
};

struct ListedSize {
  PackedDecimal width;
  PackedDecimal height;
};

bool IsListedAsUnsupported(MiniportDeviceExtension& ext, const RotationQuery& mode) {
  std::array<ListedSize, 64> list;
  const uint32_t length = MpReadDeviceValue(ext, u"NotSupportedRotationModes", list.data(), sizeof list).value_or(0);
  return std::ranges::any_of(std::span(list).first(length / sizeof(ListedSize)), [&](const ListedSize& size) {
    return size.width.Value() == mode.width && size.height.Value() == mode.height;
  });
}

RotationSupport SupportFor(MiniportDeviceExtension& ext, const RotationQuery& mode) {
  if (BoardHas(ext.DeviceId, kBoardNoRotation) || ext.Disabled(feature::DisablePortrait))
    return RotationSupport::kNever;
  if (IsListedAsUnsupported(ext, mode)) return RotationSupport::kNotInThisMode;
  return VoxIsOverlayAllocated(ext.Vox(), ext.ViewIndex) ? RotationSupport::kNotWithOverlay
                                                         : RotationSupport::kSupported;
}

VP_STATUS GetSupportedRotations(MiniportDeviceExtension& ext, Request request) {
  return request.Reply(RotationQueryReply{.support = SupportFor(ext, request.Input<RotationQuery>())});
}

VP_STATUS GetRotation(MiniportDeviceExtension& ext, Request request) { return request.Reply(ext.Rotation); }

// Chooses the angle for the next mode; anything that is not one takes the choice back.
VP_STATUS SetRotationState(MiniportDeviceExtension& ext, Request request) {
  const uint32_t angle = request.Input<RotationRequest>().angle;
  ext.RotationAngle = angle < kRotationCount ? angle : ext.Rotation;
  return NO_ERROR;
}

VP_STATUS RegisterRotationEvent(MiniportDeviceExtension& ext, Request request) {
  return SuccessOr(MpReferenceEvent(request.Input<void*>(), ext.Primary().RotationEvent));
}

VP_STATUS SignalRotationEvent(MiniportDeviceExtension& ext, Request) {
  MpSetEvent(ext, ext.Primary().RotationEvent);
  return NO_ERROR;
}

VP_STATUS SetRotationAngle(MiniportDeviceExtension& ext, Request request) {
  const auto [angle, store] = request.Input<RotationRequest>();
  if (angle >= kRotationCount) return ERROR_INVALID_PARAMETER;
  ext.Rotation = ext.RotationAngle = angle;
  if (store) MpWriteDeviceDword(ext, u"RotationAngle", angle);

  SharedState& shared = *ext.SharedState;
  shared.rotationsDiffer = ext.Peer && shared.flags.Has(SharedFlag::kPairConfigured) && ext.Peer->Rotation != angle;
  MpUpdateSharedRotationFlag(ext);
  return SignalRotationEvent(ext, request);
}

VP_STATUS SetTrackRotation(MiniportDeviceExtension& ext, Request request) {
  ext.TrackRotation = request.Input();
  MpWriteDeviceDword(ext, u"TrackRotation", ext.TrackRotation);
  MpUpdateSharedRotationFlag(ext);
  return SignalRotationEvent(ext, request);
}

constexpr RequestRow kRows[] = {
    {IOCTL_ZRV_GET_SUPPORTED_ROTATIONS, GetSupportedRotations, kAtLeast<RotationQuery>, kAtLeast<RotationQueryReply>},
    {IOCTL_ZRV_GET_ROTATION, GetRotation, kAnyLength, kAtLeast<uint32_t>},
    {IOCTL_ZRV_SET_ROTATION_STATE, SetRotationState, kAtLeast<RotationRequest>},
    {IOCTL_ZRV_SET_ROTATION_ANGLE, SetRotationAngle, kAtLeast<RotationRequest>},
    {IOCTL_ZRV_SET_TRACK_ROTATION, SetTrackRotation, kAtLeast<uint32_t>},
    {IOCTL_ZRV_REGISTER_ROTATION_EVENT, RegisterRotationEvent, kAtLeast<void*>},
    {IOCTL_ZRV_SIGNAL_ROTATION_EVENT, SignalRotationEvent},
};

}  // namespace

std::span<const RequestRow> RotationRequests() { return kRows; }

}  // namespace zrv::mini
