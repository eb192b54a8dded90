#include "kernel/display/escapes/vox_packets.h"

#include <array>

#include "common/ioctl_codes.h"
#include "common/vox_escapes.h"
#include "common/vox_status.h"

namespace zrv::disp {
namespace {

constexpr size_t kMaxPacketBytes = 4096;

// The miniport keeps this address for good, so it is not a device's.
std::array<std::byte, kMaxPacketBytes> escapeBuffer;

VoxStatus Send(const Call& call, EscapePacketHeader header, std::span<std::byte> reply) {
  EngineArray<std::byte> packet;
  if (call.input.size() > kMaxPacketBytes - sizeof header) return VoxStatus::kRefused;
  if (!packet.Reset(sizeof header + call.input.size())) return VoxStatus::kFailed;

  header.flags = call.device.record.ViewIndex;
  StoreUnaligned(packet.Elements().data(), header);
  std::ranges::copy(call.input, packet.Elements().begin() + sizeof header);
  return VoxStatusOf(call.device.miniport.Control(IOCTL_ZRV_VOX_ESCAPE, packet.Elements(), reply));
}

// Its senders want no reply, but the driver needs one: it names the controllers that now show the view.
VoxStatus SetControllerConfig(const Call& call, const EscapePacketHeader& header) {
  struct {
    uint32_t size;
    uint32_t controllers;
  } reply{};
  const VoxStatus status = Send(call, header, std::as_writable_bytes(std::span(&reply, 1)));
  if (status == VoxStatus::kDone) {
    if (reply.controllers != 0) call.device.GetView().controllers = reply.controllers;
    call.adapter.NoteSurfaceChange();
  }
  return status;
}

}  // namespace

bool DdRegisterEscapeBuffer(Miniport miniport) {
  return miniport.Send(IOCTL_ZRV_SET_ESCAPE_BUFFER, static_cast<void*>(escapeBuffer.data()));
}

bool DdIsVoxPacket(uint32_t function) { return IsVoxEscape(function); }

int DdPassVoxPacket(const Call& call, EscapePacketHeader header) {
  const bool reconfigures = header.function == VOX_ESC_SET_CONTROLLER_CONFIG;
  return static_cast<int>(reconfigures ? SetControllerConfig(call, header) : Send(call, header, call.output));
}

}  // namespace zrv::disp
