// Decoding the enumerants that name a texture unit or a vertex stream. A bad one records GL_INVALID_ENUM.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <optional>
#include "opengl/context/gl_error.h"

namespace zrv::gl {

// The same entries serve plain unit numbers and three multitexture interfaces, whose enumerants differ in these bits.
inline constexpr uint32_t kTargetInterfaceShift = 7;
inline constexpr std::array<GLenum, 4> MULTITEXCOORD_TARGET_BASES{0, GL_TEXTURE0_ARB, 0x835E, 0x83C6};

inline constexpr GLenum VERTEX_STREAM_BASE = GL_VERTEX_STREAM0_ZRV;

inline std::optional<uint32_t> AcceptBelow(uint32_t index, uint32_t limit) {
  if (index < limit) [[likely]] {
    return index;
  }
  IcdSetGlError(GL_INVALID_ENUM);
  return std::nullopt;
}

inline std::optional<uint32_t> DecodeTextureUnit(GLenum target, uint32_t units) {
  const auto& bases = MULTITEXCOORD_TARGET_BASES;
  return AcceptBelow(target - bases[(target >> kTargetInterfaceShift) % bases.size()], units);
}

inline std::optional<uint32_t> DecodeVertexStream(GLenum stream, uint32_t streams) {
  return AcceptBelow(stream - VERTEX_STREAM_BASE, streams);
}

}  // namespace zrv::gl
