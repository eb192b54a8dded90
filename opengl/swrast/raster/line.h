// Lines in software.
#pragma once

namespace zrv::gl {

struct SwVertex;
struct GlContext;

// The default PickLineProcs.
void SwPickLineProcs(GlContext& ctx);

// Values of LineProc. A flat-shaded line takes the colour of its second vertex.
void SwRenderLine(GlContext& ctx, SwVertex& first, SwVertex& second);
void SwRenderSmoothLine(GlContext& ctx, SwVertex& first, SwVertex& second);

// The fragment stage that weights an anti-aliased line's fragments by how much of each it covers.
bool SwLineCoverage(GlContext& ctx);

}  // namespace zrv::gl
