// The clear colour as the engines' 32-bit colour words take it, alike in every generation that fills with it.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// Each channel rounded to 8 bits: alpha in the top byte, then red, green and blue.
uint32_t HwPackedClearColor(const GlContext& ctx);

}  // namespace zrv::gl
