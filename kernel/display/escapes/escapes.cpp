#include "kernel/display/escapes/escapes.h"

#include <algorithm>
#include <iterator>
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

bool Supports(const Adapter& adapter, uint32_t escape);

int AnswerSupport(const Call& call, SURFOBJ&) {
  const auto word = call.Read<uint32_t>();
  return word && Supports(call.adapter, *word);
}

int NameOpenGlDriver(const Call& call, SURFOBJ&) {
  constexpr std::u16string_view kName = u"ZRVQVLWS";
  constexpr ULONG kInterfaceVersion = 2;
  constexpr ULONG kDriverVersion = 1;
  if (call.Read<ULONG>() != OPENGL_GETINFO_DRVNAME || call.output.size() < sizeof(GLDRVNAMERET)) return kFailed;

  GLDRVNAMERET reply{kInterfaceVersion, kDriverVersion};
  std::ranges::copy(kName, reply.awch);
  call.Reply(reply);
  return kDone;
}

int ServeGlCommand(const Call& call, SURFOBJ&) { return DdServeGlCommand(call) ? kDone : kFailed; }

int TrackWindow(const Call& call, SURFOBJ& surface) {
  const auto word = call.Read<uint32_t>();
  return word && call.adapter.windows.Track(surface, *word) ? kDone : kFailed;
}

int ServePacket(const Call& call, SURFOBJ&) {
  const auto header = call.Read<EscapePacketHeader>();
  if (!header || header->size < sizeof *header) return kFailed;
  Call packet = call;
  packet.input = call.input.subspan(sizeof *header);

  if (DdIsVoxPacket(header->function)) return DdPassVoxPacket(packet, *header);
  if (DdIsQbxPacket(header->function)) return EncodeQbxResult(DdServeQbxPacket(packet, header->function));
  return DdServeDevicePacket(packet, header->function);
}

// The escapes that the driver answers; those of the OpenGL driver are refused while it is switched off.
struct EscapeRow {
  uint32_t code;
  bool forOpenGl;
  int (*serve)(const Call& call, SURFOBJ& surface);
};

constexpr EscapeRow kEscapes[] = {
    {QUERYESCSUPPORT, false, AnswerSupport},  {ZRV_ESC_WINDOW_NOTIFY, false, TrackWindow},
    {ZRV_ESCAPE_PACKET, false, ServePacket},  {OPENGL_CMD, true, ServeGlCommand},
    {OPENGL_GETINFO, true, NameOpenGlDriver},
};

const EscapeRow* RowOf(uint32_t escape) {
  const EscapeRow* row = std::ranges::find(kEscapes, escape, &EscapeRow::code);
  return row == std::end(kEscapes) ? nullptr : row;
}

bool Supports(const Adapter& adapter, uint32_t escape) {
  const EscapeRow* row = RowOf(escape);
  return row != nullptr && !(row->forOpenGl && adapter.disabled.Has(feature::DisableOpenGL));
}

}  // namespace

ULONG DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  Device& device = Device::From(surface->dhpdev);
  if (!device.IsShowing()) return kFailed;
  if (!Supports(*device.adapter, escape)) return kUnknownEscape;
  ClientProcess* process = device.adapter->CurrentProcess(device.engineDevice);
  if (process == nullptr) {
    // The record of a process met for the first time could not be made: the caller may try again later.
    EngSetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return kFailed;
  }

  const Call call{device,
                  *device.adapter,
                  *process,
                  {static_cast<const std::byte*>(input), input ? inputSize : 0},
                  {static_cast<std::byte*>(output), output ? outputSize : 0}};
  return RowOf(escape)->serve(call, *surface);
}

}  // namespace zrv::disp
