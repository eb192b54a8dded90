#include "kernel/display/escapes/device_packets.h"

#include "common/ioctl_codes.h"
#include "kernel/display/escapes/memory_packets.h"
#include "kernel/display/escapes/qbx_packets.h"

namespace zrv::disp {
namespace {

#define ZRV_DEVICE_PACKET_HANDLER(name, code, serve, ...) PacketStatus serve(const Call& call);
ZRV_DEVICE_PACKETS(ZRV_DEVICE_PACKET_HANDLER)
#undef ZRV_DEVICE_PACKET_HANDLER

PacketStatus ReadRegisterOf(RegisterAperture registers, const Call& call) {
  auto record = call.Request<RegisterReadRecord>();
  if (record.index >= kRegisterCount) return kPacketFailed;
  record.value = registers.Read({record.index});
  call.Reply(record);
  return kPacketOk;
}

PacketStatus ReadRegister(const Call& call) { return ReadRegisterOf(call.adapter.apertures.Registers(), call); }

PacketStatus ReadOtherChipRegister(const Call& call) {
  return ReadRegisterOf(call.adapter.apertures.OtherChipRegisters(), call);
}

PacketStatus QueryAdapterInfo(const Call& call) {
  const AdapterRecord& record = call.adapter.record;
  call.Reply(AdapterInfoReply{.flags = AdapterInfoReply::kMemoryDataKnown,
                              .identifiers = record.DeviceId,
                              .adapterWord = record.ChipRevision,
                              .memoryBusWidth = record.MemoryBusWidth});
  return kPacketOk;
}

// The size of the reply is how a client finds out which form of the record the driver has.
PacketStatus QueryDeviceConfig(const Call& call) {
  if (!call.input.empty()) return kPacketBadInputSize;
  if (call.output.size() != sizeof(DeviceConfigReply)) return kPacketBadReplySize;

  DeviceConfigReply reply{.flags = DeviceConfigReply::kAlwaysPresent,
                          .displayBase = call.adapter.localHeap.GpuBase(),
                          .localMemorySize = call.adapter.apertures.BoardMemoryBytes()};
  if (call.device.miniport.Query(IOCTL_ZRV_GET_BUS_STATE, reply.busMode) && reply.busMode != 0) {
    reply.flags |= DeviceConfigReply::kHasBusMode;
  }
  call.Reply(reply);
  return kPacketOk;
}

PacketStatus QueryAdapterParams(const Call& call) {
  if (!call.input.empty()) return kPacketBadInputSize;
  if (call.output.size() != sizeof(AdapterParamsReply)) return kPacketBadReplySize;
  ChipsetRecord chipset{};
  if (!call.device.miniport.Query(IOCTL_ZRV_GET_CHIPSET_INFO, chipset)) return kPacketFailed;

  AdapterParamsReply reply{.flags = AdapterParamsReply::kHasAdapterValue,
                           .adapterValue = call.adapter.record.ChipCaps,
                           .firstPair = {chipset.hostBridge.vendor, chipset.hostBridge.device},
                           .secondPair = {chipset.agpBridge.vendor, chipset.agpBridge.device}};
  SetBits(reply.flags, AdapterParamsReply::kHasFirstPair, chipset.hostBridge != PciIdentity{});
  SetBits(reply.flags, AdapterParamsReply::kHasSecondPair, chipset.agpBridge != PciIdentity{});
  call.Reply(reply);
  return kPacketOk;
}

// One process at a time may flip a view, and only between linear surfaces.
PacketStatus SetEngineState(const Call& call) {
  const uint32_t value = call.Request<EngineStateRecord>().value;
  View& view = call.device.GetView();
  if (value & EngineStateRecord::kPageFlipping) {
    const bool tiled = value & (EngineStateRecord::kMacroTiled | EngineStateRecord::kMicroTiled);
    if (view.flippingProcess != nullptr || tiled) return kPacketFailed;
    view.flippingProcess = &call.process;
  } else {
    if (view.flippingProcess != &call.process) return kPacketFailed;
    view.StopFlipping();
  }
  return kPacketOk;
}

PacketStatus CreateSharedBuffers(const Call& call) {
  const auto* blocks = call.device.GetView().AcquireSharedBuffers(call.process);
  if (blocks == nullptr) return kPacketFailed;
  SharedBuffersReply reply;
  for (size_t i = 0; i < reply.size(); ++i) {
    const auto description = DdDescribeBlock(*(*blocks)[i], call.process);
    if (!description) return kPacketFailed;
    reply[i] = *description;
  }
  call.Reply(reply);
  return kPacketOk;
}

PacketStatus DestroySharedBuffers(const Call& call) {
  return call.device.GetView().ReleaseSharedBuffers(call.process) ? kPacketOk : kPacketFailed;
}

// The buffers cover the whole screen, so they serve a window wherever it lies.
PacketStatus UpdateSharedBuffers(const Call& call) {
  return call.device.GetView().HasSharedBuffers() ? kPacketOk : kPacketFailed;
}

PacketStatus QueryWorkstationMode(const Call& call) {
  const bool workstation = call.adapter.record.AdapterFlags.Has(kAdapterWorkstation);
  call.Reply(WorkstationModeReply{.flags = workstation ? WorkstationModeReply::kWorkstationMode : 0});
  return kPacketOk;
}

PacketStatus QueryPacketVersion(const Call& call) {
  call.Reply(kOldestPacketVersion);
  return kPacketOk;
}

#define ZRV_DEVICE_PACKET_ROW(name, code, serve, payload, reply) {name, payload, reply, serve},
constexpr Function<PacketStatus> kFunctions[] = {ZRV_DEVICE_PACKETS(ZRV_DEVICE_PACKET_ROW)};
#undef ZRV_DEVICE_PACKET_ROW

static_assert(HasDistinctCodes(kFunctions));

PacketStatus QueryFunctionSupport(const Call& call) {
  const auto function = call.Request<uint32_t>();
  return FindFunction(kFunctions, function) || DdServesQbxPacket(function) ? kPacketOk : kPacketUnsupported;
}

}  // namespace

PacketStatus DdServeDevicePacket(const Call& call, uint32_t function) {
  const auto* row = FindFunction(kFunctions, function);
  if (row == nullptr) return kPacketUnsupported;
  if (call.input.size() < row->inputBytes) return call.input.empty() ? kPacketMissingInput : kPacketBadInputSize;
  if (call.output.size() < row->outputBytes) return call.output.empty() ? kPacketMissingReply : kPacketBadReplySize;
  return row->serve(call);
}

}  // namespace zrv::disp
