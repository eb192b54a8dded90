// The surfaces that software reads and writes for the draw buffers and the read buffer.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

struct SwColorBufferRecord;

// The surfaces that the draw buffers and the read buffer stand for. The masks hold SW_ACCESS_* bits.
struct SurfaceSelection {
  std::array<SwColorBufferRecord*, kDrawBufferSlots> DrawSurfaces{};
  std::array<SwColorBufferRecord*, kDrawBufferSlots> DrawAccessSurfaces{};  // those the CPU can reach
  SwColorBufferRecord* ReadSurface = nullptr;
  SwColorBufferRecord* ActiveColorBuffer = nullptr;  // where software writes go
  uint32_t DrawSurfaceMask = 0;
  uint32_t DrawAccessMask = 0;
  uint32_t ReadSurfaceBit = 0;
  bool DrawFrontAndBack = false;
};

}  // namespace zrv::gl
