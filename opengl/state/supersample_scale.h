// How many samples a supersampled drawable's buffers hold across and down for each pixel.
#pragma once

namespace zrv::gl {

struct SupersampleScale {
  float x = 1.0f;
  float y = 1.0f;
};

}  // namespace zrv::gl
