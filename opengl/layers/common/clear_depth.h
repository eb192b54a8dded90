// The clear depth as a depth buffer of 16 or 24 bits stores it, alike in every generation that clears by its tiles.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;

uint32_t ConvertClearDepth(const GlContext& ctx);

}  // namespace zrv::gl
