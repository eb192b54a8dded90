// What is enabled on one texture unit: its targets and its coordinate generation.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum class UnitEnable : uint32_t {
  kTexture1D = 0x1,
  kTexture2D = 0x2,
  kGenS = 0x4,
  kGenT = 0x8,
  kGenR = 0x10,
  kGenQ = 0x20,
  kTexture3D = 0x40,
  kTextureCubeMap = 0x80,
  kTextureRectangle = 0x100,

  kAnyGen = kGenS | kGenT | kGenR | kGenQ,
  kAnyTarget = kTexture1D | kTexture2D | kTexture3D | kTextureCubeMap | kTextureRectangle,
};

}  // namespace zrv::gl
