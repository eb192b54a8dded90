// Short register sequences that several parts of the core need. All work on the first chip.
#pragma once

#include <cstdint>

#include "kernel/miniport/core/device_extension.h"

namespace zrv::mini {

// Chips that share the system's memory.
inline constexpr FamilySet kIntegratedFamilies{22, 23};
// Chips that report the flat panel's plug state and take part in the firmware's display power handshake.
inline constexpr FamilySet kPanelAwareFamilies{6, 7, 22, 23, 42, 43, 47, 48, 49, 51};

bool MpIsEngineBusy(const MiniportDeviceExtension& ext);
[[nodiscard]] bool MpWaitEngineIdle(const MiniportDeviceExtension& ext);
[[nodiscard]] bool MpResetEngine(MiniportDeviceExtension& ext);

uint32_t MpReadChipConfigBits(const MiniportDeviceExtension& ext);
uint32_t MpReadFrameBufferBase(const MiniportDeviceExtension& ext);
uint32_t MpReadMemorySizeRegister(const MiniportDeviceExtension& ext);
// Whether the frame-buffer range holds two apertures, of which we use the first.
bool MpIsApertureSplit(const MiniportDeviceExtension& ext);
void MpSetRomBank(RegisterAperture registers, uint32_t bank);
// Whether the chip leads a two-chip board.
bool MpIsPrimaryChip(RegisterAperture registers);

bool MpWantsHotPlug(const MiniportDeviceExtension& ext);
void MpEnableHotPlugSense(const MiniportDeviceExtension& ext);
void MpEnsureHotPlugPolarity(const MiniportDeviceExtension& ext);

void MpClearDisplayPowerDown(const MiniportDeviceExtension& ext);
// Does nothing while a display is still on.
void MpSetDisplayPowerDown(const MiniportDeviceExtension& ext);

void MpQuietForShutdown(const MiniportDeviceExtension& ext);
void MpQuietForTextMode(const MiniportDeviceExtension& ext);

}  // namespace zrv::mini
