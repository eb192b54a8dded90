// What the processor can do.
#pragma once

#include <cstdint>

namespace zrv::gl {

inline constexpr uint32_t kCpuMmx = 0x1;
inline constexpr uint32_t kCpu3dNow = 0x2;
inline constexpr uint32_t kCpuSse = 0x4;
inline constexpr uint32_t kCpuCmov = 0x8;
inline constexpr uint32_t kCpuSse2 = 0x10;
inline constexpr uint32_t kCpuSsse3 = 0x20;  // the byte shuffle
inline constexpr uint32_t kCpuAvx2 = 0x40;   // the same on 32 bytes

// The features that both the processor and the operating system support.
uint32_t IcdDetectCpuFeatures();

}  // namespace zrv::gl
