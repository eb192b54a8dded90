/*
 * Packs the context's clear colour into one 32-bit word for the engines' fills.
 */
#include "opengl/layers/common/clear_color.h"

#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/state/color_buffer_state.h"

namespace zrv::gl {

uint32_t HwPackedClearColor(const GlContext& ctx) {
  const auto byte = [&](Channel channel) {
    // The cast truncates, so the added half rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    return static_cast<uint32_t>(ctx.colorBuffer->clearColor[channel] * UINT8_MAX + 0.5f);
  };
  return argb::Pack(byte(kAlpha), byte(kRed), byte(kGreen), byte(kBlue));
}

}  // namespace zrv::gl
