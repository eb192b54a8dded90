// How the second generation's vertex engine names the GL primitive modes.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

namespace zrv::gl::g2 {

// By GL mode, GL_POINTS to GL_POLYGON.
inline constexpr std::array<uint32_t, GL_POLYGON + 1> kPrimitiveCodes = {0x1, 0x2, 0xC, 0x3, 0x4,
                                                                         0x6, 0x5, 0xD, 0xE, 0xF};

// The same, while points are drawn as the engine's sprites.
inline constexpr std::array<uint32_t, GL_POLYGON + 1> kSpritePrimitiveCodes = {0xB, 0x2, 0xC, 0x3, 0x4,
                                                                               0x6, 0x5, 0xD, 0xE, 0xF};

// What register 0x821 takes with the code to start a primitive whose vertices come in the stream.
inline constexpr uint32_t kStreamedPrimitive = 0x240;

}  // namespace zrv::gl::g2
