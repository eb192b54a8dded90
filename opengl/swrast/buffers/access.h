// The common part of the buffer records, and the processor's access to the buffers behind them.
#pragma once

#include <cstdint>

#include "opengl/state/buffer_record.h"

namespace zrv::gl {

struct Rect;

// Every kind's initialiser begins with this.
void SwInitBufferRecord(SwBufferRecord& record);
void SwAttachBufferRecord(SwBufferRecord& record, DrawableBuffer& buffer, GlContext& ctx);
void SwDetachBufferRecord(SwBufferRecord& record);

// Brackets nest. Every level holds the hardware lock; only the outermost one begins and ends the buffers.
void SwBeginBufferAccess(GlContext& ctx, uint32_t mask);
void SwEndBufferAccess(GlContext& ctx, uint32_t mask);
void SwBeginRenderAccess(GlContext& ctx);
void SwEndRenderAccess(GlContext& ctx);

// Whether no other window covers a pixel, which is given in device coordinates.
bool SwPixelInClipRects(const GlContext& ctx, int32_t x, int32_t y);

// The part of the window that the scissor test leaves.
Rect SwScissorRect(const GlContext& ctx);

// The part of the scissor box for which every buffer that fragments now touch has memory. It holds for as long as the
// access to those buffers lasts.
Rect SwDrawBounds(const GlContext& ctx);

}  // namespace zrv::gl
