// What takes the place of drawing in GL_FEEDBACK mode.
#pragma once

namespace zrv::gl {

struct GlContext;
struct SwVertex;

// PointProc, LineProc and TriangleProc.
void CoreFeedbackPoint(GlContext& ctx, SwVertex& vertex);
void CoreFeedbackLine(GlContext& ctx, SwVertex& first, SwVertex& second);
void CoreFeedbackTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);

void CoreFeedbackBitmap(GlContext& ctx, SwVertex& rasterPosition);
void CoreFeedbackDrawPixels(GlContext& ctx, SwVertex& rasterPosition);
void CoreFeedbackCopyPixels(GlContext& ctx, SwVertex& rasterPosition);

}  // namespace zrv::gl
