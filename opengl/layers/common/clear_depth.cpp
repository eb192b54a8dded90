/*
 * Scales the context's clear depth to the integer range of its depth buffer.
 */
#include "opengl/layers/common/clear_depth.h"

#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/depth_state.h"

namespace zrv::gl {

uint32_t ConvertClearDepth(const GlContext& ctx) {
  const int32_t bits = ctx.ancillaryFormat->depthBits;
  const uint32_t largest = bits == 16 || bits == 24 ? LowBits(bits) : UINT32_MAX;
  // The fraction is dropped: 0.5 at 16 bits is 32767.5 and gives 32767. Single precision would
  // round UINT32_MAX up to 2^32, which the result cannot hold.
  return static_cast<uint32_t>(static_cast<long double>(largest) * ctx.depth->clearValue);
}

}  // namespace zrv::gl
