#include "kernel/display/escapes/escapes.h"

#include <string_view>

#include "common/escape.h"
#include "kernel/display/escapes/device_packets.h"
#include "kernel/display/escapes/gl_commands.h"
#include "kernel/display/escapes/qbx_packets.h"
#include "kernel/display/escapes/vox_packets.h"

namespace zrv::disp {
namespace {

constexpr int kUnknownEscape = 0;
constexpr int kFailed = -1;
constexpr int kDone = 1;

bool Supports(const Adapter& adapter, uint32_t escape) {
  switch (escape) {
    case QUERYESCSUPPORT:
    case ZRV_ESC_WINDOW_NOTIFY:
    case ZRV_ESCAPE_PACKET: return true;
    case OPENGL_CMD:
    case OPENGL_GETINFO: return !adapter.disabled.Has(feature::DisableOpenGL);
    default: return false;
  }
}

int NameOpenGlDriver(const Call& call) {
  constexpr std::u16string_view kName = u"ZRVQVLWS";
  constexpr ULONG kInterfaceVersion = 2;
  constexpr ULONG kDriverVersion = 1;
  if (call.Read<ULONG>() != OPENGL_GETINFO_DRVNAME || call.output.size() < sizeof(GLDRVNAMERET)) return kFailed;

  GLDRVNAMERET reply{kInterfaceVersion, kDriverVersion};
  std::ranges::copy(kName, reply.awch);
  call.Reply(reply);
  return kDone;
}

int ServePacket(Call call) {
  const auto header = call.Read<EscapePacketHeader>();
  if (!header || header->size < sizeof *header) return kFailed;
  call.input = call.input.subspan(sizeof *header);

  if (DdIsVoxPacket(header->function)) return DdPassVoxPacket(call, *header);
  if (DdIsQbxPacket(header->function)) return EncodeQbxResult(DdServeQbxPacket(call, header->function));
  return DdServeDevicePacket(call, header->function);
}

int Serve(const Call& call, SURFOBJ& surface, uint32_t escape) {
  const auto word = call.Read<uint32_t>();
  switch (escape) {
    case QUERYESCSUPPORT: return word && Supports(call.adapter, *word);
    case OPENGL_GETINFO: return NameOpenGlDriver(call);
    case OPENGL_CMD: return DdServeGlCommand(call) ? kDone : kFailed;
    case ZRV_ESC_WINDOW_NOTIFY: return word && call.adapter.windows.Track(surface, *word) ? kDone : kFailed;
    default: return ServePacket(call);
  }
}

}  // namespace

ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  Device& device = Device::From(surface->dhpdev);
  if (!device.IsShowing()) return kFailed;
  if (!Supports(*device.adapter, escape)) return kUnknownEscape;
  ClientProcess* process = device.adapter->CurrentProcess(device.engineDevice);
  if (process == nullptr) return kFailed;

  const Call call{device,
                  *device.adapter,
                  *process,
                  {static_cast<const std::byte*>(input), input ? inputSize : 0},
                  {static_cast<std::byte*>(output), output ? outputSize : 0}};
  return Serve(call, *surface, escape);
}

}  // namespace zrv::disp
