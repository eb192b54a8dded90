// The depth buffer's record, and the depth test.
#pragma once

#include "opengl/base/vector.h"
#include "opengl/state/depth_buffer_record.h"

namespace zrv::gl {

void IcdInitDepthBuffer(SwDepthBufferRecord& record, GlContext& ctx);

// Copies the context's depth function into the record.
void SwSetSpanDepthFunc(GlContext& ctx, SwDepthBufferRecord& record);

// Which of the depth tests the record's function, the write mask and the width of the depth call for.
int32_t SwDepthTestIndex(const GlContext& ctx);

// A fragment's z for a window depth, which is clamped to [0, 1].
inline uint32_t SwScaleDepth(const SwDepthBufferRecord& record, double depth) {
  return static_cast<uint32_t>(ClampToUnit(depth) * record.maximum);
}

}  // namespace zrv::gl
