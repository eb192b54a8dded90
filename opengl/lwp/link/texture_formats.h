// What the link knows of each texture format code: the data format the hardware reads and, for fetch constants, the
// element size, the component modes, the format flag and the swizzle into the destination.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/format_codes.h"

namespace zrv::gl::link {

inline constexpr uint32_t kFirstTextureFormat = kLwpFirstTextureFormat;
inline constexpr uint32_t kTextureFormatCodes = kLwpTextureFormatCodes;
inline constexpr uint32_t kFirstSurfaceFormat = kLwpFirstSurfaceFormat;
inline constexpr uint32_t kSurfaceFormatCodes = kLwpSurfaceFormatCodes;

// Swizzle selects 0-3 take a source component, 4 gives 0 and 5 gives 1.
struct TextureDescriptor {
  uint32_t format;
  uint32_t bits;  // 0: the code has no descriptor.
  std::array<uint8_t, 4> modes;
  uint8_t flag;
  std::array<uint8_t, 4> swizzle;
};

// A code outside the table has a descriptor with no bits and data format 0.
const TextureDescriptor& DescribeTexture(uint32_t code);
// The data format of a texture format code, 0 for codes without one.
uint32_t TextureDataFormat(uint32_t code);
// The data format of a surface format code; false for codes outside the map.
bool SurfaceDataFormat(uint32_t code, uint32_t& format);

}  // namespace zrv::gl::link
