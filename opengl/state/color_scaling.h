// The scales between the colours that the context stores, those that GL gives and takes, and the frame buffer's units.
#pragma once

#include "opengl/base/vector.h"

namespace zrv::gl {

// Colours are stored multiplied by ColorScale and divided again when they are queried.
struct ColorScaling {
  Color ColorScale{1.0f, 1.0f, 1.0f, 1.0f};
  Color InverseColorScale{1.0f, 1.0f, 1.0f, 1.0f};

  // From scaled colours to frame-buffer units: the channel maxima of the software colour buffer. The fog and
  // texture-environment colours are kept in these units too.
  Color bufferScale{1.0f, 1.0f, 1.0f, 1.0f};
  Color inverseBufferScale{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace zrv::gl
