// Selection: the name stack, and the hit records that take the place of drawing.
#pragma once

namespace zrv::gl {

struct SwVertex;
struct DispatchTable;
struct GlContext;

// Widens the open hit to a window depth, or begins a new one.
void SwRecordSelectHit(GlContext& ctx, float depth);

// PointProc, LineProc and TriangleProc in GL_SELECT mode.
void SwSelectPoint(GlContext& ctx, SwVertex& vertex);
void SwSelectLine(GlContext& ctx, SwVertex& first, SwVertex& second);
void SwSelectTriangle(GlContext& ctx, SwVertex& a, SwVertex& b, SwVertex& c);

void SwInstallSelectEntries(DispatchTable& table);

}  // namespace zrv::gl
