#include "opengl/base/cpu_features.h"

#include <windows.h>

namespace zrv::gl {

uint32_t IcdDetectCpuFeatures() {
  const auto ifPresent = [](DWORD feature, uint32_t bits) { return IsProcessorFeaturePresent(feature) ? bits : 0; };
  // The system has no question for conditional moves, but every processor with SSE has them.
  return ifPresent(PF_MMX_INSTRUCTIONS_AVAILABLE, kCpuMmx) | ifPresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE, kCpu3dNow) |
         ifPresent(PF_XMMI_INSTRUCTIONS_AVAILABLE, kCpuSse | kCpuCmov) |
         ifPresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE, kCpuSse2) | ifPresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE, kCpuSsse3) |
         ifPresent(PF_AVX2_INSTRUCTIONS_AVAILABLE, kCpuAvx2);
}

}  // namespace zrv::gl
