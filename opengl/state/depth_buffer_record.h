// The record through which the CPU tests, reads and clears the depth buffer of the current drawable.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/state/buffer_record.h"

namespace zrv::gl {

struct SwDepthBufferRecord : SwBufferRecord {
  using PixelTest = bool (*)(SwDepthBufferRecord&, int32_t x, int32_t y, uint32_t z);

  // A fragment's z, shifted right by `shift`, is the value that is stored and that ReadDepth answers.
  uint32_t maximum = 0x7FFFFF80;
  uint32_t shift = 0;
  int32_t bits = 0;
  uint32_t fieldShift = 0;  // of that value in its pixel; a layer whose chip has the stencil byte first changes it
  GLenum depthFunction = GL_LESS;

  void (*ClearBuffer)(SwDepthBufferRecord&) = nullptr;
  uint32_t (*ReadDepth)(const SwDepthBufferRecord&, int32_t x, int32_t y) = nullptr;
  PixelTest DepthPixelTest = nullptr;  // also stores the depth that passes, when writes are on
  void (*SelectDepthTestProc)(SwDepthBufferRecord&, int32_t index) = nullptr;
};

}  // namespace zrv::gl
