// The second generation's bitmap procedure.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// The DrawImageRect slot: `rows` holds the bitmap's rows, the top row first, in a box given in window coordinates.
void G2DrawImageRect(GlContext& ctx, float left, float right, float top, float bottom, float z, int rowCount,
                     const uint32_t* rows);

}  // namespace zrv::gl
