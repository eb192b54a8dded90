// The description of the adapter that a library instance asks for when it starts.
#pragma once

#include <cstdint>

#include "common/chip_family.h"
#include "kernel/miniport/support/bios_reader.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini {

inline constexpr uint32_t kBoardFlagDualFunction = 0x1;
inline constexpr uint32_t kTestFlagTestEnvironment = 0x1;
inline constexpr uint32_t kBiosScratchSize = 32;

struct AdapterInfoRecord {
  Family ChipFamily;
  uint32_t DeviceId;
  uint32_t ChipStep;
  uint32_t VisibleMemorySize;
  uint32_t MemoryTypeCode;
  uint32_t MemoryBusWidth;
  uint32_t BiosChipWord;
  uint8_t* IoRange;
  RegisterAperture Registers;
  uint32_t RegisterLength;  // Bytes mapped at Registers.
  BiosReader BiosRom;       // Empty without a video BIOS.
  BiosReader BiosHeader;    // The table header, whose 16-bit pointers lead to the other tables.
  uint8_t* FrameBuffer;
  uint8_t* BiosScratch;  // Memory in the VGA window that BIOS calls can address; null unless we are the boot adapter.
  uint16_t BiosScratchSegment;
  uint32_t BoardFlags;
  uint32_t TestFlags;
  uint32_t MemorySize;
};

}  // namespace zrv::mini
