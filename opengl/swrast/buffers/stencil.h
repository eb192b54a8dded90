// The stencil buffer's record, and the stencil test with its operations.
#pragma once

#include "opengl/state/stencil_buffer_record.h"

namespace zrv::gl {

void SwInitStencilBuffer(SwStencilBufferRecord& record, GlContext& ctx);

// Works out the outcome of the test and of the three operations for every stored value.
void SwBuildStencilTables(GlContext& ctx);

// While it lives, the stencil test and operations are those of a polygon's face.
class SwStencilFace {
 public:
  SwStencilFace(GlContext& ctx, Face face);
  SwStencilFace(const SwStencilFace&) = delete;
  SwStencilFace& operator=(const SwStencilFace&) = delete;
  ~SwStencilFace();

 private:
  SwStencilBufferRecord& record_;
};

// For single fragments.
bool SwTestStencil(const SwStencilBufferRecord& record, int32_t x, int32_t y);
void SwApplyStencilOp(SwStencilBufferRecord& record, const SwStencilBufferRecord::Table& op, int32_t x, int32_t y);

// Fragment stages. The first is followed by the second, or by the third when depth is tested.
bool SwSpanStencilTest(GlContext& ctx);
bool SwSpanStencilPass(GlContext& ctx);
bool SwSpanDepthStencilTest(GlContext& ctx);

}  // namespace zrv::gl
