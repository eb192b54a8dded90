/*
 * Turns primitives into the float records of GL feedback instead of drawing them. The
 * application's buffer, its size and the write position sit in the context's FeedbackState, set by
 * glFeedbackBuffer, and the values of each record pass through CoreFeedbackWrite, which guards the
 * end of the buffer. Points, lines and triangles, as well as the raster position of bitmaps and
 * pixel transfers, become a token followed by vertices whose length depends on the feedback type.
 * Lines also share a stipple flag in that state, which picks their token.
 */
#include "opengl/core/query/feedback.h"

#include <utility>

#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/feedback_state.h"
#include "opengl/state/lighting_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/vertex_edge_flag.h"
#include "opengl/swrast/geometry.h"
#include "opengl/swrast/raster/face_colors.h"
#include "opengl/swrast/raster/triangle.h"
#include "opengl/swrast/vertex/finish.h"
#include "opengl/swrast/vertex/finish_vertex.h"

namespace zrv::gl {
namespace {

// A record that does not fit is cut off after the last value that does.
void CoreFeedbackWrite(GlContext& ctx, float value) {
  // The position never passes base plus size, so a full buffer stays full: a 23-value triangle in
  // a buffer of 10 leaves its first 10 values and the overflow flag. With a size of 0 the first
  // value already overflows.
  FeedbackState& feedback = *ctx.feedback;
  if (feedback.FeedbackWritePosition - feedback.FeedbackBase < feedback.FeedbackSize) {
    *feedback.FeedbackWritePosition++ = value;
  } else {
    feedback.FeedbackOverflow = true;
  }
}

void WriteColor(GlContext& ctx, const Color& scaled) {
  // A colour index is one value, taken from red without unscaling; RGBA gives four, so record
  // lengths differ between the modes.
  if (ctx.colorModeFormat->colorIndex) return CoreFeedbackWrite(ctx, scaled[kRed]);
  Color color;
  CoreUnscaleColor(ctx, color.data(), scaled);
  for (const float channel : color) CoreFeedbackWrite(ctx, channel);
}

// Under flat shading the colour is another vertex's.
void CoreFeedbackVertex(GlContext& ctx, const SwVertex& vertex, const SwVertex& colored) {
  // The comparisons below rely on the GL constants rising from GL_2D to GL_4D_COLOR_TEXTURE, each
  // type adding to the one before. For GL_3D_COLOR in RGBA mode a vertex is x, y, z and four
  // channels, 7 values.
  const GLenum type = ctx.feedback->FeedbackType;
  CoreFeedbackWrite(ctx, CoreWindowToGlX(ctx, vertex.win[kX]));
  CoreFeedbackWrite(ctx, CoreWindowToGlY(ctx, vertex.win[kY]));
  if (type >= GL_3D) CoreFeedbackWrite(ctx, vertex.win[kZ] * ctx.limits->inverseDepthMaximum);
  if (type == GL_4D_COLOR_TEXTURE) CoreFeedbackWrite(ctx, vertex.clip[kW]);
  if (type >= GL_3D_COLOR) WriteColor(ctx, colored.Primary(colored.colorSet));
  if (type >= GL_3D_COLOR_TEXTURE) {
    for (const float coordinate : vertex.texCoord[0]) CoreFeedbackWrite(ctx, coordinate);
  }
}

void WriteTokenAndVertex(GlContext& ctx, GLenum token, const SwVertex& vertex) {
  CoreFeedbackWrite(ctx, static_cast<float>(token));
  CoreFeedbackVertex(ctx, vertex, vertex);
}

void WriteLineToken(GlContext& ctx) {
  // The exchange yields the old flag and leaves it set: the first line after a reset gets
  // GL_LINE_RESET_TOKEN, the following ones GL_LINE_TOKEN.
  CoreFeedbackWrite(ctx, std::exchange(ctx.feedback->LineStippleContinues, true) ? GL_LINE_TOKEN : GL_LINE_RESET_TOKEN);
}

bool ShadesSmoothly(const GlContext& ctx) { return ctx.lighting->shadeModel == GL_SMOOTH; }

void CoreFeedbackBuffer(GLsizei size, GLenum type, GLfloat* buffer) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (type < GL_2D || type > GL_4D_COLOR_TEXTURE) return IcdSetGlError(GL_INVALID_ENUM);
  if (size < 0) return IcdSetGlError(GL_INVALID_VALUE);
  FeedbackState& feedback = *ctx.feedback;
  // All checks precede the first store, so a refused call leaves the former buffer and its
  // contents in use.
  if (feedback.RenderMode == GL_FEEDBACK) return IcdSetGlError(GL_INVALID_OPERATION);

  feedback.FeedbackType = type;
  feedback.FeedbackBase = feedback.FeedbackWritePosition = buffer;
  feedback.FeedbackSize = size;
  feedback.FeedbackOverflow = false;
}

void CorePassThrough(GLfloat value) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx) || ctx.feedback->RenderMode != GL_FEEDBACK) return;
  CoreFeedbackWrite(ctx, GL_PASS_THROUGH_TOKEN);
  CoreFeedbackWrite(ctx, value);
}

}  // namespace

void CoreFeedbackPoint(GlContext& ctx, SwVertex& vertex) {
  SwFinishVertex(ctx, vertex, SwFrontNeeds(ctx));
  WriteTokenAndVertex(ctx, GL_POINT_TOKEN, vertex);
}

void CoreFeedbackLine(GlContext& ctx, SwVertex& first, SwVertex& second) {
  SwFinishVertex(ctx, first, SwFrontNeeds(ctx));
  SwFinishVertex(ctx, second, SwFrontNeeds(ctx));
  WriteLineToken(ctx);
  // Under flat shading both ends carry the colour of the second vertex.
  CoreFeedbackVertex(ctx, first, ShadesSmoothly(ctx) ? first : second);
  CoreFeedbackVertex(ctx, second, second);
}

void CoreFeedbackTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c) {
  // An area of exactly zero counts as positive here, so a degenerate triangle still has a face.
  const Face face = ctx.pipeline->FaceBySign[SwTriangleArea(a, b, c) >= 0.0f];
  // Leaving before any write means a culled triangle adds no token and does not touch the stipple
  // flag.
  if (face == ctx.pipeline->CulledFace) return;

  const Corners corners{&a, &b, &c};
  const bool smooth = ShadesSmoothly(ctx);
  const FaceColors colors(ctx, corners, face, smooth);
  const auto write = [&](const SwVertex& vertex) {
    CoreFeedbackVertex(ctx, vertex, smooth ? vertex : *ctx.pipeline->provokingVertex);
  };

  const GLenum mode = ctx.polygon->mode[face];
  if (mode == GL_FILL) {
    CoreFeedbackWrite(ctx, GL_POLYGON_TOKEN);
    // The vertex count follows the token, so a filled GL_3D_COLOR triangle in RGBA mode takes 2 +
    // 3 * 7 = 23 values.
    CoreFeedbackWrite(ctx, static_cast<float>(corners.size()));
    for (const SwVertex* corner : corners) write(*corner);
    return;
  }
  for (size_t i = 0; i < corners.size(); ++i) {
    // The flag of corner i stands for the edge from i to the next corner, and the modulo closes
    // the last edge. With flags on a and c, GL_LINE writes a-b and c-a, and point mode writes a
    // and c.
    if (!(corners[i]->flags & SW_VTX_EDGE)) continue;
    mode == GL_LINE ? WriteLineToken(ctx) : CoreFeedbackWrite(ctx, GL_POINT_TOKEN);
    write(*corners[i]);
    if (mode == GL_LINE) write(*corners[(i + 1) % corners.size()]);
  }
}

void CoreFeedbackBitmap(GlContext& ctx, SwVertex& rasterPosition) {
  WriteTokenAndVertex(ctx, GL_BITMAP_TOKEN, rasterPosition);
}

void CoreFeedbackDrawPixels(GlContext& ctx, SwVertex& rasterPosition) {
  WriteTokenAndVertex(ctx, GL_DRAW_PIXEL_TOKEN, rasterPosition);
}

void CoreFeedbackCopyPixels(GlContext& ctx, SwVertex& rasterPosition) {
  WriteTokenAndVertex(ctx, GL_COPY_PIXEL_TOKEN, rasterPosition);
}

void InstallFeedbackEntries(DispatchTable& table) {
  table.glFeedbackBuffer = CoreFeedbackBuffer;
  table.glPassThrough = CorePassThrough;
}

}  // namespace zrv::gl
