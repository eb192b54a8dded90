#include "kernel/miniport/core/chip_control.h"

#include "common/boards.h"
#include "kernel/miniport/bran/bran.h"
#include "kernel/miniport/core/registers.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini {

using namespace core_reg;

bool MpIsEngineBusy(const MiniportDeviceExtension& ext) { return ext.Registers[0].AnySet(kEngineStatus, kEngineBusy); }

bool MpWaitEngineIdle(const MiniportDeviceExtension& ext) {
  constexpr PollLimit kLongestBatch{.stepMicroseconds = 100, .steps = 20'000};
  return PollUntil([&] { return !MpIsEngineBusy(ext); }, kLongestBatch);
}

bool MpResetEngine(MiniportDeviceExtension& ext) {
  ext.BranInstance->chip.setup.frameBuffer = ext.FrameBuffer[0];
  return BranResetEngine(*ext.BranInstance) == BranStatus::kSuccess;
}

uint32_t MpReadChipConfigBits(const MiniportDeviceExtension& ext) {
  return ConfigStrapsField::Get(ext.Registers[0].Read(kStraps));
}

uint32_t MpReadFrameBufferBase(const MiniportDeviceExtension& ext) {
  return ext.Registers[0].Read(kFrameBufferLocation) << kFrameBufferLocationShift;
}

uint32_t MpReadMemorySizeRegister(const MiniportDeviceExtension& ext) { return ext.Registers[0].Read(kMemorySize); }

bool MpIsApertureSplit(const MiniportDeviceExtension& ext) {
  return !ext.Registers[0].AnySet(kHostPathControl, kSingleAperture);
}

void MpSetRomBank(RegisterAperture registers, uint32_t bank) {
  registers.Modify(kRomControl, RomBankField::kMask, RomBankField::Encode(bank));
}

bool MpIsPrimaryChip(RegisterAperture registers) {
  return BoardHas(DeviceIdField::Get(registers.Read(kPciConfigMirror)), kBoardPrimaryChip);
}

bool MpWantsHotPlug(const MiniportDeviceExtension& ext) {
  return !ext.FeatureDisable.HasAny(feature::DisableDFP, feature::DisableHotPlugDFP);
}

void MpEnableHotPlugSense(const MiniportDeviceExtension& ext) {
  ext.Registers[0].SetBits(kFlatPanelControl, kHotPlugSenseEnable);
}

void MpEnsureHotPlugPolarity(const MiniportDeviceExtension& ext) {
  const uint32_t control = ext.Registers[0].Read(kFlatPanelControl);
  if ((control & kPanelPlugged) == 0) ext.Registers[0].Write(kFlatPanelControl, control | kInterruptOnPlugIn);
}

void MpClearDisplayPowerDown(const MiniportDeviceExtension& ext) {
  ext.Registers[0].ClearBits(kBiosScratch6, kScratchDisplaysPoweredDown);
}

void MpSetDisplayPowerDown(const MiniportDeviceExtension& ext) {
  if (ext.DisplaysPoweredOn == 0) ext.Registers[0].SetBits(kBiosScratch6, kScratchDisplaysPoweredDown);
}

void MpQuietForShutdown(const MiniportDeviceExtension& ext) {
  ext.Registers[0].ClearBits(kControllerControl[0], kCursorEnable);
  if (ext.Has(MP_FLAG_TWO_VIEWS)) ext.Registers[0].ClearBits(kControllerControl[1], kCursorEnable);
}

void MpQuietForTextMode(const MiniportDeviceExtension& ext) {
  const RegisterAperture registers = ext.Registers[0];
  for (const auto& [reg, bits] : kUnitsOffInTextMode) registers.ClearBits(reg, bits);
  if (ext.Has(MP_FLAG_TWO_VIEWS)) {
    registers.ClearBits(kControllerControl[1], kSecondControllerEnable);
    // A panel must not stay lit once its controller has stopped.
    if (ext.SecondControllerDisplays & ext.DisplaysOf(DisplayClass::kLcd)) {
      registers.ClearBits(kPanelControl, kBacklightOn);
    }
  }
  MpQuietForShutdown(ext);
}

}  // namespace zrv::mini
