// What the software pipeline calls to have the first generation's engine rasterise.
#pragma once

#include "opengl/state/pipeline_state.h"
#include "opengl/state/vertex_buffer.h"

namespace zrv::gl {

// One clipped primitive to a packet.
void G1DrawPoint(GlContext& ctx, SwVertex& vertex);
void G1DrawLine(GlContext& ctx, SwVertex& a, SwVertex& b);
void G1DrawTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);

// For unfilled polygons of which only one mode can be seen.
void G1DrawTriangleByFaceMode(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);
void G1DrawTriangleAsPoints(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);
void G1DrawTriangleAsLines(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);
// Ordinary lines, which can be stippled but get no polygon offset.
void G1DrawTriangleAsPlainLines(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);

// Sends whole unclipped batches of filled, one-sided primitives. Clipped ones keep the pipeline's rows.
SwRenderTables G1BatchRows();

// The engine's own points are one pixel wide; any other kind is drawn as something else.
SwPointProc G1ChoosePointProc(GlContext& ctx);
// The PointQuadProc.
void G1DrawSmoothPointQuads(GlContext& ctx, SwVertexBuffer& buffer);

}  // namespace zrv::gl
