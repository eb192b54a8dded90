// The software rasteriser's depth and stencil access on third-generation buffers: 24 bits of depth lie above the
// stencil byte of each word, and a depth write may be copied to the pixel's other samples by the context's hook.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/state/depth_buffer_record.h"
#include "opengl/state/stencil_buffer_record.h"

namespace zrv::gl {

struct GlContext;

// Indexed by the depth function from GL_NEVER, plus 8 without depth writes, plus 16 for depth words wider than 16 bits.
extern const std::array<SwDepthBufferRecord::PixelTest, 32> G3_DEPTH_TEST_TABLE;

void G3SelectDepthTestProc(SwDepthBufferRecord& record, int32_t index);
uint32_t G3ReadDepth16(const SwDepthBufferRecord& record, int32_t x, int32_t y);
uint32_t G3ReadDepth24(const SwDepthBufferRecord& record, int32_t x, int32_t y);
uint32_t G3ReadStencil(const SwStencilBufferRecord& record, int32_t x, int32_t y);
void G3WriteStencilMasked(SwStencilBufferRecord& record, int32_t x, int32_t y, uint32_t value);

// Gives the context's depth and stencil records these procedures and the chip's layout of a pixel, by the buffers that
// its pixel format has. Runs after the generic records are made.
void G3InstallDepthStencilAccess(GlContext& ctx);

}  // namespace zrv::gl
