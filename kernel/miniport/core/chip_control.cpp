/*
 * Polls and resets the engine, decodes a few configuration registers, and switches hot-plug
 * sensing, the display power flag and parts of the display hardware. Register state is read from
 * the chip at the time of the call, not cached. Most functions go through Registers[0]; those that
 * take an aperture work on whichever chip the caller passes. MpQuietForTextMode does everything
 * that MpQuietForShutdown does and more.
 */
#include "kernel/miniport/core/chip_control.h"

#include "common/boards.h"
#include "kernel/miniport/bran/bran.h"
#include "kernel/miniport/core/registers.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini {

using namespace core_reg;

bool MpIsEngineBusy(const MiniportDeviceExtension& ext) {
  return ext.Registers[0].AnySet(engine_status::kRegister, engine_status::kBusy);
}

bool MpWaitEngineIdle(const MiniportDeviceExtension& ext) {
  // 20,000 steps of 100 microseconds give a batch about 2 seconds before the wait is given up.
  constexpr PollLimit kLongestBatch{.stepMicroseconds = 100, .steps = 20'000};
  return PollUntil([&] { return !MpIsEngineBusy(ext); }, kLongestBatch);
}

bool MpResetEngine(MiniportDeviceExtension& ext) {
  // BRAN has its own copy of the mapping, which is brought up to date first so that the reset does
  // not work with an earlier one.
  ext.BranInstance->chip.setup.frameBuffer = ext.FrameBuffer[0];
  return BranResetEngine(*ext.BranInstance) == BranStatus::kSuccess;
}

uint32_t MpReadChipConfigBits(const MiniportDeviceExtension& ext) {
  return straps::Configuration::Get(ext.Registers[0].Read(straps::kRegister));
}

uint32_t MpReadFrameBufferBase(const MiniportDeviceExtension& ext) {
  return ext.Registers[0].Read(memory_location::kRegister) << memory_location::kHalfShift;
}

uint32_t MpReadMemorySizeRegister(const MiniportDeviceExtension& ext) {
  return ext.Registers[0].Read(memory_size::kRegister);
}

bool MpIsApertureSplit(const MiniportDeviceExtension& ext) {
  return !ext.Registers[0].AnySet(host_path_control::kRegister, host_path_control::kSingleAperture);
}

void MpSetRomBank(RegisterAperture registers, uint32_t bank) {
  registers.Modify(rom_control::kRegister, rom_control::Bank::kMask, rom_control::Bank::Encode(bank));
}

bool MpIsPrimaryChip(RegisterAperture registers) {
  // The device ID comes from the registers' mirror of the PCI identifiers, so the aperture is
  // enough and the chip's slot need not be known.
  return BoardHas(pci_identifiers::DeviceId::Get(registers.Read(pci_mirror::kIdentifiers)), kBoardPrimaryChip);
}

bool MpWantsHotPlug(const MiniportDeviceExtension& ext) {
  return !ext.FeatureDisable.HasAny(feature::DisableDFP, feature::DisableHotPlugDFP);
}

void MpEnableHotPlugSense(const MiniportDeviceExtension& ext) {
  ext.Registers[0].SetBits(transmitter::kInternal, transmitter::kHotPlugArmed);
}

void MpEnsureHotPlugPolarity(const MiniportDeviceExtension& ext) {
  const uint32_t control = ext.Registers[0].Read(transmitter::kInternal);
  if ((control & transmitter::kPanelSensed) == 0)
    ext.Registers[0].Write(transmitter::kInternal, control | transmitter::kPlugInterrupt);
}

void MpClearDisplayPowerDown(const MiniportDeviceExtension& ext) {
  ext.Registers[0].ClearBits(bios_driver_state::kRegister, bios_driver_state::kDisplaysPoweredDown);
}

void MpSetDisplayPowerDown(const MiniportDeviceExtension& ext) {
  // A display that is being switched off must have left DisplaysPoweredOn before this call, or the
  // last one would not set the flag.
  if (ext.DisplaysPoweredOn == 0)
    ext.Registers[0].SetBits(bios_driver_state::kRegister, bios_driver_state::kDisplaysPoweredDown);
}

void MpQuietForShutdown(const MiniportDeviceExtension& ext) {
  ext.Registers[0].ClearBits(kControllerControl[0], crtc_control::kCursor);
  if (ext.Has(MP_FLAG_TWO_VIEWS)) ext.Registers[0].ClearBits(kControllerControl[1], crtc_control::kCursor);
}

void MpQuietForTextMode(const MiniportDeviceExtension& ext) {
  const RegisterAperture registers = ext.Registers[0];
  for (const auto& [reg, bits] : kUnitsOffInTextMode) registers.ClearBits(reg, bits);
  // The backlight is touched here only if the LCD is on the controller being stopped: with an LCD
  // vector of 0b10 and SecondControllerDisplays of 0b01, this step leaves it alone.
  if (ext.Has(MP_FLAG_TWO_VIEWS)) {
    registers.ClearBits(kControllerControl[1], crtc_control::kEnable);
    // A panel must not stay lit once its controller has stopped.
    if (ext.SecondControllerDisplays & ext.DisplaysOf(DisplayClass::kLcd)) {
      registers.ClearBits(lvds_control::kRegister, lvds_control::kBacklight);
    }
  }
  MpQuietForShutdown(ext);
}

}  // namespace zrv::mini
