#include "kernel/miniport/support/library_services.h"

#include <algorithm>
#include <ranges>

#include "kernel/miniport/core/apertures.h"
#include "kernel/miniport/core/device_extension.h"
#include "kernel/miniport/core/pci.h"
#include "kernel/miniport/core/registers.h"
#include "kernel/miniport/support/library_lists.h"
#include "kernel/miniport/vox/mode_table.h"

namespace zrv::mini {
namespace {

uint32_t ChipOf(const LibraryServiceContext& context) { return &context == &context.extension->ServiceContexts[1]; }
RegisterAperture RegistersOf(const LibraryServiceContext& context) {
  return context.extension->Registers[ChipOf(context)];
}

// Index ports, counted from 0x3C0. Each has its data port just above it.
constexpr uint32_t kSequencerPort = 0x04;
constexpr uint32_t kGraphicsPort = 0x0E;

struct VgaRegisterValue {
  uint32_t port;
  uint8_t index;
  uint8_t value;
};

// Makes the colour text part of the VGA window behave as plain memory.
constexpr VgaRegisterValue kPlainTextMemory[] = {
    {kSequencerPort, 2, 0x03}, {kSequencerPort, 4, 0x02}, {kGraphicsPort, 0, 0x00}, {kGraphicsPort, 1, 0x00},
    {kGraphicsPort, 2, 0x00},  {kGraphicsPort, 3, 0x00},  {kGraphicsPort, 4, 0x00}, {kGraphicsPort, 5, 0x10},
    {kGraphicsPort, 6, 0x0E},  {kGraphicsPort, 7, 0x00},  {kGraphicsPort, 8, 0xFF},
};

// Beyond the first text page, if the window has memory there.
constexpr uint32_t kScratchOffsets[] = {0x1A000, 0x18000};
constexpr uint32_t kBytesPerSegment = 16;

bool HoldsWrites(uint8_t* byte) {
  constexpr uint8_t kProbe = 'Z';
  const uint8_t saved = VideoPortReadRegisterUchar(byte);
  VideoPortWriteRegisterUchar(byte, kProbe);
  const bool held = VideoPortReadRegisterUchar(byte) == kProbe;
  VideoPortWriteRegisterUchar(byte, saved);
  return held;
}

void FindBiosScratch(LibraryServiceContext& context, AdapterInfoRecord& record) {
  const MiniportDeviceExtension& ext = *context.extension;
  record.BiosScratch = nullptr;
  record.BiosScratchSegment = 0;
  if (!ext.VgaEnabled) return;

  for (const auto& [port, index, value] : kPlainTextMemory) {
    MpWriteVgaPort(context, port, index);
    MpWriteVgaPort(context, port + 1, value);
  }
  for (uint32_t offset : kScratchOffsets) {
    uint8_t* area = ext.VgaWindow + offset;
    if (!std::ranges::all_of(std::views::iota(area, area + kBiosScratchSize), HoldsWrites)) continue;
    record.BiosScratch = area;
    record.BiosScratchSegment = (vga::kWindowAddress + offset) / kBytesPerSegment;
    return;
  }
}

}  // namespace

void MpGetAdapterInfo(LibraryServiceContext& context, AdapterInfoRecord& record) {
  const MiniportDeviceExtension& ext = *context.extension;
  record.ChipFamily = ext.ChipFamily;
  record.DeviceId = ext.DeviceId;
  record.ChipStep = ext.ChipStep;
  record.MemorySize = ext.MemorySize;
  record.VisibleMemorySize = ext.VisibleMemorySize;
  record.MemoryTypeCode = ext.MemoryTypeCode;
  record.MemoryBusWidth = ext.MemoryBusWidth;
  record.BiosChipWord = ext.BiosChipInfo.referenceFrequency;
  record.IoRange = ext.IoRange;
  record.Registers = RegistersOf(context);
  record.RegisterLength = ext.RegisterLength;
  record.BiosRom = ext.Bios();
  record.BiosHeader = ext.Bios().Table(ext.BiosHeaderOffset);
  record.FrameBuffer = ext.FrameBuffer[ChipOf(context)];
  SetBits(record.BoardFlags, kBoardFlagDualFunction, ext.Has(MP_FLAG_MULTIFUNCTION));
  if (ext.TestEnv == 1) record.TestFlags |= kTestFlagTestEnvironment;
  FindBiosScratch(context, record);
}

bool MpCallVideoBios(LibraryServiceContext& context, VIDEO_X86_BIOS_ARGUMENTS& registers) {
  MiniportDeviceExtension& ext = *context.extension;
  if (!ext.VgaEnabled) return false;
  const uint32_t saved = ext.Registers[0].Read(second_dac_source::kRegister);
  const VP_STATUS status = VideoPortInt10(&ext, &registers);
  ext.Registers[0].Write(second_dac_source::kRegister, saved);
  return status == NO_ERROR;
}

bool MpQueryMonitorInfo(LibraryServiceContext&, void*) { return false; }

void MpClearRegisterBits(LibraryServiceContext& context, ChipRegister reg, uint32_t keepMask) {
  RegistersOf(context).ClearBits(reg, ~keepMask);
}

void MpSetRegisterBits(LibraryServiceContext& context, ChipRegister reg, uint32_t bits) {
  RegistersOf(context).SetBits(reg, bits);
}

void MpWriteVgaPort(LibraryServiceContext& context, uint32_t portOffset, uint8_t value) {
  uint8_t* ports = context.extension->VgaPorts;
  if (ports && portOffset < vga::kPortsLength) VideoPortWritePortUchar(ports + portOffset, value);
}

void MpWritePciConfigDword(LibraryServiceContext& context, uint32_t offset, uint32_t value) {
  PciFunction(*context.extension).Write(offset, value);
}

bool MpShareModeTable(LibraryServiceContext& context, std::span<VoxModeEntry> rows, uint32_t connectedDisplays) {
  const MiniportDeviceExtension& ext = *context.extension;
  if (ChipOf(context) == 0 && ext.UsesSecondChip())
    VoxUseSharedModeTable(*ext.VoxInstances[1], rows, connectedDisplays);
  return true;
}

std::span<const ControllerCreateProc> MpGetControllerLibraryList(LibraryServiceContext&) {
  static constexpr ControllerCreateProc kLibraries[] = {JqhCreateControllerObject};
  return kLibraries;
}

std::span<const DisplayCreateProc> MpGetDisplayLibraryList(LibraryServiceContext& context) {
  static std::array<DisplayCreateProc, kMaxDisplays> libraries;
  const MiniportDeviceExtension& ext = *context.extension;
  size_t count = 0;
  if (!ext.Disabled(feature::DisableCRT)) libraries[count++] = CrtCreateObject;
  if (!ext.Disabled(feature::DisableLCD)) libraries[count++] = LcdCreateObject;
  if (!ext.Disabled(feature::DisableTV) && !ext.Has(MP_FLAG_SOLSTRA_BOARD)) libraries[count++] = TvCreateObject;
  if (!ext.Disabled(feature::DisableDFP)) libraries[count++] = DfpCreateObject;
  return std::span(libraries).first(count);
}

}  // namespace zrv::mini
