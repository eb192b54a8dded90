// What the adapter is and how it is configured, and services that only a miniport can reach.
#include <algorithm>
#include <optional>

#include "common/boards.h"
#include "kernel/miniport/core/agp.h"
#include "kernel/miniport/core/bus_caps.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/event_log.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/core/registers.h"
#include "kernel/miniport/core/settings.h"
#include "kernel/miniport/ioctl/request.h"

namespace zrv::mini {
namespace {

// ---- Identity ----

std::optional<LogEntry> FindBuildMismatch(Request request) {
  if (std::min(request.InputLength(), request.OutputLength()) < sizeof(AdapterRecord))
    return log_entry::kAdapterRecordTooShort;
  if (request.InputLength() != request.OutputLength()) return log_entry::kAdapterRecordLengthsDiffer;
  const auto sent = request.Input<AdapterRecord>();
  if (sent.MajorVersion != AdapterRecord::kMajorVersion || sent.MinorVersion != AdapterRecord::kMinorVersion) {
    return log_entry::kAdapterRecordVersion;
  }
  return std::nullopt;
}

VP_STATUS GetAdapterRecord(MiniportDeviceExtension& ext, Request request) {
  if (const std::optional<LogEntry> mismatch = FindBuildMismatch(request)) {
    MpLogError(ext, *mismatch);
    return ERROR_INVALID_FUNCTION;
  }
  const auto sent = request.Input<AdapterRecord>();
  return request.Reply(AdapterRecord{
      .ChipFamily = ext.ChipFamily,
      .DeviceId = ext.DeviceId,
      .ChipStep = ext.ChipStep,
      .ChipRevision = ext.ChipRevision,
      .MemoryTypeCode = ext.MemoryTypeCode,
      .MemoryBusWidth = ext.MemoryBusWidth,
      .ChipCaps = ext.ChipCaps.ToWord(),
      .AdapterFlags = ext.AdapterFlags,
      .RotationAngle = ext.RotationAngle,
      .TrackRotation = ext.TrackRotation,
      .DualViewFlags = ext.Has(MP_FLAG_PAIRED) ? ext.DualViewFlags : sent.DualViewFlags,
      .Reserved = sent.Reserved,
      .ViewIndex = ext.ViewIndex,
      .SystemLevel = MpOsLevel,
      .SharedState = ext.SharedState,
  });
}

VP_STATUS GetChipsetInfo(MiniportDeviceExtension& ext, Request request) {
  return request.Reply(ChipsetRecord{
      .hostBridge = ext.HostBridge,
      .agpBridge = ext.AgpBridge,
      .busFeatures = ext.BusFeatures,
      .agpRate = ext.AgpRate,
      .subsystemId = ext.SubsystemId,
      .subsystemVendorId = ext.SubsystemVendorId,
      .biosChipWords = {ext.BiosChipInfo.referenceFrequency, ext.BiosChipInfo.referenceDivider},
  });
}

VP_STATUS GetRingInfo(MiniportDeviceExtension& ext, Request request) {
  const PoolRecord& writeBack = (*ext.MemoryManager)[MemoryPool::kWriteBack];
  return request.Reply(writeBack.size != 0 ? RingInfo{writeBack.chipAddress, writeBack.size} : RingInfo{});
}

// ---- Settings ----

// OpenGL follows the system's acceleration slider without a restart, so its switch is read anew.
VP_STATUS GetAccelerationSwitches(MiniportDeviceExtension& ext, Request request) {
  using namespace feature;
  FeatureDisableWords disabled = ext.FeatureDisable;
  disabled.Assign(DisableOpenGL, !MpBusAllowsAcceleration(ext) || MpReadAccelerationSwitches(ext).Has(DisableOpenGL));
  if (disabled.Has(DisableAGP)) disabled.Set(DisableAGPDFB, DisableAGPTexture);
  if (disabled.Has(DisableMMLIB)) disabled.Set(kNoMultimediaLibrary);

  const std::span output = request.OutputArray<uint32_t>();
  const size_t count = std::min<size_t>(output.size(), FeatureDisableWords::kMultimediaWord);
  std::copy_n(disabled.words.begin(), count, output.begin());
  return request.Replied(count * sizeof(uint32_t));
}

VP_STATUS GetSubmissionParameters(MiniportDeviceExtension& ext, Request request) {
  return request.Reply(ext.Submission);
}

VP_STATUS ReadDriverParameters(MiniportDeviceExtension& ext, Request request) {
  MpReadDriverParameters(ext, request.OutputArray<uint32_t>());
  return request.Replied(sizeof(uint32_t));
}

VP_STATUS GetParameterBlock(MiniportDeviceExtension& ext, Request request) {
  const uint32_t slot = request.Input();
  if (slot >= kParameterSlotCount || !ext.ParameterValues) return ERROR_INVALID_PARAMETER;
  return request.Reply(ext.ParameterValues[slot]);
}

template <bool (*access)(LibraryServiceContext&, RegistryRequest&)>
VP_STATUS AccessRegistry(MiniportDeviceExtension& ext, Request request) {
  auto value = request.Input<RegistryRequest>();
  if (!value.name || !value.data || value.length == 0 || !access(ext.ServiceContexts[0], value)) {
    return ERROR_INSUFFICIENT_BUFFER;
  }
  return request.OutputLength() >= sizeof value ? request.Reply(value) : NO_ERROR;
}

bool ReadValue(LibraryServiceContext& context, RegistryRequest& value) {
  return MpReadRegistryValue(context, value.name, value.data, value.length);
}

bool WriteValue(LibraryServiceContext& context, RegistryRequest& value) {
  return MpWriteRegistryValue(context, value.name, value.data, value.length);
}

// ---- The bus ----

VP_STATUS GetBusCaps(MiniportDeviceExtension& ext, Request request) {
  return request.Reply(BusCapsRecord{.sizeOrChoice = sizeof(BusCapsRecord),
                                     .version = BusCapsRecord::kVersion,
                                     .choicePending = !ext.DroppedBusCaps.Empty(),
                                     .untested = ext.DroppedBusCaps});
}

VP_STATUS SetBusCaps(MiniportDeviceExtension& ext, Request request) {
  if (ext.DroppedBusCaps.Empty() || ext.ViewIndex != 0) return NO_ERROR;
  if (request.InputLength() != sizeof(BusCapsRecord) || request.OutputLength() != sizeof(BusCapsOutcome)) {
    return ERROR_INVALID_PARAMETER;
  }
  const auto record = request.Input<BusCapsRecord>();
  if (!HasAllBits(record.version, BusCapsRecord::kVersion) || !record.choicePending) return ERROR_INVALID_PARAMETER;

  MpChooseBusCaps(ext, Flags<BusCap>::FromWord(record.sizeOrChoice));
  // Under a running engine the choice is only stored, and takes effect at the next start.
  return MpIsEngineBusy(ext) ? NO_ERROR : request.Reply(MpApplyBusCaps(ext));
}

VP_STATUS GetBusState(MiniportDeviceExtension& ext, Request request) { return request.Reply(ext.BusState); }

VP_STATUS CalibrateAgp(MiniportDeviceExtension& ext, Request request) {
  if (request.Input() == kAgpCalibrationSecondStep) {
    MpRecalibrateAgp(ext);
    return NO_ERROR;
  }
  return request.OutputLength() >= sizeof(uint32_t) ? request.Reply(MpStartAgpCalibration(ext))
                                                    : ERROR_INSUFFICIENT_BUFFER;
}

// ---- Services ----

// The adapter's I/O range reaches any register through an index port and a data port.
class RegisterPorts {
 public:
  explicit RegisterPorts(uint8_t* ioRange) : index_(reinterpret_cast<ULONG*>(ioRange)) {}

  uint32_t Read(uint32_t offset) const { return VideoPortReadPortUlong(Select(offset)); }
  void Write(uint32_t offset, uint32_t value) const { VideoPortWritePortUlong(Select(offset), value); }

  bool ReachOurChip() const {
    return index_ && pci_identifiers::VendorId::Get(Read(pci_mirror::kIdentifiers.offset)) == kPciVendorId;
  }

 private:
  ULONG* Select(uint32_t offset) const {
    VideoPortWritePortUlong(index_, offset);
    return index_ + 1;
  }

  ULONG* index_;
};

VP_STATUS AccessThroughPorts(MiniportDeviceExtension& ext, Request request) {
  const auto [access, index, value, mask] = request.Input<PortRequest>();
  const RegisterPorts ports(ext.IoRange);
  uint32_t lastRead = 0;
  if (!ports.ReachOurChip()) return request.Reply(lastRead);
  if (access.Has(PortAccess::kModify)) {
    lastRead = ports.Read(index);
    ports.Write(index, (lastRead & ~mask) | value);
  }
  if (access.Has(PortAccess::kWrite)) ports.Write(index, value);
  if (access.Has(PortAccess::kRead)) lastRead = ports.Read(index);
  return request.Reply(lastRead);
}

VP_STATUS CallVideoBios(MiniportDeviceExtension& ext, Request request) {
  const auto in = request.Input<VideoBiosRequest>();
  VIDEO_X86_BIOS_ARGUMENTS cpu{.Eax = in.ax, .Ebx = in.bx, .Ecx = in.cx, .Edx = in.dx, .Esi = in.si, .Edi = in.di};
  if (!MpCallVideoBios(ext.ServiceContexts[0], cpu)) return ERROR_INVALID_PARAMETER;
  const auto low = [](ULONG value) { return static_cast<uint16_t>(value); };
  return request.Reply(VideoBiosRequest{sizeof(VideoBiosRequest), low(cpu.Eax), low(cpu.Ebx), low(cpu.Ecx),
                                        low(cpu.Edx), low(cpu.Esi), low(cpu.Edi)});
}

VP_STATUS ResetEngine(MiniportDeviceExtension& ext, Request) { return SuccessOr(MpResetEngine(ext)); }

// 0 for a handle that names no process.
uint32_t MpGetProcessId(HANDLE process) {
  if (process == NtCurrentProcess()) {
    if (const HANDLE id = PsGetCurrentProcessId()) return static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(id));
  }
  PROCESS_BASIC_INFORMATION information{};
  const NTSTATUS status =
      ZwQueryInformationProcess(process, ProcessBasicInformation, &information, sizeof information, nullptr);
  return NT_SUCCESS(status) ? static_cast<uint32_t>(information.UniqueProcessId) : 0;
}

VP_STATUS GetProcessIdentifier(MiniportDeviceExtension&, Request request) {
  auto record = request.Input<ProcessRequest>();
  record.id = MpGetProcessId(record.process);
  return request.Reply(record);
}

VP_STATUS PassToMultimedia(MiniportDeviceExtension& ext, Request request) {
  if (ext.Disabled(feature::DisableMMLIB)) return NO_ERROR;
  if (!ext.MmState.handleRequest) return ERROR_INVALID_FUNCTION;
  return ext.MmState.handleRequest(ext.MmInstance, IOCTL_ZRV_MULTIMEDIA_REQUEST, request.packet());
}

constexpr VP_STATUS kInvalid = ERROR_INVALID_PARAMETER;

constexpr RequestRow kRows[] = {
    {IOCTL_ZRV_GET_ADAPTER_RECORD, GetAdapterRecord},
    {IOCTL_ZRV_GET_CHIPSET_INFO, GetChipsetInfo, kAnyLength, kAtLeast<ChipsetRecord>},
    {IOCTL_ZRV_GET_RING_INFO, GetRingInfo, kEmpty, kExactly<RingInfo>, kInvalid},
    {IOCTL_ZRV_GET_ACCELERATION_SWITCHES, GetAccelerationSwitches, kAnyLength, kAtLeast<uint32_t>},
    {IOCTL_ZRV_GET_SUBMISSION_PARAMETERS, GetSubmissionParameters, kAnyLength, kAtLeast<SubmissionParameters>},
    {IOCTL_ZRV_READ_DRIVER_PARAMETERS, ReadDriverParameters, kAnyLength, kAtLeast<uint32_t>},
    {IOCTL_ZRV_GET_PARAMETER_BLOCK, GetParameterBlock, kExactly<uint32_t>, kExactly<ParameterSlot>, kInvalid},
    {IOCTL_ZRV_READ_REGISTRY, AccessRegistry<ReadValue>, kAtLeast<RegistryRequest>},
    {IOCTL_ZRV_WRITE_REGISTRY, AccessRegistry<WriteValue>, kAtLeast<RegistryRequest>},
    {IOCTL_ZRV_GET_MULTIMEDIA_MEMORY_INFO, GetBusCaps, kAnyLength, kExactly<BusCapsRecord>, kInvalid},
    {IOCTL_ZRV_SET_BUS_CAPS, SetBusCaps},
    {IOCTL_ZRV_GET_BUS_STATE, GetBusState, kAnyLength, kExactly<BusWriteState>, kInvalid},
    {IOCTL_ZRV_AGP8X_CALIBRATION, CalibrateAgp, kAtLeast<uint32_t>},
    {IOCTL_ZRV_PORT_BUFFER_IO, AccessThroughPorts, kExactly<PortRequest>, kExactly<uint32_t>, kInvalid},
    {IOCTL_ZRV_CALL_VIDEO_BIOS, CallVideoBios, kAtLeast<VideoBiosRequest>, kAtLeast<VideoBiosRequest>},
    {IOCTL_ZRV_RESET_ENGINE, ResetEngine},
    {IOCTL_ZRV_GET_PROCESS_ID, GetProcessIdentifier, kExactly<ProcessRequest>, kExactly<ProcessRequest>},
    {IOCTL_ZRV_MULTIMEDIA_REQUEST, PassToMultimedia},
};

}  // namespace

std::span<const RequestRow> AdapterRequests() { return kRows; }

}  // namespace zrv::mini
