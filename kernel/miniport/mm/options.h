// The library's registry options, each under its value's name and with its default.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/miniport/mm/mm.h"

namespace zrv::mini::mm {

struct Options {
  uint32_t OutDebugRegistry = 0;
  uint32_t EnableBMFixOverride = 0;
  uint32_t EnableUseFrameForDescriptor = 0;
  uint32_t EnableUseMMLibMemHandler = 1;
  uint32_t EnableUseAGPMemForDescriptor = 1;
  uint32_t EnableUseAGPMemForPhysicalList = 1;
  uint32_t EnableMemcpyBM = 0;
  uint32_t EnableUseAGPMemcpyForSPDIF = 1;
  uint32_t EnableUseAGPMemcpyForVidCap = 0;
  uint32_t EnableUseGUIForVIDDMA = 0;
  uint32_t EnableUseWidthAndPitchAlways = 0;
  uint32_t EnableNoVIPDuringModeChange = 0;
  uint32_t DisableSWFlipFix = 0;
  std::array<char16_t, 16> PhilipsEnumID{};

  // Kept for the display driver.
  uint32_t ForceOneField = 0;
  uint32_t HorMirror = 0;

  // Only shown in the read-out.
  uint32_t EnableUseVidMemForDescriptor = 0;
  uint32_t EnableUseSysMemForDescriptor = 1;
  uint32_t EnableKestrelWriteCombine = 0;
  uint32_t EnablebNoBusMasterOnSourceDestInVidMem = 0;
};

void MmReadOptions(MmInstance& mm);

}  // namespace zrv::mini::mm
