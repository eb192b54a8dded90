// Primitive assembly: cutting a batch into the points, lines and triangles that are clipped and drawn.
#pragma once

#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_flags.h"

namespace zrv::gl {

inline constexpr uint32_t SW_PRIM_REJECT_MASK = SW_CLIP_MASK;

// Each has one row for clipped and unclipped batches alike, which draws through RenderPoint, RenderLine and
// RenderTriangle.
extern const SwRenderTables kSwFillRows;
extern const SwRenderTables kSwOutlineRows;   // a polygon mode is not GL_FILL
extern const SwRenderTables kSwCurvettaRows;  // N-patches are on

void SwSetRenderTables(GlContext& ctx, const SwRenderTables& tables);

// Installs the one of the three that the state calls for; for ChooseRasterPath, when software is to rasterise.
void SwChooseRenderRows(GlContext& ctx);

// Draws the triangle, clips it or drops it, as its vertices' codes say.
void SwSubmitTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);

// The frame of a primitive procedure: access to the draw buffers, and afterwards the first-primitive entries again.
class SwBatchScope {
 public:
  explicit SwBatchScope(GlContext& ctx);
  ~SwBatchScope();
  SwBatchScope(const SwBatchScope&) = delete;
  SwBatchScope& operator=(const SwBatchScope&) = delete;

 private:
  GlContext& ctx_;
};

// The first-primitive entries. Each makes the drawable ready for the processor, draws, and steps aside for the picked
// procedure until the batch ends or another class of primitive is drawn.
void SwPrepareAndRenderPoint(GlContext& ctx, SwVertex& vertex);
void SwPrepareAndRenderLine(GlContext& ctx, SwVertex& first, SwVertex& second);
void SwPrepareAndRenderTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);

}  // namespace zrv::gl
