// How many bits a pixel format gives each colour channel, and where they lie in a pixel.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct ChannelFormat {
  int32_t redBits = 0;
  int32_t greenBits = 0;
  int32_t blueBits = 0;
  int32_t alphaBits = 0;
  uint32_t redMask = 0;  // All ones for 128-bit colour.
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
  uint32_t alphaMask = 0;
  int32_t colorBits = 0;

  friend bool operator==(const ChannelFormat&, const ChannelFormat&) = default;
};

}  // namespace zrv::gl
