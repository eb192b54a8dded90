#include "kernel/miniport/core/apertures.h"

#include <span>
#include <utility>

#include "common/boards.h"
#include "common/scope_guard.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/event_log.h"

namespace zrv::mini {
namespace {

using enum RangeUse;

constexpr uint32_t kRomProbeLength = 256;
constexpr uint32_t kRomImageLength = 0x10000;
constexpr uint16_t kRomMagic = 0xAA55;
constexpr uint32_t kRomBlockCountOffset = 2;
constexpr uint32_t kRomBlockSize = 512;
constexpr uint32_t kShortestRom = 4 * kRomBlockSize;

constexpr uint32_t kSmallestMemorySize = 8 * kMegabyte;

VP_STATUS Claim(MiniportDeviceExtension& ext, std::span<VIDEO_ACCESS_RANGE> ranges) {
  return VideoPortVerifyAccessRanges(&ext, ranges.size(), ranges.data());
}

void Unmap(MiniportDeviceExtension& ext, uint8_t*& mapping) {
  if (mapping) VideoPortFreeDeviceBase(&ext, std::exchange(mapping, nullptr));
}

void Unmap(MiniportDeviceExtension& ext, RegisterAperture& registers) {
  if (registers) VideoPortFreeDeviceBase(&ext, std::exchange(registers, {}).base());
}

// Logs the failure when the mapping was not made.
bool Check(MiniportDeviceExtension& ext, const void* mapping, LogEntry failure) {
  if (!mapping) MpLogError(ext, failure);
  return mapping != nullptr;
}

bool Map(MiniportDeviceExtension& ext, uint8_t*& mapping, const VIDEO_ACCESS_RANGE& range, LogEntry failure) {
  mapping = MpMapRange(ext, range.RangeStart.QuadPart, range.RangeLength,
                       range.RangeInIoSpace ? VIDEO_MEMORY_SPACE_IO : VIDEO_MEMORY_SPACE_MEMORY);
  return Check(ext, mapping, failure);
}

bool MapRegisters(MiniportDeviceExtension& ext, LogEntry failure) {
  ext.Registers[0] = RegisterAperture(MpMapRange(ext, ext.RegisterPhysical[0], ext.RegisterLength));
  return Check(ext, ext.Registers[0].base(), failure);
}

// The kernel may be short of address space, and part of the frame buffer is better than none.
bool MapFrameBuffer(MiniportDeviceExtension& ext, uint32_t length, LogEntry failure) {
  for (; length > 1 && !ext.FrameBuffer[0]; length /= 2) {
    ext.FrameBuffer[0] = MpMapRange(ext, ext.FrameBufferPhysical[0], length, MpFrameBufferSpace(ext));
    ext.MappedFrameBufferLength = length;
  }
  return Check(ext, ext.FrameBuffer[0], failure);
}

// The length that the ROM gives for itself; 0 unless it is one of ours.
uint32_t MeasureRom(MiniportDeviceExtension& ext, const uint8_t* rom, BiosReader::Storage storage, LogEntry tooShort) {
  const BiosReader probe(rom, kRomProbeLength, storage);
  const auto* signature = reinterpret_cast<const UCHAR*>(kBiosSignature.data());
  if (probe.Word(0) != kRomMagic || !VideoPortScanRom(&ext, rom, kRomProbeLength, signature)) return 0;
  const uint32_t length = probe.Byte(kRomBlockCountOffset).value_or(0) * kRomBlockSize;
  if (length >= kShortestRom) return length;
  MpLogError(ext, tooShort);
  return 0;
}

uint8_t* GetRomImage(MiniportDeviceExtension& ext, uint32_t length) {
  return static_cast<uint8_t*>(VideoPortGetRomImage(&ext, nullptr, 0, length));
}

void FreeRomImage(MiniportDeviceExtension& ext) { GetRomImage(ext, 0); }

bool AdoptRomImage(MiniportDeviceExtension& ext, uint8_t* image) {
  const uint32_t length = MeasureRom(ext, image, BiosReader::Storage::kMemoryCopy, log_entry::kRomImageTooShort);
  if (length == 0) {
    FreeRomImage(ext);
    return false;
  }
  ext.BiosRom = image;
  ext.BiosRomLength = std::min(length, kRomImageLength);
  return true;
}

// Some ROMs answer only at a slower setting, so each attempt tries the next.
void MpFindBiosRomWithRetry(MiniportDeviceExtension& ext) {
  constexpr uint32_t kFirstSetting = 3;
  constexpr uint32_t kAttempts = 10;
  VIDEO_ACCESS_RANGE claim[] = {MpDescribeRange(ext.RegisterPhysical[0], ext.RegisterLength)};
  if (Claim(ext, claim) != NO_ERROR || !MapRegisters(ext, log_entry::kBootRegistersUnmapped)) return;
  ScopeGuard unmap([&] { Unmap(ext, ext.Registers[0]); });

  for (uint32_t attempt = 0; attempt < kAttempts; ++attempt) {
    if (uint8_t* image = GetRomImage(ext, kRomImageLength)) {
      AdoptRomImage(ext, image);
      return;
    }
    MpSetRomBank(ext.Registers[0], kFirstSetting + attempt);
  }
  MpLogError(ext, log_entry::kRomRetriesExhausted);
}

bool ClaimLegacyRom(MiniportDeviceExtension& ext, uint32_t length) {
  VIDEO_ACCESS_RANGE ranges[] = {MpDescribeRange(vga::kWindowAddress, vga::kWindowLength, {kShared, kPassive}),
                                 MpDescribeRange(vga::kRomAddress, length, {kShared, kPassive})};
  return Claim(ext, ranges) == NO_ERROR;
}

}  // namespace

VIDEO_ACCESS_RANGE MpDescribeRange(uint64_t start, uint32_t length, Flags<RangeUse> use) {
  return {.RangeStart = ToPhysicalAddress(start),
          .RangeLength = length,
          .RangeInIoSpace = use.Has(kIoSpace),
          .RangeVisible = TRUE,
          .RangeShareable = use.Has(kShared),
          .RangePassive = use.Has(kPassive) ? VIDEO_RANGE_PASSIVE_DECODE : UCHAR{0}};
}

uint8_t* MpMapRange(MiniportDeviceExtension& ext, uint64_t start, uint32_t length, ULONG space) {
  return static_cast<uint8_t*>(VideoPortGetDeviceBase(&ext, ToPhysicalAddress(start), length, space));
}

ULONG MpFrameBufferSpace(const MiniportDeviceExtension& ext) {
  return ext.Disabled(feature::DisableVideoUSWC) ? VIDEO_MEMORY_SPACE_MEMORY : VIDEO_MEMORY_SPACE_P6CACHE;
}

void MpFindLegacyBiosRom(MiniportDeviceExtension& ext) {
  uint8_t* probe = ClaimLegacyRom(ext, kRomProbeLength) ? MpMapRange(ext, vga::kRomAddress, kRomProbeLength) : nullptr;
  if (!probe) return MpFindBiosRomWithRetry(ext);

  const uint32_t length = MeasureRom(ext, probe, BiosReader::Storage::kMappedRom, log_entry::kLegacyRomTooShort);
  Unmap(ext, probe);
  if (length == 0) return;
  if (!ClaimLegacyRom(ext, length)) return MpLogError(ext, log_entry::kLegacyRomClaimed);
  ext.BiosRomPhysical = vga::kRomAddress;
  ext.BiosRomLength = length;
}

bool MpFindBiosRomImage(MiniportDeviceExtension& ext) {
  uint8_t* image = GetRomImage(ext, kRomImageLength);
  return Check(ext, image, log_entry::kNoRomImage) && AdoptRomImage(ext, image);
}

VP_STATUS MpMapVgaAdapterRanges(MiniportDeviceExtension& ext) {
  std::array ranges{
      MpDescribeRange(ext.FrameBufferPhysical[0], ext.FrameBufferLength),
      MpDescribeRange(ext.IoPortPhysical, ext.IoPortLength, kIoSpace),
      MpDescribeRange(ext.RegisterPhysical[0], ext.RegisterLength),
      MpDescribeRange(vga::kWindowAddress, vga::kWindowLength, kShared),
      MpDescribeRange(vga::kMonoPortsAddress, vga::kMonoPortsLength, {kIoSpace, kShared}),
      MpDescribeRange(vga::kPortsAddress, vga::kPortsLength, {kIoSpace, kShared}),
      MpDescribeRange(ext.BiosRomPhysical, ext.BiosRomLength, kShared),
  };
  const auto& [frameBuffer, io, registers, window, monoPorts, ports, rom] = ranges;
  const bool mapsRom = ext.BiosRomPhysical != 0;
  if (const VP_STATUS status = Claim(ext, std::span(ranges).first(ranges.size() - !mapsRom))) return status;

  if (!MapRegisters(ext, log_entry::kBootRegistersUnmapped)) return ERROR_DEV_NOT_EXIST;
  ext.MemorySize = MpReadMemorySizeRegister(ext);
  if (ext.MemorySize == 0) ext.MemorySize = kSmallestMemorySize;

  const bool mapped =
      MapFrameBuffer(ext, std::min(ext.MemorySize, ext.FrameBufferLength), log_entry::kBootFrameBufferUnmapped) &&
      Map(ext, ext.IoRange, io, log_entry::kIoRangeUnmapped) &&
      Map(ext, ext.VgaWindow, window, log_entry::kVgaWindowUnmapped) &&
      Map(ext, ext.VgaMonoPorts, monoPorts, log_entry::kVgaMonoPortsUnmapped) &&
      Map(ext, ext.VgaPorts, ports, log_entry::kVgaPortsUnmapped) &&
      (!mapsRom || Map(ext, ext.BiosRom, rom, log_entry::kBiosUnmapped));
  return mapped ? NO_ERROR : ERROR_DEV_NOT_EXIST;
}

VP_STATUS MpMapAdapterRanges(MiniportDeviceExtension& ext) {
  // I/O decoding is off on such an adapter, and nobody has sized its memory yet.
  ext.IoPortPhysical = ext.IoPortLength = ext.MemorySize = 0;

  VIDEO_ACCESS_RANGE ranges[] = {MpDescribeRange(ext.FrameBufferPhysical[0], ext.FrameBufferLength),
                                 MpDescribeRange(ext.RegisterPhysical[0], ext.RegisterLength)};
  if (const VP_STATUS status = Claim(ext, ranges)) return status;
  if (!MapRegisters(ext, log_entry::kRegistersUnmapped)) return ERROR_DEV_NOT_EXIST;
  if (ext.ChipFamily == Family::k44 && !ext.Has(MP_FLAG_MULTIFUNCTION) && MpIsApertureSplit(ext)) {
    ext.FrameBufferLength /= 2;
  }
  return MapFrameBuffer(ext, ext.FrameBufferLength, log_entry::kFrameBufferUnmapped) ? NO_ERROR : ERROR_DEV_NOT_EXIST;
}

void MpReleaseApertures(MiniportDeviceExtension& ext) {
  for (uint8_t*& frameBuffer : ext.FrameBuffer) Unmap(ext, frameBuffer);
  for (RegisterAperture& registers : ext.Registers) Unmap(ext, registers);
  Unmap(ext, ext.AuxRegisters);
  for (uint8_t** mapping : {&ext.IoRange, &ext.VgaWindow, &ext.VgaMonoPorts, &ext.VgaPorts}) Unmap(ext, *mapping);
  if (ext.BiosRomPhysical != 0) Unmap(ext, ext.BiosRom);
  if (std::exchange(ext.BiosRom, nullptr)) FreeRomImage(ext);
  Claim(ext, {});
}

}  // namespace zrv::mini
