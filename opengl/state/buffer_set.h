// The records through which the CPU reads, writes and clears the buffers of the current drawable, one for each buffer.
#pragma once

#include <array>

#include "opengl/base/limits.h"
#include "opengl/state/accum_buffer_record.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/depth_buffer_record.h"
#include "opengl/state/stencil_buffer_record.h"

namespace zrv::gl {

struct SwBufferSet {
  SwColorBufferRecord frontLeft;
  SwColorBufferRecord frontRight;
  SwColorBufferRecord backLeft;
  SwColorBufferRecord backRight;
  std::array<SwColorBufferRecord, kAuxBufferSlots> aux{};
  SwDepthBufferRecord depth;
  SwStencilBufferRecord stencil;
  SwAccumBufferRecord accum;
};

}  // namespace zrv::gl
